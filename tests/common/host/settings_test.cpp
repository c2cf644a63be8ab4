// Host settings that cannot be used end a program before it shows anything, with one
// line that names the setting and the reason.
#include "tests/support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(HostSettingsTest, SettingsThatCannotBeUsedAreRefusedInOneLine) {
    ScratchDir dir;
    for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG"}) std::filesystem::copy_file(bin_path(file), dir.file(file));
    struct Case {
        const char* setting;
        std::string value;
        const char* reason;  // empty: accepted
    };
    const Case cases[] = {
        {"QOR_TODAY", "12/22/2026", ""},
        {"QOR_TODAY", "02/29/2024", ""},
        {"QOR_TODAY", "02/30/2025", "there is no such date"},
        {"QOR_TODAY", "02/29/2025", "there is no such date"},
        {"QOR_TODAY", "13/01/2025", "there is no such date"},
        {"QOR_TODAY", "2025-12-22", "the form is MM/DD/YYYY"},
        {"QOR_TODAY", "12/22/25", "the form is MM/DD/YYYY"},
        {"QOR_TODAY", "12/22/2026x", "the form is MM/DD/YYYY"},
        {"QOR_TODAY", "12/31/1969", "dates run from 01/01/1970 to 09/16/2069"},
        {"QOR_TODAY", "09/17/2069", "dates run from 01/01/1970 to 09/16/2069"},
        {"QOR_SNAPSHOT_DIR", dir.file("missing"), "there is no such folder"},
        {"QOR_SNAPSHOT_DIR", dir.path, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.value);
        // Function 9 runs nothing: an accepted setting ends at once with status 0.
        const RunResult r = run_program("timing", {"S", "17158", "0", "9", "3", "5", "1"}, dir.path,
                                        {{c.setting, c.value}, {"QOR_DISPLAY", "headless"}});
        if (*c.reason == '\0') {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string(c.setting) + "=" + c.value + " is refused: " + c.reason + ".\n");
    }
    // A tool that asks for the date refuses it the same way.
    const RunResult tool = run_program("demo_install", {"--today"}, dir.path, {{"QOR_TODAY", "02/30/2025"}});
    EXPECT_EQ(tool.status, 2);
    EXPECT_EQ(tool.err, "QOR_TODAY=02/30/2025 is refused: there is no such date.\n");
}

}  // namespace
