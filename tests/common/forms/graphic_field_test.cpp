/*
 * Runs the graphics-mode field editor on a simulated display and judges it by its text, its ending
 * key, its beeps and its pixels. The fixture's start() prepares the keys and a freshly filled
 * screen, and edit() runs one edit on it. What the edit drew is not compared with stored pictures:
 * edit() draws the expected text over the same place and checks that no pixel changes. The drawing
 * itself is therefore tested separately, by reading single pixels for the styles and the cursor.
 * Help is tested by comparing whole bands of the screen before and after the edit.
 */
#include "common/forms/graphic_field.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/host/screen_image.h"
#include "common/program_settings.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_support.h"
#include "tools/msgc/message_compiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Text positions count from 1 downwards here: row 10 with 14 lines to a row has its reference line
// at y = 140, and column 20 starts at x = 160.
constexpr int row = 10, column = 20;
// The four colours differ from each other, so a pixel tells which role it was drawn in.
constexpr int background = 1, data = 14, selection = 12, label = 15;

struct Edited {
    std::string text;
    int key = 0;
    int extended = 0;
    int beeps = 0;
    bool shows = false;  // the field's pixels are those of the expected text
};

struct GraphicFieldTest : ::testing::Test {
    ScratchDir snaps;
    ScratchDir dir;

    void SetUp() override {
        // The order of the arguments is not the order in which the constants are declared: the
        // label colour goes first.
        use_role_colours(label, background, data, selection);
        std::strcpy(program().date_format, "MDY/");
    }
    void TearDown() override {
        graphics_reset_for_tests();
        program() = ProgramState{};
    }
    // The log is removed so that beeps() counts the new edit alone. The graphics state is reset
    // before the mode is started, so each case begins from the same state, and the screen is then
    // filled with the background colour that the pixel checks rely on.
    void start(const std::string& keys, int board = 5, int colour = 1, int memory_kb = 256) {
        std::filesystem::remove(snaps.file("events.log"));
        start_headless(keys, snaps.path);
        graphics_reset_for_tests();
        int cls = 0;
        start_graphics(board, colour, memory_kb, &cls, 0);
        fill_box(0, 0, 639, 349, background);
    }
    // The surface stores its rows one after another with one byte for each pixel, so the place is
    // y * width + x. Both coordinates must lie on the surface, as nothing is checked here.
    static int pixel(int x, int y) {
        const PixelSurface& s = video().surface;
        return s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
    }
    // The pixels of the field's cells (and one row and column around them).
    static std::vector<int> field_pixels(int length) {
        std::vector<int> out;
        // For row 10 this reads y from 124 to 141, around a field filled from 126 to 140. The
        // margin catches drawing that spills over the edge, and the bottom line takes in the place
        // where the cursor stands, so a cursor left behind would be noticed.
        for (int y = row * 14 - 16; y <= row * 14 + 1; ++y)
            for (int x = 8 * column - 1; x <= 8 * (column + length - 1) + 1; ++x) out.push_back(pixel(x, y));
        return out;
    }
    int beeps() const {
        const std::string log = read_file(snaps.file("events.log"));
        int n = 0;
        for (size_t at = log.find("beep 500 4\n"); at != std::string::npos; at = log.find("beep 500 4\n", at + 1)) ++n;
        return n;
    }
    Edited edit(char type, int length, const char* initial, const std::string& keys, const char* shown,
                int required = 0) {
        start(keys);
        // The buffer is all zeros and at most length - 1 characters are copied, so the last byte
        // stays zero even when the initial text fills the field.
        std::vector<char> text(static_cast<size_t>(length), '\0');
        std::strncpy(text.data(), initial, static_cast<size_t>(length - 1));
        Edited e;
        const int16_t help[] = {5};
        // Takes the row before the column, whereas show_graphic_field below takes the column
        // first. Both are plain integers, so exchanging them would compile.
        e.extended = edit_graphic_field(&e.key, row, column, required, length, type, text.data(), help, 1);
        e.text = text.data();
        e.beeps = beeps();
        // The pixels have to be taken before the next call, which draws over the same cells.
        const std::vector<int> after = field_pixels(length);
        // Draws the expected text in the normal style. A match thus also shows that the edit has
        // put the field back from its editing colours to the normal ones.
        show_graphic_field(column, row, field_normal, length - 1, "", shown);
        e.shows = field_pixels(length) == after;
        return e;
    }
};

