// The golden-file comparison every golden test relies on: a missing or differing golden
// fails and leaves the output beside it, a match passes and clears what a failure left.
#include "tests/support/golden.h"

#include "common/host/screen_image.h"
#include "tests/support/test_support.h"

#include <filesystem>

namespace {

TEST(Golden, ActualNamesStandBeforeTheExtension) {
    EXPECT_EQ(actual_name("chart_printout_HPL.prn"), "chart_printout_HPL-ACTUAL.prn");
    EXPECT_EQ(actual_name("kel_analyse_djia_2026-12-21.json"), "kel_analyse_djia_2026-12-21-ACTUAL.json");
    EXPECT_EQ(actual_name("plain"), "plain-ACTUAL");
}

TEST(Golden, MissingAndDifferingGoldensFailAndLeaveTheOutputBesideThem) {
    ScratchDir dir;
    const std::string folder = dir.path + "/";
    const std::string actual = folder + "out-ACTUAL.txt";

    const ::testing::AssertionResult missing = matches_golden("out.txt", "new", folder);
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no golden file " + folder + "out.txt"), std::string::npos);
    EXPECT_NE(std::string(missing.message()).find(actual), std::string::npos);
    EXPECT_EQ(read_file(actual), "new");

    write_file(folder + "out.txt", std::string("ol\0d", 4));
    const ::testing::AssertionResult differs = matches_golden("out.txt", std::string("ol\0e", 4), folder);
    EXPECT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find(actual), std::string::npos);
    EXPECT_EQ(read_file(actual), std::string("ol\0e", 4));

    EXPECT_TRUE(matches_golden("out.txt", std::string("ol\0d", 4), folder));
    EXPECT_FALSE(std::filesystem::exists(actual));
}

TEST(Golden, PicturesCompareByTheirPixelsNotTheirBytes) {
    ScratchDir dir;
    const std::string folder = dir.path + "/";
    ScreenImage picture{4, 2, std::vector<uint8_t>(4 * 2 * 3, 0x40)};
    // The same pixels in two different files: the golden has bytes after its end chunk,
    // which a decoder never reads.
    ASSERT_TRUE(write_png(dir.file("made.png"), picture));
    write_file(folder + "p.png", read_file(dir.file("made.png")) + "trailing bytes");
    EXPECT_TRUE(picture_matches_golden("p.png", dir.file("made.png"), folder));

    picture.rgb[5] = 0x41;  // one colour of one pixel
    ASSERT_TRUE(write_png(dir.file("other.png"), picture));
    const ::testing::AssertionResult differs = picture_matches_golden("p.png", dir.file("other.png"), folder);
    EXPECT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find(folder + "p-ACTUAL.png"), std::string::npos);
    EXPECT_EQ(read_file(folder + "p-ACTUAL.png"), read_file(dir.file("other.png")));

    EXPECT_FALSE(picture_matches_golden("p.png", dir.file("none.png"), folder));  // nothing to compare
}

}  // namespace
