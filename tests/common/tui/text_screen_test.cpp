#include "common/tui/text_screen.h"

#include "common/host/host.h"
#include "common/host/snapshot.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

struct TextScreenTest : ::testing::Test {
    void SetUp() override { start_headless(""); }
    static uint8_t ch(int row, int col) { return text_cell(video(), 0, row, col)[0]; }
    static uint8_t attr(int row, int col) { return text_cell(video(), 0, row, col)[1]; }
    static std::string row_text(int row) {
        std::string s;
        for (int c = 0; c < 80; ++c) s += static_cast<char>(ch(row, c));
        return s;
    }
};

TEST_F(TextScreenTest, AttributesOfColourPairs) {
    struct Case {
        int fg, bg;
        uint8_t cells, advance;
    };
    constexpr Case cases[] = {
        {7, 0, 0x07, 0x07},
        {15, 4, 0x4F, 0x4F},
        {20, 1, 0x94, 0x94},   // blinking red on blue
        {28, 1, 0x9C, 0x94},   // the one-cell-and-advance write drops the intensity bit
        {7, 9, 0x17, 0x17},    // the background is kept to bits 6-4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fg);
        set_cursor(3, 0);
        put_cells(1, 'x', c.fg, c.bg);
        EXPECT_EQ(attr(3, 0), c.cells);
        put_cell_advance('y', c.fg, c.bg);
        EXPECT_EQ(attr(3, 0), c.advance);
        int row = 0, col = 0;
        get_cursor(&row, &col);
        EXPECT_EQ(col, 1);
    }
    EXPECT_EQ(window_attribute(20, 1), 0x94);
    EXPECT_EQ(window_attribute(7, 9), 0x97);   // the clearing operations do not mask bg
}

TEST_F(TextScreenTest, PutCellsLeavesTheCursor) {
    set_cursor(24, 0);
    put_text("leftover", 7, 0);
    set_cursor(24, 0);
    put_cells(80, ' ', 0, 7);
    EXPECT_EQ(row_text(24), std::string(80, ' '));
    EXPECT_EQ(attr(24, 79), 0x70);
    int row = 0, col = 0;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 0);
    put_chars(3, 'z');                          // keeps the attributes
    EXPECT_EQ(ch(24, 2), 'z');
    EXPECT_EQ(attr(24, 2), 0x70);
}

TEST_F(TextScreenTest, BlankCellsWrapsAndStops) {
    struct Case {
        int row, col, n, result;
    };
    constexpr Case cases[] = {
        {0, 79, 3, 3},
        {0, 0, -2, 1},   // backwards off the top row stops at row -1
        {25, 0, 1, -1},
        {-1, 0, 1, -1},
        {0, 80, 1, -2},
        {24, 78, 5, 2},  // forwards off the bottom row stops at row 25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.col << "," << c.n);
        EXPECT_EQ(blank_cells(c.row, c.col, c.n), c.result);
    }
    for (int r = 0; r < 3; ++r) {
        set_cursor(r, 0);
        put_chars(80, '#');
    }
    EXPECT_EQ(blank_cells(0, 79, 3), 3);
    EXPECT_EQ(ch(0, 78), '#');
    EXPECT_EQ(ch(0, 79), ' ');
    EXPECT_EQ(ch(1, 0), ' ');
    EXPECT_EQ(ch(1, 1), ' ');
    EXPECT_EQ(ch(1, 2), '#');
    int row = 0, col = 0;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
}

TEST_F(TextScreenTest, CursorShapeAndMovement) {
    EXPECT_EQ(set_cursor_shape(0, 12, 13), 0);
    EXPECT_EQ(video().cursor_start, 6);   // a colour adapter's cell is 8 lines high
    EXPECT_EQ(video().cursor_end, 7);
    EXPECT_FALSE(video().cursor_hidden());
    EXPECT_EQ(set_cursor_shape(1, 0, 0), 0);
    EXPECT_TRUE(video().cursor_hidden());
    EXPECT_EQ(set_cursor_shape(0, 14, 0), -1);
    EXPECT_EQ(set_cursor_shape(0, 0, -1), -1);
    video().monochrome_adapter = true;
    EXPECT_EQ(set_cursor_shape(0, 12, 13), 0);
    EXPECT_EQ(video().cursor_start, 12);
    video().monochrome_adapter = false;

    set_cursor(5, 0);
    EXPECT_EQ(cursor_left(), -1);
    cursor_right();
    EXPECT_EQ(cursor_left(), 0);
    int mode = 0, columns = 0, page = 0;
    get_video_state(&mode, &columns, &page);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);
}

TEST_F(TextScreenTest, TextIsCentredOnTheCursorRow) {
    set_cursor(24, 0);
    EXPECT_EQ(put_text_centred("", 7, 0), -1);
    EXPECT_EQ(put_text_centred("abcd", 14, 4), 0);
    EXPECT_EQ(ch(24, 38), 'a');
    EXPECT_EQ(ch(24, 41), 'd');
    EXPECT_EQ(attr(24, 38), 0x4E);
    EXPECT_EQ(put_text_at(2, 77, 7, 0, "xyz!"), 0);  // no wrap: the cursor runs on
    EXPECT_EQ(ch(2, 79), 'z');
}

