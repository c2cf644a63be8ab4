// The colour screen's steps in-process: the palette selector, the element selection,
// the attribute painter and the save report.
#include "setup/colour_screen.h"

#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"
#include "common/host/file_locks.h"
#include "common/files/calendar.h"
#include "common/host/host.h"
#include "setup/form_steps.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "setup/setup_main.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

uint8_t ch(int row, int col) { return text_cell(video(), 0, row, col)[0]; }
uint8_t attr(int row, int col) { return text_cell(video(), 0, row, col)[1]; }
std::string row_text(int row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n; ++c) s += static_cast<char>(ch(row, c));
    return s;
}

TEST(ColourStepsTest, ThePaletteNeverShowsAColourOnItself) {
    struct Case {
        const char* keys;
        uint16_t fg, bg;
        bool fixed;
        int result;
        uint16_t fg_after, bg_after;
    };
    constexpr Case cases[] = {
        {"Down", 3, 4, false, 1, 5, 4},     // 4 on 4 is skipped
        {"Up", 1, 0, false, 1, 15, 0},      // 0 on 0 is skipped, wrapping to 15
        {"Up", 0, 3, false, 1, 15, 3},
        {"Down", 15, 2, false, 1, 0, 2},
        {"Right", 7, 6, false, 1, 7, 0},    // 7 on 7 is skipped, wrapping to 0
        {"Left", 7, 0, false, 1, 7, 6},
        {"Left", 0, 1, false, 1, 0, 7},     // 0 on 0 is skipped
        {"Left Right Enter", 9, 2, true, 0, 9, 2},   // a fixed background only beeps
        {"Esc", 9, 2, false, 0, 9, 2},
        {"X PgDn Enter", 9, 2, false, 0, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start_headless(c.keys);
        uint16_t fg = c.fg, bg = c.bg;
        EXPECT_EQ(pick_colour(&fg, &bg, c.fixed), c.result);
        EXPECT_EQ(fg, c.fg_after);
        EXPECT_EQ(bg, c.bg_after);
    }
}

TEST(ColourStepsTest, TheSelectorFramesItsCellAndGivesTheScreenBack) {
    ScratchDir snaps;
    start_headless("@snap:f Enter", snaps.path);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            text_cell(video(), 0, r, c)[0] = 'x';
            text_cell(video(), 0, r, c)[1] = 0x07;
        }
    uint16_t fg = 0, bg = 7;
    EXPECT_EQ(pick_colour(&fg, &bg, true), 0);
    // While it waits: a double frame around foreground 0 on background 7 (row 6, centre
    // column 75), white on the palette column under it or on the hint background outside
    // the grid, and the notice of a fixed background.
    const std::vector<std::string> rows = lines_of(read_file(snaps.file("f.txt")));
    ASSERT_EQ(rows.size(), 25u);
    // The screen was filled with 'x': the frame is drawn over it and leaves its inside.
    EXPECT_NE(rows[5].find("x╔═══╗x"), std::string::npos);
    EXPECT_NE(rows[6].find("x║xxx║x"), std::string::npos);
    EXPECT_NE(rows[7].find("x╚═══╝x"), std::string::npos);
    EXPECT_NE(rows[22].find("Background color can not be changed."), std::string::npos);
    const std::string attrs = read_file(snaps.file("f.attr"));
    EXPECT_EQ(attrs.substr(5 * 240 + 73 * 3, 2), "0F");   // above the grid: the hint background (0)
    // Given back as it was.
    EXPECT_EQ(row_text(5, 70, 8), "xxxxxxxx");
    EXPECT_EQ(row_text(7, 70, 8), "xxxxxxxx");
    EXPECT_EQ(attr(6, 77), 0x07);
}

TEST(ColourStepsTest, TheFrameTakesThePaletteBackgroundInsideTheGrid) {
    ScratchDir snaps;
    start_headless("@snap:g Esc", snaps.path);
    uint16_t fg = 4, bg = 2;   // rows 9 to 11, columns 58 to 62
    EXPECT_EQ(pick_colour(&fg, &bg, false), 0);
    const std::string attrs = read_file(snaps.file("g.attr"));
    auto at = [&](int r, int c) { return attrs.substr(static_cast<size_t>(r * 240 + c * 3), 2); };
    EXPECT_EQ(at(9, 58), "1F");    // column 58 lies in palette column 1
    EXPECT_EQ(at(9, 59), "2F");
    EXPECT_EQ(at(11, 62), "3F");
}