// The scripts end in Esc as a stop: if "123 Esc" did not end at the third digit, the edit would
// take Esc and report 27 instead of '3', and the case would fail.
TEST_F(GraphicFieldTest, TypingByTheFieldEditorsRules) {
    struct Case {
        const char* name;
        char type;
        int length;
        const char* initial;
        const char* keys;  // every case ends its edit before the last key, "Esc", is read
        int required;
        const char* text;
        const char* shown;
        int key, extended, beeps;
    };
    // Separators of a number need room in the field: 1234567 with its commas takes nine cells,
    // which a field of length 10 has, while length 8 has only seven and shows the bare digits.
    // Dates keep their separators in place: from the end of "01/02/88", three steps to the left
    // pass both year digits and the '/', so 9 lands on the second day digit and gives 09.
    const Case cases[] = {
        {"an empty date shows its template", 'D', 9, "", "Esc", 0, "", "  /  /  ", 27, 0, 0},
        {"a date ends after its last digit", 'D', 9, "", "010288 Esc", 0, "01/02/88", "01/02/88", '8', 0, 0},
        {"a date's digits are checked", 'D', 9, "", "13 Enter Esc", 0, "1", "1 /  /  ", 13, 0, 1},
        {"a date corrected as typed", 'D', 9, "01/31/88", "Right 4 Enter Esc", 0, "04/30/88", "04/30/88", 13, 0, 0},
        {"Right types the separator", 'D', 9, "01/02/88", "Right Right Right 5 Enter Esc", 0, "01/05/88",
         "01/05/88", 13, 0, 0},
        {"Left steps over the separator", 'D', 9, "01/02/88", "End Left Left Left 9 Enter Esc", 0, "01/09/88",
         "01/09/88", 13, 0, 0},
        {"Backspace keeps the separators", 'D', 9, "01/02/88", "End BS BS BS BS Enter Esc", 0, "01/  /  ",
         "01/  /  ", 13, 0, 0},
        {"a count with its separators", 'N', 10, "1234567", "Enter Esc", 0, "1234567", "1,234,567", 13, 0, 0},
        // Where the separators do not fit, every digit still shows.
        {"a count too wide for its separators", 'N', 8, "1234567", "Enter Esc", 0, "1234567", "1234567", 13, 0, 0},
        {"money", 'M', 10, "", "12345.67 Enter Esc", 0, "12345.67", "12,345.67", 13, 0, 0},
        {"'+' is refused by a count", 'N', 6, "", "12+3 Enter Esc", 0, "123", "  123", 13, 0, 1},
        {"'+' is refused by money", 'M', 6, "", "1.5+ Enter Esc", 0, "1.5", "  1.5", 13, 0, 1},
        {"'+' is typed into a text", 'A', 6, "", "a+ Enter Esc", 0, "a+", "a+", 13, 0, 0},
        {"'-' only first", 'N', 6, "", "1-2 Enter Esc", 0, "12", "   12", 13, 0, 1},
        {"digits only", 'I', 6, "", "12a3 Enter Esc", 0, "123", "123", 13, 0, 1},
        {"a number starts afresh", 'I', 6, "4567", "9 Enter Esc", 0, "9", "9", 13, 0, 0},
        {"a full field ends by itself", 'I', 4, "", "123 Esc", 0, "123", "123", '3', 0, 0},
        {"upper case", 'U', 6, "", "ab Enter Esc", 0, "AB", "AB", 13, 0, 0},
        {"a full field ends with the upper-cased key", 'U', 3, "", "ab Esc", 0, "AB", "AB", 'B', 0, 0},
        {"required: Enter beeps", 'A', 6, "", "Enter x Enter Esc", 1, "x", "x", 13, 0, 1},
        {"required: Esc leaves", 'A', 6, "", "Enter Esc", 1, "", "", 27, 0, 1},
        {"required: Ctrl-D then Up beeps", 'A', 6, "ab", "C-D Up y Up Esc", 1, "y", "y", 72, 1, 2},
        {"Home overtypes", 'A', 8, "abc", "End Home x Enter Esc", 0, "xbc", "xbc", 13, 0, 0},
        {"End appends", 'A', 8, "abc", "End x Enter Esc", 0, "abcx", "abcx", 13, 0, 0},
        {"Left at the first position ends", 'A', 8, "ab", "Left Esc", 0, "ab", "ab", 75, 1, 0},
        {"Right at the end of the text ends", 'A', 8, "ab", "Right Right Right Esc", 0, "ab", "ab", 77, 1, 0},
        {"Del", 'A', 8, "abcdef", "Del Enter Esc", 0, "bcdef", "bcdef", 13, 0, 0},
        {"Backspace", 'A', 8, "abcdef", "End BS Enter Esc", 0, "abcde", "abcde", 13, 0, 0},
        {"Backspace at the start", 'A', 8, "abcdef", "BS Enter Esc", 0, "abcdef", "abcdef", 13, 0, 0},
        {"Ctrl-K", 'A', 8, "abcdef", "Right Right C-K Enter Esc", 0, "ab", "ab", 13, 0, 0},
        {"Ctrl-D", 'A', 8, "abcdef", "End C-D x Enter Esc", 0, "x", "x", 13, 0, 0},
        {"Ins changes nothing: always overwrite", 'A', 8, "abc", "Ins X Enter Esc", 0, "Xbc", "Xbc", 13, 0, 0},
        {"Ctrl-Right by words", 'A', 16, "one two", "C-Right X Enter Esc", 0, "one Xwo", "one Xwo", 13, 0, 0},
        {"Ctrl-Left by words", 'A', 16, "one two", "End C-Left X Enter Esc", 0, "one Xwo", "one Xwo", 13, 0, 0},
        {"Ctrl-Left at the start ends", 'A', 16, "one", "C-Left Esc", 0, "one", "one", 115, 1, 0},
        {"Ctrl-Left in a number is Home", 'I', 8, "123", "End C-Left 9 Enter Esc", 0, "9", "9", 13, 0, 0},
        {"Ctrl-Right in upper case is End", 'U', 8, "ab", "C-Right c Enter Esc", 0, "abC", "abC", 13, 0, 0},
        {"Up ends", 'A', 8, "", "Up Esc", 0, "", "", 72, 1, 0},
        {"PgDn ends", 'A', 8, "", "PgDn Esc", 0, "", "", 81, 1, 0},
        {"Ctrl-PgUp ends", 'A', 8, "", "C-PgUp Esc", 0, "", "", 132, 1, 0},
        {"Ctrl-Enter ends", 'A', 8, "", "C-Enter Esc", 0, "", "", 10, 0, 0},
        {"Ctrl-Backspace ends", 'A', 8, "", "C-BS Esc", 0, "", "", 127, 0, 0},
        {"other keys are ignored", 'A', 8, "", "F2 Tab C-C x Enter Esc", 0, "x", "x", 13, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Edited e = edit(c.type, c.length, c.initial, c.keys, c.shown, c.required);
        EXPECT_EQ(e.text, c.text);
        EXPECT_TRUE(e.shows);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.extended, c.extended);
        EXPECT_EQ(e.beeps, c.beeps);
    }
}

