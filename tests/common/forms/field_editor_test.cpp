/*
 * Exercises the text-mode field editor by feeding it scripted keys and comparing what each edit
 * leaves behind. The fixture's edit() is the path through which fields get edited: it builds a
 * field, starts the headless screen with a key script, runs edit_field, then gathers the result
 * text, the ending key, the numeric value, the screen cells and the beeps. Beeps and mid-edit
 * screens come from files in one scratch directory, which all edits of a test share. The tables of
 * cases run through that path for each field type, while single tests look at masks, colours, help
 * and buffer ownership.
 */
#include "common/forms/field_editor.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/host/host.h"
#include "common/host/snapshot.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "tests/support/test_support.h"
#include "tools/msgc/message_compiler.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

// Colours of the default scheme (input: white on red), data bright white on black,
// the screen's own light grey on black.
constexpr uint8_t data_attr = 0x0F;
constexpr uint8_t text_attr = 0x07;

// The tables fill this by position, so the order of the members matters: maximum comes before
// minimum, and a case that needs only the choices has to spell out the members before them.
// Members left out keep the defaults given here, so {'N', 6} is a six-long number without bounds,
// not required and not masked.
struct Field {
    char type = 'A';
    // Counts the end of the text too, so one character fewer can be typed: a field of length 4 is
    // full after "123".
    int length = 10;
    const char* initial = "";
    const char* maximum = "";
    const char* minimum = "";
    int required = 0;
    const char* mask = "";
    const char* position_types = "";
    const char* choices = "";
    int masked = 0;
};

struct Edited {
    std::string result;
    // With extended 0 this is a character, such as 13 for Enter; with extended 1 it is the key's
    // scan code, such as 77 for Right. The two must be checked together, since 75 alone could be
    // Left or the letter K.
    int key = 0;
    int extended = 0;
    double value = 0;
    std::string shown;   // the field's cells after the edit
    int beeps = 0;
};

struct FieldEditorTest : ::testing::Test {
    // Receives both the event log and the snapshots. It lives as long as one test, so the cases of
    // a table write into the same directory one after another.
    ScratchDir snaps;
    field_def f;
    // A test sets this before edit(), because define() makes the field anew and a value written
    // straight into f would be lost.
    double value_before = 0;   // the field's value when its edit starts
    static constexpr int row = 5, column = 20;

