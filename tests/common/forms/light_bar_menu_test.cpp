/*
 * Checks the light-bar menu and the text functions beside it. The text tests are plain tables of
 * input and output. The menu tests run a whole menu with scripted keys, then read the choice from
 * the Menu itself, the frame from the returned rectangle and the highlight from the screen's
 * attributes. Both layouts are covered, the column and the row, as they treat the arrow keys
 * differently.
 */
#include "common/forms/light_bar_menu.h"

#include "common/files/system_parameters.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The mask is a sum of bits, and each cleaning has its own: 72 is 64 + 8, upper case and no
// leading blanks, which leaves the trailing blanks of "  Paint  " in place.
TEST(TextFilterTest, EachBitCleansInItsTurn) {
    struct Case {
        const char* in;
        int mask;
        const char* out;
    };
    constexpr Case cases[] = {
        {" C:\\QOR DATA ", 1, "C:\\QORDATA"},
        {"a1 b2-c", 2, "a bc"},
        {"a1 b2-c", 4, "1 2"},
        {"   lead", 8, "lead"},
        {"trail   ", 16, "trail"},
        {"a   b  c", 32, "a b c"},
        {"  Paint  ", 72, "PAINT  "},   // the menu's comparison: leading blanks, upper case
        {"MiXed", 128, "mixed"},
        {"    ", 8 | 16, ""},
        {"", 255, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + std::string(" / ") + std::to_string(c.mask));
        EXPECT_EQ(filter_text(c.in, c.mask), c.out);
    }
    EXPECT_EQ(remove_blanks("9 6 0 0"), "9600");
}

// A word that fits on no line is cut at the width. The path has 17 characters, so with width 10 it
// gives pieces of 10 and 7, and "here" no longer fits behind the second piece.
TEST(TextFilterTest, WrapsAtBlanksAndCutsAWordLongerThanALine) {
    using V = std::vector<std::string>;
    struct Case {
        const char* id;
        const char* in;
        size_t width;
        V out;
    };
    const Case cases[] = {
        {"fits", "one two", 7, V{"one two"}},
        {"breaks at the last blank that fits", "one two three", 8, V{"one two", "three"}},
        {"a path longer than the line", "in /a/very/long/path here", 10, V{"in", "/a/very/lo", "ng/path", "here"}},
        {"nothing", "", 10, V{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(wrap_text(c.in, c.width), c.out);
    }
}

constexpr const char* column_items[4] = {" Alpha ", " Beta  ", " Bravo ", " Gamma "};

struct MenuTest : ::testing::Test {
    void SetUp() override { program().parameters.colour_scheme = colour_defaults; }
    void TearDown() override { program() = ProgramState{}; }
    // Built anew for each case, because run_menu writes the choice into the menu and starts from
    // what it finds there.
    static Menu column_menu() {
        Menu m;
        m.row = 5;
        m.column = 10;
        m.vertical = 1;
        m.box_style = 1;
        m.vertical_margin = 0;
        m.horizontal_margin = 1;
        m.count = 4;
        m.title = " Pick ";
        m.items = column_items;
        return m;
    }
    static uint8_t attr(int row, int col) { return text_cell(video(), 0, row, col)[1]; }
};

TEST_F(MenuTest, AColumnMenuChoosesByKeysAndLetters) {
    struct Case {
        const char* keys;
        int chosen;
    };
    constexpr Case cases[] = {
        {"Enter", 0},
        {"Down Down Enter", 2},
        {"Up", -1},                      // Up on the first item cancels
        {"Down Down Down Down Enter", 0},  // Down wraps to the first
        {"End Enter", 3},
        {"g", 3},                        // one item begins with G: chosen at once
        {"b r", 2},                      // two begin with B: the second letter decides
        {"b x e", 1},                    // x matches none and is dropped
        {"z Esc", -1},
        {"Left Right Enter", 0},         // a column beeps at Left and Right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start_headless(c.keys);
        Menu m = column_menu();
        MenuRect r;
        run_menu(1, m, &r);
        EXPECT_EQ(m.current, c.chosen);
        // The frame lies around the items: they fill rows 5 to 8 and columns 10 to 16. One border
        // cell at each side gives rows 4 and 9, and the horizontal margin of 1 moves the left and
        // right borders out to columns 8 and 18.
        EXPECT_EQ(r.top, 4);
        EXPECT_EQ(r.bottom, 9);
        EXPECT_EQ(r.left, 8);
        EXPECT_EQ(r.right, 18);
        // A cancelled menu gives -1, which names no item whose highlight could be checked.
        if (c.chosen >= 0) {
            EXPECT_EQ(attr(5 + c.chosen, 10), text_attribute(program().parameters.colour_scheme.menu_bold_fg + 16, program().parameters.colour_scheme.menu_bold_bg));
        }
    }
}

TEST_F(MenuTest, TheColourSelectionRowSpreadsItsItemsOverTheWidth) {
    // Two lines of seven: item k has its second line at k + 7.
    constexpr const char* items[14] = {
        " Paint  ", " Menus ", "  Text   ", "   Help   ", " Screen ", " Color ", " Black/White ",
        " Screen ", "       ", " Screens ", " Messages ", " Plots  ", " Reset ", "    Reset    ",
    };
    Menu m;
    m.row = 1;
    m.box_style = 3;
    m.lines = 2;
    m.count = 7;
    m.title = " Color Selection ";
    m.items = items;
    start_headless("Right Right Right Down");
    MenuRect r;
    run_menu(1, m, &r);
    EXPECT_EQ(m.current, 3);   // a row: Down chooses
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 79);
    // The items take 62 of the 78 cells inside the frame. The remaining 16 are shared among six
    // gaps, the first four getting 3 and the last two 2, so that the last item ends right at the
    // frame.
    const int columns[7] = {1, 12, 22, 34, 47, 57, 66};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(text_cell(video(), 0, 1, columns[k])[0], static_cast<uint8_t>(items[k][0]));
        const uint8_t expected = k == 3 ? text_attribute(15, 4) : text_attribute(7, 0);
        EXPECT_EQ(attr(1, columns[k]), expected);
        EXPECT_EQ(attr(2, columns[k]), expected);   // the second line goes with its item
    }
    // Left from the first item wraps to the last.
    start_headless("Left Enter");
    // The first run left 3 here, from where Left would only go to 2.
    m.current = 0;
    run_menu(1, m, &r);
    EXPECT_EQ(m.current, 6);
}

}  // namespace