TEST_F(TextScreenTest, ScrollWindowRefusalsAndEffects) {
    EXPECT_EQ(scroll_window(1, 7, 0, 5, 0, 5, 79, 0), -1);   // one row, lines not 0
    EXPECT_EQ(scroll_window(0, 7, 0, -1, 0, 5, 79, 0), -1);
    EXPECT_EQ(scroll_window(0, 7, 0, 0, 0, 25, 79, 0), -1);
    EXPECT_EQ(scroll_window(0, 7, 0, 0, 10, 5, 9, 0), -1);   // right before left
    EXPECT_EQ(scroll_window(0, 7, 0, 0, 0, 5, 81, 0), -1);   // beyond the column count
    EXPECT_EQ(scroll_window(-1, 7, 0, 0, 0, 5, 79, 0), -1);
    EXPECT_EQ(scroll_window(7, 7, 0, 0, 0, 5, 79, 0), -1);   // more lines than the window
    for (int r = 0; r < 10; ++r) {
        set_cursor(r, 0);
        put_cells(80, 'a' + r, 7, 0);
    }
    EXPECT_EQ(scroll_window(0, 7, 1, 5, 0, 5, 79, 0), 0);    // lines 0 clears row 5
    EXPECT_EQ(row_text(5), std::string(80, ' '));
    EXPECT_EQ(attr(5, 0), 0x17);
    EXPECT_EQ(scroll_window(1, 2, 0, 0, 10, 3, 20, 0), 0);   // up by one inside columns 10-20
    EXPECT_EQ(ch(0, 10), 'b');
    EXPECT_EQ(ch(0, 9), 'a');
    EXPECT_EQ(ch(3, 15), ' ');
    EXPECT_EQ(attr(3, 15), 0x02);
    EXPECT_EQ(scroll_window(2, 7, 0, 6, 0, 9, 79, 1), 0);    // down by two
    EXPECT_EQ(ch(8, 0), 'g');
    EXPECT_EQ(ch(7, 0), ' ');
    EXPECT_EQ(clear_screen(7, 1), 0);
    EXPECT_EQ(ch(9, 3), ' ');
    EXPECT_EQ(attr(24, 79), 0x17);
}

TEST_F(TextScreenTest, BoxesFramesAndTitles) {
    draw_box(2, 6, 10, 30, 2, 15, 4, 14, "Title");
    EXPECT_EQ(ch(2, 10), 201);
    EXPECT_EQ(ch(2, 30), 187);
    EXPECT_EQ(ch(6, 10), 200);
    EXPECT_EQ(ch(6, 30), 188);
    EXPECT_EQ(ch(4, 10), 186);
    EXPECT_EQ(ch(2, 11), 205);
    EXPECT_EQ(attr(2, 10), 0x4F);
    EXPECT_EQ(ch(2, 18), 'T');   // 10 + 20 / 2 - 5 / 2
    EXPECT_EQ(attr(2, 18), 0x4E);

    start_headless("");
    draw_box(2, 6, 10, 11, 1, 7, 0, 7, "x");   // inner width 0: nothing
    EXPECT_EQ(ch(2, 10), ' ');
    draw_box(2, 6, 10, 30, 1, 7, 0, 7, "&hidden");
    EXPECT_EQ(ch(2, 10), 218);
    EXPECT_EQ(ch(2, 18), 196);   // a title starting with '&' draws no title

    EXPECT_EQ(open_box(40, 10, 60, 14, 3, 7, 1, 15, ""), 0);
    EXPECT_EQ(ch(10, 40), 213);
    EXPECT_EQ(ch(12, 40), 179);
    EXPECT_EQ(attr(12, 50), 0x17);   // the inside is cleared in the box colours
    EXPECT_TRUE(video().cursor_hidden());

    draw_divider(13, 40, 20, 7, 1);
    EXPECT_EQ(ch(13, 40), 195);
    EXPECT_EQ(ch(13, 59), 196);
    EXPECT_EQ(ch(13, 60), 180);
}

TEST_F(TextScreenTest, SavedRectanglesRestoreExactly) {
    for (int r = 0; r < 25; ++r) {
        set_cursor(r, 0);
        put_cells(80, 'A' + r % 26, r % 16, r % 8);
    }
    std::vector<uint8_t> narrow(static_cast<size_t>(rect_bytes(3, 5, 9, 40)));
    std::vector<uint8_t> full(static_cast<size_t>(rect_bytes(24, 0, 24, 79)));
    EXPECT_EQ(save_rect(3, 5, 9, 40, narrow.data()), 9);
    EXPECT_EQ(save_rect(24, 0, 24, 79, full.data()), 24);
    EXPECT_EQ(narrow[0], 'D');
    EXPECT_EQ(narrow[1], 0x33);
    clear_screen(7, 0);
    EXPECT_EQ(restore_rect(3, 5, 9, 40, narrow.data()), 9);
    EXPECT_EQ(restore_rect(24, 0, 24, 79, full.data()), 24);
    EXPECT_EQ(ch(3, 5), 'D');
    EXPECT_EQ(ch(3, 4), ' ');
    EXPECT_EQ(ch(24, 79), 'Y');
    EXPECT_EQ(attr(9, 40), text_attribute(9, 1));

    bios_set_mode(6);   // colour graphics modes have no text page to copy
    EXPECT_EQ(save_rect(0, 0, 0, 0, narrow.data()), -1);
}