    void SetUp() override {
        program().parameters.colour_scheme = colour_defaults;
        std::strcpy(program().date_format, "MDY/");
    }
    // This also runs after tests that never define f, so releasing has to accept a field without
    // buffers.
    void TearDown() override {
        free_field_buffers(&f, 1);
        program() = ProgramState{};
    }
    void define(const Field& d) {
        // A table calls define() once for each case on the same f. The buffers must go before f is
        // overwritten, as the only pointers to them are in it.
        free_field_buffers(&f, 1);
        f = field_def{};
        f.row = row;
        f.column = column;
        f.length = static_cast<uint16_t>(d.length);
        f.type = d.type;
        f.required = static_cast<uint16_t>(d.required);
        f.maximum = d.maximum;
        f.minimum = d.minimum;
        f.mask = d.mask;
        f.position_types = d.position_types;
        f.choices = d.choices;
        f.masked = static_cast<uint16_t>(d.masked);
        f.prompt = "Type a value, F1 for help, or ESCape to exit.";
        f.help_number = 7;
        // The buffers are sized from f.length, so the length has to be set before this call. The
        // initial text is copied in afterwards and must leave room for its terminating zero: at
        // most length - 1 characters.
        allocate_field_buffers(&f, 1);
        std::strcpy(f.initial, d.initial);
    }
    // A screen cell is a pair of bytes: [0] is the character, read here, and [1] the colour
    // attribute, read by attrs().
    static std::string cells(int r, int c, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>(text_cell(video(), 0, r, c + k)[0]);
        return s;
    }
    static std::string attrs(int r, int c, int n) {
        std::string s;
        for (int k = 0; k < n; ++k) s += static_cast<char>(text_cell(video(), 0, r, c + k)[1]);
        return s;
    }
    // Counts the log entries of one exact tone, so an event of another kind or pitch does not
    // count as a refusal.
    int beeps() const {
        const std::string log = read_file(snaps.file("events.log"));
        int n = 0;
        for (size_t at = log.find("beep 500 4\n"); at != std::string::npos; at = log.find("beep 500 4\n", at + 1)) ++n;
        return n;
    }
    // Edits the field with a key script; the script must end the edit.
    Edited edit(const Field& d, const std::string& keys) {
        define(d);
        // Must follow define(), which resets the whole field.
        f.value = value_before;
        // Without this, the beeps of the table's earlier cases could still be in the log and be
        // counted again.
        std::filesystem::remove(snaps.file("events.log"));
        start_headless(keys, snaps.path);
        Edited e;
        e.extended = edit_field(f, &e.key);
        // Copied into a string of its own, because the next define() frees the buffer that
        // f.result points to.
        e.result = f.result;
        e.value = f.value;
        // Length - 1 cells are what the field takes on the screen, so a field of length 10 at
        // column 20 is read from columns 20 to 28.
        e.shown = cells(row, column, d.length - 1);
        e.beeps = beeps();
        return e;
    }
    // Returns row r of a saved page, counting from 0, without its line end. It skips r line ends
    // from the start, so r must be a row that the page really has: a failed find() gives npos, and
    // adding 1 brings the search back to the first row.
    std::string snap(const std::string& name, int r) const {
        const std::string page = read_file(snaps.file(name + ".txt"));
        size_t at = 0;
        for (int k = 0; k < r; ++k) at = page.find('\n', at) + 1;
        return page.substr(at, page.find('\n', at) - at);
    }
    std::string snap_cells(const std::string& name, int r, int c, int n) const { return snap(name, r).substr(static_cast<size_t>(c), static_cast<size_t>(n)); }
};

// One row of a table. The text in shown must be exactly length - 1 characters with its blanks
// written out, because it is compared with the cells that edit() reads: a right-aligned "12" in a
// field of length 6 is "   12".
struct TypingCase {
    const char* name;
    Field field;
    const char* keys;
    const char* result;
    const char* shown;
    int key, extended, beeps;
};

// Edits the case's field with its keys and checks everything the edit left behind.
void check_typing(FieldEditorTest& test, const TypingCase& c) {
    // Adds the case's name to any failure below, which would otherwise point at the same lines for
    // each row of the table.
    SCOPED_TRACE(c.name);
    const Edited e = test.edit(c.field, c.keys);
    EXPECT_EQ(e.result, c.result);
    EXPECT_EQ(e.shown, c.shown);
    EXPECT_EQ(e.key, c.key);
    EXPECT_EQ(e.extended, c.extended);
    EXPECT_EQ(e.beeps, c.beeps);
}

// Every fact of a screen's table row reaches the field; the rest of the field starts
// empty (no buffers, no mask of its own, no value).
TEST(MakeField, TakesEveryFactOfItsTableRow) {
    using Facts = std::tuple<int, int, int, int, int, int, int, int, char, int, std::string, std::string,
                             std::string, std::string, int>;
    // Gathers the members into a tuple so that one comparison covers them together. The four links
    // are given as 1, 2, 3 and 4, so two links exchanged on the way would make the tuples differ.
    const auto facts = [](const field_def& f) {
        return Facts{f.row,  f.column,      f.link_up, f.link_right, f.link_down, f.link_left, f.required, f.length,
                     f.type, f.help_number, f.choices, f.maximum,    f.minimum,   f.prompt,    f.masked};
    };
    const field_def f = make_field({3, 47, 1, 2, 3, 4, 1, 15, 'C', 9, "YN", "99", "10", "Enter it.", 1});
    EXPECT_EQ(facts(f), (Facts{3, 47, 1, 2, 3, 4, 1, 15, 'C', 9, "YN", "99", "10", "Enter it.", 1}));
    EXPECT_TRUE(f.result == nullptr && f.initial == nullptr && f.value == 0);
    // The three texts are joined first: the sum is empty only if each of them is.
    EXPECT_EQ(std::string(f.mask) + f.position_types + f.date_mask_text, "");
}