TEST(ColourStepsTest, PaintRectChangesOnlyAttributesOnTheScreen) {
    struct Case {
        int top, left, bottom, right;
        int result;
    };
    constexpr Case cases[] = {
        {4, 1, 16, 48, 0},
        {0, 0, 24, 79, 0},
        {-1, 0, 3, 3, -1},
        {0, 80, 3, 85, -1},
        {25, 0, 25, 3, -1},
        {3, 3, 2, 3, -1},    // no height
        {3, 3, 3, 2, -1},    // no width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left));
        start_headless("");
        for (int r = 0; r < 25; ++r)
            for (int col = 0; col < 80; ++col) {
                text_cell(video(), 0, r, col)[0] = 'q';
                text_cell(video(), 0, r, col)[1] = 0x07;
            }
        EXPECT_EQ(paint_rect(c.top, c.left, c.bottom, c.right, 20, 1), c.result);
        const uint8_t expected = c.result == 0 ? text_attribute(20, 1) : 0x07;
        const int r = c.result == 0 ? c.top : 0, col = c.result == 0 ? c.left : 0;
        EXPECT_EQ(attr(r, col), expected);
        EXPECT_EQ(ch(r, col), 'q');
        if (c.result == 0 && c.bottom < 24) {
            EXPECT_EQ(attr(c.bottom + 1, c.left), 0x07);
        }
    }
}

TEST(ColourStepsTest, SelectElementWrapsAndEnds) {
    struct Case {
        const char* keys;
        int start, last, after;
    };
    constexpr Case cases[] = {
        {"Left", 0, 3, 3}, {"Right", 3, 3, 0}, {"Right", 1, 7, 2}, {"Enter", 2, 3, 2}, {"Esc", 2, 3, -1}, {"x Up Enter", 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start_headless(c.keys);
        int index = c.start;
        select_element(&index, c.last);
        EXPECT_EQ(index, c.after);
    }
}

TEST(ColourStepsTest, ResetsGiveTheTwoDefaultSchemes) {
    program().parameters.colour_scheme = ColourScheme{};
    reset_colours();
    for (int k = 0; k < colour_word_count; ++k) EXPECT_EQ(colour_word(program().parameters.colour_scheme, k), colour_word(colour_defaults, k));
    reset_black_white();
    for (int k = 0; k < colour_word_count; ++k) EXPECT_EQ(colour_word(program().parameters.colour_scheme, k), colour_word(mono_defaults, k));
    program() = ProgramState{};
}

TEST(SaveReportTest, AFailedWriteIsReportedOnTheMessageLine) {
    ScratchDir dir;
    char old_cwd[4096] = {};
    ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    write_file(dir.file("SYSPARMS.IDX"), std::string(512, 'z'));
    program().parameters.colour_scheme = colour_defaults;
    ScratchDir snaps;
    start_headless("@snap:r Enter", snaps.path);
    Block block{};
    host_fail_nth_write(1);
    EXPECT_EQ(save_or_report(block), parameter_file_unwritable);
    host_fail_nth_write(0);
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX")), std::string(512, 'z'));
    const std::string shown = read_file(snaps.file("r.txt"));
    EXPECT_NE(shown.find("SYSPARMS.IDX could not be written: nothing was saved. Press a key."), std::string::npos);
    const std::string events = read_file(snaps.file("events.log"));
    EXPECT_LT(events.find("beep"), events.find("snap r"));
    EXPECT_EQ(save_or_report(block), 0);
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX")), std::string(512, '\0'));
    ASSERT_EQ(::chdir(old_cwd), 0);
    program() = ProgramState{};
}

// The initialisation writes the new file before its parameter screen: a save of that
// screen that fails says that the file holds the defaults, not that nothing was saved.
TEST(SaveReportTest, AFailedSaveAfterTheInitialisationSaysWhatTheFileHolds) {
    ScratchDir dir, snaps;
    char old_cwd[4096] = {};
    ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
    write_file(dir.file("QORLIB.MSG"), read_file(bin_path("QORLIB.MSG")));
    std::filesystem::create_directories(dir.file("QOR/DATA"));  // the new file's data path, C:\QOR\DATA
    ::setenv("QOR_TODAY", "12/24/2026", 1);
    program() = ProgramState{};
    program().help_file_name = "KEL.MSG";
    start_headless("Esc @snap:r x", snaps.path);
    host_fail_nth_write(2);  // the new file is written, the screen's save is not
    create_default_parameters();
    host_fail_nth_write(0);
    const Block made = default_parameter_block(dos_current_drive(), 0, 0, 0, today_day_number());
    EXPECT_EQ(read_file(dir.file("SYSPARMS.IDX")), std::string(made.begin(), made.end()));
    const std::string shown = read_file(snaps.file("r.txt"));
    EXPECT_NE(shown.find("SYSPARMS.IDX could not be written: it keeps the defaults just made. Press a key."),
              std::string::npos)
        << shown;
    ::unsetenv("QOR_TODAY");
    ASSERT_EQ(::chdir(old_cwd), 0);
    host_unlock_file("SYSPARMS.IDX");
    program() = ProgramState{};
}

}  // namespace
