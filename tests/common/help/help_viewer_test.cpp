/*
 * Builds a small message file with the message compiler, then checks it both through the viewer,
 * show_help, and through the reader below it, read_message. Viewer tests give start_headless a
 * script of keys and @snap commands before they show a message, and afterwards search the saved
 * screens for the expected text. show_help(0) has to succeed before a message number is shown. The
 * last test feeds hand-made broken files to the reader and expects it to come back with a bounded
 * result.
 */
#include "common/help/help_viewer.h"

#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "common/host/cp437.h"
#include "common/host/host.h"
#include "common/host/snapshot.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"
#include "tools/msgc/message_compiler.h"

#include <gtest/gtest.h>

namespace {

// The lines are numbered from 1, so a test can tell from the first line it finds which page is on
// the screen.
MessageSource message(int number, int top, int bottom, int left, int right, int lines, const std::string& title = "T") {
    MessageSource m;
    m.number = number;
    m.top = top;
    m.bottom = bottom;
    m.left = left;
    m.right = right;
    m.style = 2;
    m.title = title;
    for (int k = 1; k <= lines; ++k) m.lines.push_back("line " + std::to_string(k));
    return m;
}

struct HelpViewerTest : ::testing::Test {
    ScratchDir dir;
    ScratchDir snaps;
    void SetUp() override {
        program().parameters.colour_scheme = colour_defaults;
        // Rows 5 and 16 are the frame of message 1, which leaves 16 - 5 - 1 = 10 lines a page: 25
        // lines make pages of 10, 10 and 5. Numbers 63 and 64 lie on the two sides of an index
        // block boundary.
        const std::vector<MessageSource> messages = {
            message(1, 5, 16, 10, 60, 25, "Three Pages"),  // 10 lines a page
            message(2, 3, 8, 10, 13, 1),                   // inner width 2: margin 1
            message(3, 2, 6, 20, 50, 0, "Header Only"),
            message(63, 1, 4, 0, 30, 1, "Last Of Block One"),
            message(64, 1, 4, 0, 30, 1, "First Of Block Two"),
        };
        write_file(dir.file("HELP.MSG"), build_message_file(messages));
        program().help_file_name = dir.file("HELP.MSG");
    }
    void TearDown() override {
        show_help(-1);
        // The colours and the file name set in SetUp are global and would otherwise reach the next
        // test.
        program() = ProgramState{};
    }
    // Fills the screen with a pattern so that restoring can be checked.
    static void pattern() {
        // Neighbouring rows differ in character and in both colours, so a screen restored one row
        // off, or without its attributes, does not compare equal.
        for (int r = 0; r < 25; ++r) {
            set_cursor(r, 0);
            put_cells(80, '0' + r % 10, r % 16, (r + 3) % 8);
        }
    }
    std::string snap(const std::string& name) const { return read_file(snaps.file(name + ".txt")); }
    static std::string row(const std::string& page, int r) {
        size_t at = 0;
        for (int k = 0; k < r; ++k) at = page.find('\n', at) + 1;
        // For a last row without a newline find gives npos, and substr shortens the oversized
        // count to what is there. r has to be a row that the page has.
        return page.substr(at, page.find('\n', at) - at);
    }
    // Columns c to c + n - 1 of row r of a snapshot, as UTF-8.
    static std::string cells(const std::string& page, int r, int c, int n) {
        // Columns are counted in characters, not bytes: a frame character such as ╔ takes three
        // bytes in UTF-8, so a plain substr would miss the column.
        const std::string line = row(page, r);
        std::string out;
        size_t pos = 0;
        for (int col = 0; pos < line.size() && col < c + n; ++col) {
            const size_t from = pos;
            next_utf8(line, &pos);
            if (col >= c) out += line.substr(from, pos - from);
        }
        return out;
    }
};

TEST_F(HelpViewerTest, PagesForwardAndBackAndRestoresTheScreen) {
    // After page 3 the script presses PgDn once more and then PgUp. If the extra PgDn were taken
    // as a key that exits, back2 could not show page 2.
    start_headless("@snap:p1 PgUp @snap:still1 PgDn @snap:p2 PgDn @snap:p3 PgDn PgUp @snap:back2 Esc", snaps.path);
    pattern();
    const std::string before = text_page_utf8(video()) + text_page_attributes(video());
    ASSERT_GE(show_help(0), 0);
    show_help(1);
    EXPECT_EQ(text_page_utf8(video()) + text_page_attributes(video()), before);

    const std::string p1 = snap("p1");
    EXPECT_EQ(cells(p1, 5, 10, 2), "╔═");
    EXPECT_EQ(cells(p1, 16, 60, 1), "╝");
    EXPECT_NE(row(p1, 5).find("Three Pages"), std::string::npos);
    EXPECT_NE(row(p1, 6).find("line 1"), std::string::npos);
    EXPECT_NE(row(p1, 15).find("line 10"), std::string::npos);
    EXPECT_NE(row(p1, 24).find("Press PgDn key to go to next page or any other key to exit."), std::string::npos);
    EXPECT_EQ(snap("still1"), p1);   // PgUp on page 1 changes nothing
    EXPECT_NE(row(snap("p2"), 6).find("line 11"), std::string::npos);
    EXPECT_NE(row(snap("p2"), 24).find("Press PgDn key to go to next page or PgUp to go to previous page."), std::string::npos);
    const std::string p3 = snap("p3");
    EXPECT_NE(row(p3, 6).find("line 21"), std::string::npos);
    EXPECT_NE(row(p3, 10).find("line 25"), std::string::npos);
    EXPECT_EQ(cells(p3, 11, 11, 49), std::string(49, ' '));   // the page ends at the last line
    EXPECT_NE(row(p3, 24).find("Press PgUp key to go to previous page or any other key to exit."), std::string::npos);
    EXPECT_NE(row(snap("back2"), 6).find("line 11"), std::string::npos);   // PgDn on the last page was ignored
}

TEST_F(HelpViewerTest, MessageGeometryAndIndexBlocks) {
    const int h = dos_open(program().help_file_name.c_str(), dos_read_only);
    ASSERT_GE(h, 0);
    MessageGeometry g;
    MessageLines lines;
    EXPECT_EQ(read_message(h, 63, &g, &lines), 0);
    EXPECT_EQ(g.title, "Last Of Block One");
    EXPECT_EQ(read_message(h, 64, &g, &lines), 0);   // entry 1 of the second index block
    EXPECT_EQ(g.title, "First Of Block Two");
    EXPECT_EQ(read_message(h, 1, &g, &lines), 0);
    EXPECT_EQ(g.line_count, 25);
    EXPECT_EQ(g.top, 5);
    EXPECT_EQ(g.bottom, 16);
    EXPECT_EQ(g.left, 10);
    EXPECT_EQ(g.right, 60);
    EXPECT_EQ(g.style, 2);
    // The header line and 25 text lines. The marks give the place in the chain: '<' starts it, '='
    // continues it and '>' ends it.
    EXPECT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[0].mark, '<');
    EXPECT_EQ(lines[1].mark, '=');
    EXPECT_EQ(lines[25].mark, '>');
    // A block holds 63 entries, so 4 and 62 are unused places in the first, 65 is one in the
    // second and 127 would be the first of a third. g still holds message 1 on the first pass, so
    // the empty fields show that a failed read clears it.
    for (int missing : {4, 62, 65, 127, 0, -3}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(read_message(h, missing, &g, &lines), 1);
        EXPECT_EQ(g.top, 0);
        EXPECT_TRUE(g.title.empty());
    }
    (void)dos_close(h);
}