// In the scripts a blank separates keys, a word such as Enter or C-K names one key, and other
// characters are typed one by one. A blank that is to be typed is therefore written as Space.
TEST_F(FieldEditorTest, TypingEachTypeOfField) {
    // Two rules explain many rows. Numbers keep plain digits in the result and get their
    // separators and right alignment only on the screen: "2165.5" is shown as "  2,165.5" in nine
    // cells. And in a number a key typed at the first position replaces the old text, so "123"
    // becomes "9", but after End it is appended and "123" becomes "1234". An 'A' text is overtyped
    // instead, giving "xello" from "hello".
    const TypingCase cases[] = {
        {"money with separators", {'M', 10}, "12345.67 Enter", "12345.67", "12,345.67", 13, 0, 0},
        {"money right-aligned", {'M', 10}, "2165.5 Enter", "2165.5", "  2,165.5", 13, 0, 0},
        {"money below its minimum", {'M', 10, "", "999999.99", "0"}, "-5 Enter", "0", "        0", 13, 0, 0},
        {"money above its maximum", {'M', 10, "", "999999.99", "0"}, "1234567 Enter", "999999.99", "999999.99", 13, 0, 0},
        {"'-' only first", {'N', 6}, "1 - 2 Enter", "12", "   12", 13, 0, 1},
        {"one '-'", {'N', 6}, "-5 Home - Enter", "-5", "   -5", 13, 0, 1},
        {"count above its maximum", {'N', 6, "", "999", "0"}, "4000 Enter", "999", "  999", 13, 0, 0},
        {"ticker", {'T', 8}, "brk-b Enter", "BRK-B", "BRK-B  ", 13, 0, 0},
        {"ticker: one character after '-'", {'T', 8}, "AB-CD Enter", "AB-C", "AB-C   ", 13, 0, 1},
        {"ticker: no '-' first", {'T', 8}, "-AB Enter", "AB", "AB     ", 13, 0, 1},
        {"digits only", {'I', 6}, "12a3 Enter", "123", "123  ", 13, 0, 1},
        {"letters and digits", {'B', 8}, "ab Space c1 Enter", "ABC1", "ABC1   ", 13, 0, 1},
        {"choices", {'C', 4, "", "", "", 0, "", "", "YN"}, "x y Enter", "Y", "Y  ", 13, 0, 1},
        {"upper case", {'U', 8}, "abc Enter", "ABC", "ABC    ", 13, 0, 0},
        {"'S' starts afresh", {'S', 8, "hello"}, "x Enter", "x", "x      ", 13, 0, 0},
        {"'A' overtypes", {'A', 8, "hello"}, "x Enter", "xello", "xello  ", 13, 0, 0},
        {"a number starts afresh", {'I', 8, "123456"}, "9 Enter", "9", "9      ", 13, 0, 0},
        {"a full field ends by itself", {'I', 4}, "123", "123", "123", '3', 0, 0},
        {"a full field ends with the upper-cased key", {'U', 3}, "ab", "AB", "AB", 'B', 0, 0},
        {"'+' ends the edit", {'M', 10}, "12+", "12", "       12", '+', 0, 0},
        {"trailing blanks are dropped", {'A', 8}, "ab Space Space Enter", "ab", "ab     ", 13, 0, 0},
        {"a lone blank stays", {'A', 8}, "Space Enter", " ", "       ", 13, 0, 0},
        {"Right at the end of the text", {'A', 8}, "ab Right", "ab", "ab     ", 77, 1, 0},
        {"Left at the first position", {'A', 8, "ab"}, "Left", "ab", "ab     ", 75, 1, 0},
        {"Right inside the text moves", {'A', 8, "abc"}, "Right x Enter", "axc", "axc    ", 13, 0, 0},
        {"Up ends", {'A', 8}, "Up", "", "       ", 72, 1, 0},
        {"Ctrl-PgUp ends", {'A', 8}, "C-PgUp", "", "       ", 132, 1, 0},
        {"Ctrl-Enter ends", {'A', 8}, "C-Enter", "", "       ", 10, 0, 0},
        {"Ctrl-Backspace ends", {'A', 8}, "C-BS", "", "       ", 127, 0, 0},
        {"other keys are ignored", {'A', 8}, "F2 Tab C-C x Enter", "x", "x      ", 13, 0, 0},
        {"a required field", {'A', 8, "", "", "", 1}, "Enter Home x Enter", "x", "x      ", 13, 0, 2},
        {"a required field left with Esc", {'A', 8, "", "", "", 1}, "Enter Esc", "", "       ", 27, 0, 1},
        // Deletions.
        {"Del", {'A', 10, "abcdef"}, "Del Enter", "bcdef", "bcdef    ", 13, 0, 0},
        {"Backspace", {'A', 10, "abcdef"}, "End BS Enter", "abcde", "abcde    ", 13, 0, 0},
        {"Backspace at the start", {'A', 10, "abcdef"}, "BS Enter", "abcdef", "abcdef   ", 13, 0, 0},
        {"Ctrl-K", {'A', 10, "abcdef"}, "Right Right C-K Enter", "ab", "ab       ", 13, 0, 0},
        {"Ctrl-D", {'A', 10, "abcdef"}, "End C-D x Enter", "x", "x        ", 13, 0, 0},
        {"Ins", {'A', 10, "abcdef"}, "Ins X Enter", "Xabcdef", "Xabcdef  ", 13, 0, 0},
        {"Ins twice", {'A', 10, "abcdef"}, "Ins Ins X Enter", "Xbcdef", "Xbcdef   ", 13, 0, 0},
        {"no room past a full field's end", {'A', 4, "abc"}, "End x Enter", "abc", "abc", 13, 0, 1},
        // Word moves in texts; Home and End in other fields.
        {"Ctrl-Right", {'A', 16, "one two three"}, "C-Right X Enter", "one Xwo three", "one Xwo three  ", 13, 0, 0},
        {"Ctrl-Left", {'A', 16, "one two three"}, "End C-Left X Enter", "one two Xhree", "one two Xhree  ", 13, 0, 0},
        {"Ctrl-Left at the start ends", {'U', 16, "one"}, "C-Left", "one", "one            ", 115, 1, 0},
        {"Ctrl-Right at the end ends", {'A', 16, "one"}, "End C-Right", "one", "one            ", 116, 1, 0},
        {"Ctrl-Right in a number is End", {'I', 8, "123"}, "C-Right 4 Enter", "1234", "1234   ", 13, 0, 0},
        {"Ctrl-Left in a number is Home", {'I', 8, "123"}, "End C-Left 9 Enter", "9", "9      ", 13, 0, 0},
        {"End", {'A', 8, "abc"}, "End x Enter", "abcx", "abcx   ", 13, 0, 0},
        {"Home", {'A', 8, "abc"}, "End Home x Enter", "xbc", "xbc    ", 13, 0, 0},
    };
    // A field that fills up ends its edit with the last character as the key, which is why some
    // scripts have no Enter and expect '3' or 'B'.
    for (const TypingCase& c : cases) check_typing(*this, c);
}