// A field fills from 14 lines above its reference line down to that line, so row 10 takes y = 126
// to 140. Row 25 would reach y = 350, one past the last line of the screen, and is moved up to 335
// to 349. Row 1 would begin at 0 and is moved down to 1 to 15.
TEST_F(GraphicFieldTest, FieldRectangleAndColoursOfEachStyle) {
    struct Case {
        const char* name;
        int board, colour, memory_kb;
        int16_t colour_flag;
        int style;
        int row;
        int top, bottom;  // the filled rows
        int fg, bg;
    };
    const Case cases[] = {
        {"normal", 5, 1, 256, 1, field_normal, 10, 126, 140, data, background},
        {"editing in colour", 5, 1, 256, 1, field_editing, 10, 126, 140, data, selection},
        {"editing on a monochrome display", 5, 1, 256, 0, field_editing, 10, 126, 140, background, data},
        {"label", 5, 1, 256, 1, field_label, 10, 126, 140, label, background},
        {"row 25 one pixel up", 5, 1, 256, 1, field_normal, 25, 335, 349, data, background},
        {"row 1 one pixel down", 5, 1, 256, 1, field_normal, 1, 1, 15, data, background},
        // 640 x 200: H = 8 and one row more; the selection colour is not used there.
        {"200 lines", 3, 1, 64, 1, field_normal, 10, 71, 80, data, background},
        {"200 lines editing", 3, 1, 64, 1, field_editing, 10, 71, 80, background, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("", c.board, c.colour, c.memory_kb);
        // The flag is set directly, so that the editing style can be tried for a monochrome
        // display on the same board: it then exchanges the data and background colours instead of
        // using the selection colour.
        program().colour_display = c.colour_flag;
        show_graphic_field(column, c.row, c.style, 4, "", "WWWW");
        // Four cells of eight pixels, with the right edge included: x runs from 160 to 192, which
        // is 33 pixels.
        const int x0 = 8 * column, x1 = 8 * column + 32;
        EXPECT_EQ(pixel(x0, c.top), c.bg);
        EXPECT_EQ(pixel(x1, c.bottom), c.bg);
        // Together with the next checks, this makes sure that the fill stops exactly at its edges.
        EXPECT_EQ(pixel(x1 + 1, c.bottom), background);
        EXPECT_EQ(pixel(x0 - 1, c.top), background);
        if (c.top > 0) {
            EXPECT_EQ(pixel(x0, c.top - 1), background);
        }
        // For row 25 the field ends on the last line, 349, and the line below it is not on the
        // surface.
        if (c.bottom + 1 < video().surface.height) {
            EXPECT_EQ(pixel(x0, c.bottom + 1), background);
        }
        // The text stands two pixels above the reference line.
        int lit = 0;
        for (int y = c.top; y <= c.bottom; ++y)
            for (int x = x0; x <= x1; ++x) lit += pixel(x, y) == c.fg ? 1 : 0;
        // A low limit that only asks for visible text and does not depend on the exact shape of
        // the letters.
        EXPECT_GT(lit, 20);
        for (int x = x0; x <= x1; ++x) EXPECT_NE(pixel(x, c.bottom), c.fg);
    }
    program().colour_display = 1;
}

// For column 22 the cell begins at x = 176. The cursor covers 177 to 183 on the reference line and
// leaves one pixel free at each side, so that cursors in neighbouring cells would not touch. The
// last argument chooses its colour: 0 the data colour, 1 the selection colour.
TEST_F(GraphicFieldTest, CursorIsALineUnderTheCell) {
    start("");
    graphic_cursor(column + 2, row, 0);
    for (int x = 8 * (column + 2) + 1; x <= 8 * (column + 2) + 7; ++x) EXPECT_EQ(pixel(x, 140), data);
    EXPECT_EQ(pixel(8 * (column + 2), 140), background);
    EXPECT_EQ(pixel(8 * (column + 2) + 8, 140), background);
    graphic_cursor(column + 2, row, 1);
    EXPECT_EQ(pixel(8 * (column + 2) + 1, 140), selection);
}

TEST_F(GraphicFieldTest, F1ShowsTheHelpListAndTheEditGoesOn) {
    MessageSource m;
    // The same number stands in the help list that is handed to the editor below.
    m.number = 5;
    m.top = 3;
    m.bottom = 6;
    m.left = 10;
    m.right = 60;
    m.title = "Days";
    m.lines = {"Type the number of days.", "Press Esc to go back."};
    write_file(dir.file("HELP.MSG"), build_message_file({m}));
    program().help_file_name = dir.file("HELP.MSG");
    start("F1 @snap:help Esc @snap:back 42 Enter");
    // This has to be a copy, because the edit draws on the same surface.
    const std::vector<uint8_t> before = video().surface.pixels;
    char text[6] = "";
    int key = 0;
    const int16_t help[] = {5};
    EXPECT_EQ(edit_graphic_field(&key, row, column, 1, 6, 'N', text, help, 1), 0);
    EXPECT_STREQ(text, "42");
    EXPECT_EQ(key, 13);
    EXPECT_EQ(beeps(), 0);   // F1 in an empty required field does not beep
    // The help window (rows 3 to 6) and the hint strip were drawn and are gone again.
    const std::vector<uint8_t>& now = video().surface.pixels;
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + 100 * 640, before.begin()));
    EXPECT_TRUE(std::equal(now.begin() + 300 * 640, now.end(), before.begin() + 300 * 640));
    // Proves that the help was on the screen at all. Without it, the two comparisons above would
    // also hold if F1 had done nothing.
    EXPECT_NE(read_file(snaps.file("help.png")), read_file(snaps.file("back.png")));
}

// Leaves pictures to look at, one during the edit and one after it. The only check is that the
// second one can be written, so no pixels are compared here. The field has no help list, which is
// passed as a null pointer with a count of 0.
TEST_F(GraphicFieldTest, PicturesOfAFieldBeingEdited) {
    start("@snap:editing 1234 Enter");
    // Starting at column 8 and eleven cells wide, the label ends before the field at column 20.
    show_graphic_field(column - 12, row, field_label, 11, "", "Days back:");
    char text[10] = "";
    int key = 0;
    (void)edit_graphic_field(&key, row, column, 0, 10, 'N', text, nullptr, 0);
    EXPECT_TRUE(write_png(snaps.file("edited.png"), surface_image(video())));
}

}  // namespace