TEST_F(HelpViewerTest, NarrowWindowsAndHeaderOnlyMessages) {
    start_headless("@snap:narrow x @snap:header y", snaps.path);
    ASSERT_GE(show_help(0), 0);
    // The viewer waits for a key after each message: x ends message 2 and y ends message 3, so the
    // two snapshots belong to different messages.
    show_help(2);
    show_help(3);
    // margin 1: the text starts at column 11 and is cut at the window's edge (column 12);
    // the clearing takes the frame columns too
    EXPECT_EQ(cells(snap("narrow"), 4, 10, 7), " li    ");
    // A chain with only the header line shows the header itself.
    EXPECT_NE(row(snap("header"), 3).find("MESSAGE 3"), std::string::npos);
    EXPECT_NE(row(snap("header"), 24).find("Press any key to exit help message."), std::string::npos);
}

TEST_F(HelpViewerTest, NothingHappensWithoutAFile) {
    start_headless("", snaps.path);
    program().help_file_name = dir.file("MISSING.MSG");
    EXPECT_EQ(show_help(0), -1);
    show_help(1);   // with no keys in the script a wait would end the test program
    EXPECT_EQ(show_help(-1), -1);
}

TEST_F(HelpViewerTest, DamagedFilesNeitherHangNorCrash) {
    // Block 1's next-index link points back at block 1: message 64 and beyond do not exist.
    Block looping{};
    // Message 64 needs the second index block. Following this link without noticing the loop would
    // find the first entry of block 1 again and return message 1 in its place.
    put_word(looping, 510, 1);
    put_word(looping, 0, 2);   // message 1 starts at block 2, whose chain links to itself
    looping[3] = 1;
    looping[4] = 5;
    looping[5] = 1;
    looping[6] = 40;
    Block chain{};
    put_word(chain, 0, 2);
    // The 510 bytes after the link word hold 170 groups of three, which is where the limit of 170
    // lines below comes from: the block may be read through once.
    for (size_t k = 2; k < 512; k += 3) {
        chain[k] = '^';
        if (k + 1 < 512) chain[k + 1] = 1;
        if (k + 2 < 512) chain[k + 2] = 'z';
    }
    // Blocks are numbered from 1, so block 2 starts one block length into the file.
    std::vector<uint8_t> bytes(2 * block_bytes);
    std::copy(looping.begin(), looping.end(), bytes.begin());
    std::copy(chain.begin(), chain.end(), bytes.begin() + block_bytes);
    write_file(dir.file("LOOP.MSG"), bytes);
    write_file(dir.file("EMPTY.MSG"), "");
    write_file(dir.file("SHORT.MSG"), std::string(100, '\x01'));

    for (const char* name : {"LOOP.MSG", "EMPTY.MSG", "SHORT.MSG"}) {
        SCOPED_TRACE(name);
        const int h = dos_open(dir.file(name).c_str(), dos_read_only);
        ASSERT_GE(h, 0);
        MessageGeometry g;
        MessageLines lines;
        EXPECT_EQ(read_message(h, 64, &g, &lines), 1);
        // With 63 entries a block this number lies 520 links on, so a reader that trusts the links
        // would go round the loop that often.
        EXPECT_EQ(read_message(h, 32767, &g, &lines), 1);
        // The result is left open; what counts is that the call returns and that the number of
        // lines stays bounded.
        read_message(h, 1, &g, &lines);   // the looping chain ends where it comes back
        EXPECT_LE(lines.size(), 170u);
        (void)dos_close(h);
    }
}

}  // namespace