// The numeric value has to follow the corrected text and not the typed one: 5 in a field bounded
// by 10 and 100 gives 10, and -5 with a minimum of 0 gives 0.
TEST_F(FieldEditorTest, NumericFieldsKeepTheirValue) {
    struct Case {
        Field field;
        const char* keys;
        double value;
    };
    const Case cases[] = {
        {{'M', 10}, "12345.67 Enter", 12345.67},
        {{'M', 10, "", "999999.99", "0"}, "-5 Enter", 0},
        {{'N', 10}, "-42 Enter", -42},
        {{'I', 10, "", "100", "10"}, "5 Enter", 10},
        {{'M', 10, "7"}, "C-D Enter", 0},   // an emptied number is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // No case expects 99, so an edit that failed to store its value would show up in each row,
        // also in those that expect 0.
        value_before = 99;
        EXPECT_DOUBLE_EQ(edit(c.field, c.keys).value, c.value);
    }
}

// A digit is refused with a beep when no valid date could follow from it: after month 02 the day
// cannot begin with 3. A digit that makes an old part invalid is accepted and the rest is
// corrected: 4 typed over "01/31/88" gives day 30, and 1 typed over month 03 would give 13, so the
// month becomes 10.
TEST_F(FieldEditorTest, DatesAreCheckedDigitByDigit) {
    // February 29 can be judged only when the year is complete. Year 89 has no such day and the
    // date becomes 02/28/89; 00 counts as 2000, a leap year, and keeps it. Deleting and inserting
    // work within one group between separators: Del turns "01" into "1 ", and a 1 inserted before
    // the day 15 gives 11, with the 5 dropped.
    const TypingCase cases[] = {
        {"no month 13", {'D', 9}, "1 3 Esc", "1", "1       ", 27, 0, 1},
        {"no 30th of February", {'D', 9}, "0 2 3 Esc", "02/", "02/     ", 27, 0, 1},
        {"February 29 of 1989 becomes 28", {'D', 9}, "022989", "02/28/89", "02/28/89", '9', 0, 0},
        {"February 29 of 2000 stays", {'D', 9}, "022900", "02/29/00", "02/29/00", '0', 0, 0},
        {"February 29 of 2001 becomes 28", {'D', 9}, "022901", "02/28/01", "02/28/01", '1', 0, 0},
        {"no 31st of April", {'D', 9}, "0 4 3 1 Esc", "04/3", "04/3    ", 27, 0, 1},
        {"January 31 overtyped to April", {'D', 9, "01/31/88"}, "Right 4 Enter", "04/30/88", "04/30/88", 13, 0, 0},
        {"March overtyped to October", {'D', 9, "03/15/88"}, "1 Enter", "10/15/88", "10/15/88", 13, 0, 0},
        {"six digits fill the field", {'D', 9}, "010288", "01/02/88", "01/02/88", '8', 0, 0},
        {"Backspace steps over the separator", {'D', 9, "01/31/88"}, "Right Right BS 5 Enter", "05/31/88", "05/31/88", 13, 0, 0},
        {"Left steps over the separator", {'D', 9, "01/31/88"}, "Right Right Left 3 Enter", "03/31/88", "03/31/88", 13, 0, 0},
        {"Left at the start ends", {'D', 9, "01/31/88"}, "Left", "01/31/88", "01/31/88", 75, 1, 0},
        {"Right to the end ends", {'D', 9, "01/31/88"}, "End Right", "01/31/88", "01/31/88", 77, 1, 0},
        {"Del closes up the group", {'D', 9, "01/31/88"}, "Del Enter", "1 /31/88", "1 /31/88", 13, 0, 0},
        {"Ctrl-K blanks to the separator", {'D', 9, "01/31/88"}, "Right Right C-K Enter", "01/  /88", "01/  /88", 13, 0, 0},
        {"insert keeps the separators", {'D', 9, "02/15/88"}, "Right Right Ins 1 Enter", "02/11/88", "02/11/88", 13, 0, 0},
        // The month's old second digit falls off; the text stays eight characters long.
        {"insert into a full date has no room at its end", {'D', 9, "02/15/88"}, "Ins 1 End 5 Enter", "10/15/88", "10/15/88", 13, 0, 1},
        {"a separator typed by hand", {'D', 9}, "0 1 / 0 2 Esc", "01/02/", "01/02/  ", 27, 0, 1},
    };
    for (const TypingCase& c : cases) check_typing(*this, c);
}

