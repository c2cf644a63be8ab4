/*
 * Compares a test's output with a stored golden file and turns the result into a gtest assertion.
 * Both entry points build the golden and -ACTUAL paths from the same folder and name, check that
 * the golden exists, and pass verdict a flag and a callback. Text is compared byte for byte,
 * pictures by decoded size and pixels. The callback runs only on failure, so a passing test writes
 * nothing.
 */
#include "tests/support/golden.h"

#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

// The sizes are compared too, because a 2x3 and a 3x2 picture can hold identical rgb bytes.
bool same_pixels(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

// The verdict on one comparison, with the -ACTUAL file kept or removed to match it:
// write_actual puts the output beside the golden when they differ.
template <typename WriteActual>
::testing::AssertionResult verdict(bool golden_exists, bool same, const std::string& golden,
                                   const std::string& actual, WriteActual write_actual) {
    std::error_code ec;
    // Removing with an error code keeps a match from throwing; a file that isn't there is the
    // usual case.
    if (golden_exists && same) {
        std::filesystem::remove(actual, ec);
        return ::testing::AssertionSuccess();
    }
    write_actual();
    if (!golden_exists)
        return ::testing::AssertionFailure() << "there is no golden file " << golden << "; look at " << actual
                                             << " and, when it is right, commit it as the golden file";
    return ::testing::AssertionFailure() << "the output differs from " << golden << "; see " << actual;
}

}  // namespace

std::string golden_folder() { return std::string(QOR_SOURCE_DIR) + "/tests/golden/"; }

std::string actual_name(const std::string& name) {
    // Only the last dot counts: "a.b.json" gives "a.b-ACTUAL.json".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + "-ACTUAL";
    return name.substr(0, dot) + "-ACTUAL" + name.substr(dot);
}

::testing::AssertionResult matches_golden(const std::string& name, const std::string& actual,
                                          const std::string& folder) {
    const std::string golden = folder + name;
    const std::string actual_path = folder + actual_name(name);
    const bool exists = std::filesystem::is_regular_file(golden);
    // The && keeps a missing golden from being read at all. The lambda can capture by reference
    // because verdict calls it before returning.
    return verdict(exists, exists && read_file(golden) == actual, golden, actual_path,
                   [&] { write_file(actual_path, actual); });
}

::testing::AssertionResult picture_matches_golden(const std::string& name, const std::string& png_path,
                                                  const std::string& folder) {
    const Picture produced = load_png(png_path);
    // An unreadable output fails before verdict, so an earlier -ACTUAL file stays as it was.
    if (!produced.loaded()) return ::testing::AssertionFailure() << "the picture " << png_path << " cannot be read";
    const std::string golden = folder + name;
    const std::string actual_path = folder + actual_name(name);
    const bool exists = std::filesystem::is_regular_file(golden);
    return verdict(exists, exists && same_pixels(load_png(golden), produced), golden, actual_path, [&] {
        std::error_code ec;
        // Without overwrite_existing, a copy left by an earlier failure would block the new one.
        std::filesystem::copy_file(png_path, actual_path, std::filesystem::copy_options::overwrite_existing, ec);
    });
}