TEST_F(TextScreenTest, TeletypeOutputActsOnControlCharacters) {
    set_cursor(24, 78);
    put_char_teletype('a', 7);
    put_char_teletype('b', 7);   // the last column: a new line, and the screen scrolls
    EXPECT_EQ(ch(23, 78), 'a');
    EXPECT_EQ(ch(23, 79), 'b');
    int row = 0, col = 0;
    get_cursor(&row, &col);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(col, 0);
    put_char_teletype('x', 7);
    put_char_teletype(8, 7);
    put_char_teletype('y', 7);
    put_char_teletype('\r', 7);
    get_cursor(&row, &col);
    EXPECT_EQ(ch(24, 0), 'y');
    EXPECT_EQ(col, 0);
}

TEST_F(TextScreenTest, KeysAndBeepsFromTheScript) {
    ScratchDir snaps;
    start_headless("C-Break F1 a Enter C-Enter C-BS Esc", snaps.path);
    struct Case {
        int code, extended;
    };
    constexpr Case cases[] = {{3, 1}, {59, 1}, {97, 0}, {13, 0}, {10, 0}, {127, 0}, {27, 0}};
    for (const Case& c : cases) {
        int code = 0;
        EXPECT_EQ(read_key(&code), c.extended);
        EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(key_waiting(), 0);
    beep();
    tone(500, 0);
    EXPECT_EQ(read_file(snaps.file("events.log")), "beep 500 4\nbeep 500 0\n");
}

// A notice on the message line: centred; a text wider than the line broken at a blank
// over the rows above (a word wider than the line broken at its end); a beep; the keys
// typed before it are dropped and the next one ends it.
TEST_F(TextScreenTest, NoticesWaitOnTheMessageLine) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> shown;  // the rows from the first one used to the message line
    };
    const std::string word = std::string(70, 'a') + std::string(20, 'b');
    const std::string words = std::string(50, 'a') + " " + std::string(40, 'b') + " cc";
    const auto centred = [](const std::string& t) {
        const size_t left = (80 - t.size()) / 2;
        return std::string(left, ' ') + t + std::string(80 - left - t.size(), ' ');
    };
    const Case cases[] = {
        {"centred", "Press a key.", {centred("Press a key.")}},
        {"as wide as the line", std::string(80, 'w'), {std::string(80, 'w')}},
        {"one word wider: broken at the line's end", word, {word.substr(0, 80), centred(word.substr(80))}},
        {"wider: broken at its blanks", words, {centred(std::string(50, 'a')), centred(std::string(40, 'b') + " cc")}},
        {"three rows at most", std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z') + " " +
                                   std::string(30, 'w'),
         {centred(std::string(60, 'x')), centred(std::string(60, 'y')), centred(std::string(60, 'z'))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir snaps;
        start_headless("x y", snaps.path);
        put_text_at(message_row, 0, 7, 0, "what the line held before");
        put_text_at(message_row - 1, 0, 7, 0, "and the row above");
        host_type_ahead(KeyEvent{'q', 0});
        const int rows = notice_and_wait(c.text.c_str(), 0, 7);
        ASSERT_EQ(rows, static_cast<int>(c.shown.size()));
        for (int k = 0; k < rows; ++k) {
            const int row = message_row - rows + 1 + k;
            EXPECT_EQ(row_text(row), c.shown[static_cast<size_t>(k)]) << "row " << row;
            EXPECT_EQ(attr(row, 0), 0x70);
            EXPECT_EQ(attr(row, 79), 0x70);
        }
        if (rows == 1) {
            EXPECT_EQ(row_text(message_row - 1).substr(0, 17), "and the row above");
        }
        const std::string events = read_file(snaps.file("events.log"));
        EXPECT_EQ(events.find("beep 500 4\n"), events.size() - 11) << events;  // one beep, the last event
        int code = 0;
        read_key(&code);
        EXPECT_EQ(code, 'y');  // the 'q' typed before was dropped, the 'x' ended the notice
    }
}

// Closing the display while a graphics screen runs types Esc for the user.  A screen that
// drops its type-ahead before every key must still get that Esc, or it would be ended
// without saving what it saves on the way out.
TEST_F(TextScreenTest, DroppingTypeAheadKeepsTheEscsOfAClosedDisplay) {
    start_headless("a b");
    EXPECT_EXIT(
        {
            bios_set_mode(16);
            host_request_end();
            flush_keys();
            int code = 0;
            const int extended = read_key(&code);
            std::fprintf(stderr, "key %d:%d\n", code, extended);
            bios_set_mode(3);  // the screen saved and left its graphics mode
            read_key(&code);
        },
        testing::ExitedWithCode(0), "key 27:0");
}

}  // namespace