// The mask comes from the program's date format, here MDY with '/', and typed digits replace it
// one position at a time: after 0 the field shows "0M/DD/YY".
TEST_F(FieldEditorTest, AnEmptyDateFieldShowsItsMask) {
    const Edited e = edit({'D', 9}, "@snap:start 0 @snap:one 10288");
    EXPECT_EQ(snap_cells("start", row, column, 8), "MM/DD/YY");
    EXPECT_EQ(snap_cells("one", row, column, 8), "0M/DD/YY");
    EXPECT_EQ(e.result, "01/02/88");
    EXPECT_STREQ(field_mask(f), "MM/DD/YY");
    EXPECT_EQ(f.mask[0], '\0');   // the table's own mask is left as it was
    // The mask built at the first edit stays, even when the date format changes.
    std::strcpy(program().date_format, "DMY.");
    // A second call must return the stored text: building it again from the new format would put
    // the day first and use dots.
    EXPECT_STREQ(field_mask(f), "MM/DD/YY");
}

// The mask holds the literals and the position types say what may be typed in each place. Literals
// are put in without being typed: 2125551234 is ten keys but fills all twelve positions of the
// telephone number, so the tenth key ends the edit.
TEST_F(FieldEditorTest, PictureFieldsTypeTheirLiterals) {
    const TypingCase cases[] = {
        {"a telephone number", {'P', 13, "", "", "", 0, "999-999-9999", "III-III-IIII"}, "2125551234", "212-555-1234",
         "212-555-1234", '4', 0, 0},
        // A literal goes in even where the position types ask for digits.
        {"a literal typed over a digit position", {'P', 6, "", "", "", 0, "99/99", "IIIII"}, "1234", "12/34", "12/34", '4', 0, 0},
        {"letters refused where digits go", {'P', 6, "", "", "", 0, "99/AA", "II/UU"}, "1x2ab", "12/AB", "12/AB", 'B', 0, 1},
        // A field holding only the literal that went in by itself is empty.
        {"only a literal is empty", {'P', 6, "", "", "", 0, "(999)", "AIIIA"}, "Enter", "", "     ", 13, 0, 0},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Edited e = edit(c.field, c.keys);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.shown, c.shown);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.beeps, c.beeps);
    }
}

// The field shows one star for each character while the result keeps the real text. The snapshots
// follow the number of stars through the edit: three for "abc", four after x is added, none after
// Ctrl-D.
TEST_F(FieldEditorTest, MaskedFieldsShowStars) {
    const Edited e = edit({'A', 10, "abc", "", "", 0, "", "", "", 1}, "@snap:m0 End x @snap:m1 C-D @snap:m2 pq Enter");
    EXPECT_EQ(snap_cells("m0", row, column, 9), "***      ");
    EXPECT_EQ(snap_cells("m1", row, column, 9), "****     ");
    EXPECT_EQ(snap_cells("m2", row, column, 9), "         ");
    EXPECT_EQ(e.result, "pq");
    EXPECT_EQ(e.shown, "**       ");
    // Nothing of the text reached the screen at any time.
    for (const char* name : {"m0", "m1", "m2"}) EXPECT_EQ(snap(name, row).find_first_of("abcxpq"), std::string::npos) << name;
}

// Compares the screen during the edit, kept in snapshots, with the screen after it, read directly.
// While editing, the number is left-aligned and without separators; on leaving it is aligned
// right, and the prompt line is blank again.
TEST_F(FieldEditorTest, ColoursAndThePromptLine) {
    set_cursor(24, 0);
    put_text("left from before", 7, 0);
    const Edited e = edit({'M', 10, "2165.50"}, "@snap:editing 1 @snap:typed Enter");
    const std::string prompt = "Type a value, F1 for help, or ESCape to exit.";
    // The prompt has 45 characters, so 17 blanks stand before it and 18 after it. Comparing the
    // full 80 cells also shows that nothing else is left in the line.
    const size_t left = (80 - prompt.size()) / 2;
    EXPECT_EQ(snap("editing", 24), std::string(left, ' ') + prompt + std::string(80 - left - prompt.size(), ' '));
    EXPECT_EQ(snap_cells("editing", row, column, 9), "2165.50  ");
    EXPECT_EQ(snap_cells("typed", row, column, 9), "1        ");   // a number starts afresh
    // The attribute file holds three characters for each cell, two hex digits and a separator, so
    // a row takes 80 * 3 = 240 and its last one is the line end.
    const std::string attr_line = read_file(snaps.file("editing.attr")).substr(24 * 240, 239);
    EXPECT_EQ(attr_line.substr(0, 2), "4F");                      // the prompt line in the input colours
    // Row 5, column 20 begins at 5 * 240 + 20 * 3 = 1260. Nine cells take 26 characters, as the
    // separator after the last one is left out.
    const std::string field_attrs = read_file(snaps.file("editing.attr")).substr(row * 240 + column * 3, 9 * 3 - 1);
    EXPECT_EQ(field_attrs, "4F 4F 4F 4F 4F 4F 4F 4F 4F");      // the field being edited
    EXPECT_EQ(e.shown, "        1");
    EXPECT_EQ(attrs(row, column, 9), std::string(9, static_cast<char>(data_attr)));
    EXPECT_EQ(cells(24, 0, 80), std::string(80, ' '));
    EXPECT_EQ(attrs(24, 0, 80), std::string(80, static_cast<char>(text_attr)));
    EXPECT_TRUE(video().cursor_hidden());
}

TEST_F(FieldEditorTest, F1ShowsTheFieldsHelpAndTheEditGoesOn) {
    ScratchDir dir;
    MessageSource m;
    // Has to equal the help_number that define() gives its fields, since F1 asks for the message
    // by that number.
    m.number = 7;
    m.top = 2;
    m.bottom = 8;
    m.left = 10;
    m.right = 60;
    m.style = 2;
    m.title = "Field Help";
    m.lines = {"What to type here."};
    write_file(dir.file("HELP.MSG"), build_message_file({m}));
    program().help_file_name = dir.file("HELP.MSG");
    ASSERT_GE(show_help(0), 0);
    const Edited e = edit({'A', 10}, "F1 @snap:help Esc @snap:back ab Enter");
    show_help(-1);
    // The title stands on the window's top row, 2, and the first text line on the row below it.
    EXPECT_NE(snap("help", 2).find("Field Help"), std::string::npos);
    EXPECT_NE(snap("help", 3).find("What to type here."), std::string::npos);
    EXPECT_EQ(snap("back", 2).find("Field Help"), std::string::npos);   // the screen is restored
    EXPECT_NE(snap("back", 24).find("Type a value"), std::string::npos);
    // Esc closed only the help: had it reached the editor, the edit would have ended with key 27
    // and without the text.
    EXPECT_EQ(e.result, "ab");
    EXPECT_EQ(e.key, 13);
}

// Each field owns two buffers, and both ends of their life are checked: allocating gives empty
// texts, and releasing sets the pointers back to null, so that a field can be released again or
// allocated anew.
TEST_F(FieldEditorTest, BuffersStartEmptyAndAreReleased) {
    field_def table[3];
    table[0].length = 10;
    // Length 1 leaves room for the terminating zero and nothing else.
    table[1].length = 1;
    table[2].length = 0;   // still gets a valid empty text
    allocate_field_buffers(table, 3);
    for (const field_def& d : table) {
        ASSERT_NE(d.initial, nullptr);
        ASSERT_NE(d.result, nullptr);
        EXPECT_STREQ(d.initial, "");
        EXPECT_STREQ(d.result, "");
    }
    free_field_buffers(table, 3);
    for (const field_def& d : table) {
        EXPECT_EQ(d.initial, nullptr);
        EXPECT_EQ(d.result, nullptr);
    }
}

}  // namespace
