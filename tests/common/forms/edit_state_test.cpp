/*
 * Checks what a single keystroke may do to a form field. check_key judges a key by the field's
 * type letter, the text so far and the position; it may change the key's case or correct a date
 * around it, but does not place the key. The EditState functions then place, delete and move
 * within a text buffer, treating the separators of a mask as fixed cells. Date checks read the
 * order of day, month and year from the global date format, so the tests that depend on it reset
 * the program state.
 */
#include "common/forms/edit_state.h"

#include "common/program_settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct DateRulesTest : ::testing::Test {
    void SetUp() override { program() = ProgramState{}; }
    void TearDown() override { program() = ProgramState{}; }
};

// Positions count cells from 0 and include the separators: in MM/DD/YY the month is at 0 and 1,
// the day at 3 and 4, the year at 6 and 7.
struct DateCase {
    const char* text;      // the text before the key
    int position;
    char key;
    int result;
    const char* after;     // the text afterwards (corrections only)
};

TEST_F(DateRulesTest, DigitsThatCannotMakeADateAreRefused) {
    // The key is judged together with whatever is already there, to its right as well. A 9 at
    // position 4 of "02/20/89" would make 29 February 1989, which does not exist, while the same
    // key with year 88 passes. Accepted keys leave the text alone because check_key does not write
    // them into it.
    constexpr DateCase cases[] = {
        {"", 0, '2', key_refused, ""},            // no month starts with 2
        {"", 0, 'x', key_refused, ""},            // a group takes digits only
        {"0", 1, '0', key_refused, "0"},          // month 00
        {"1", 1, '3', key_refused, "1"},          // month 13
        {"1", 1, '2', key_accepted, "1"},
        {"02/", 3, '3', key_refused, "02/"},      // no 30th of February
        {"04/", 3, '4', key_refused, "04/"},
        {"04/3", 4, '1', key_refused, "04/3"},    // April has 30 days
        {"05/3", 4, '2', key_refused, "05/3"},
        {"05/3", 4, '1', key_accepted, "05/3"},
        {"05/0", 4, '0', key_refused, "05/0"},    // day 00
        {"02/2", 4, '9', key_accepted, "02/2"},   // the year is not known yet: it may be a leap year
        {"02/20/89", 4, '9', key_refused, "02/20/89"},
        {"02/20/88", 4, '9', key_accepted, "02/20/88"},
        {"02/20/00", 4, '9', key_accepted, "02/20/00"},   // 2000 was a leap year
        {"02/20/70", 4, '9', key_refused, "02/20/70"},
        {"01", 2, 'x', key_accepted, "01"},       // the separator positions take any key
        {"01/01/88", 8, 'x', key_accepted, "01/01/88"},
        {"12/15/0", 7, '0', key_accepted, "12/15/0"},     // year 00 is 2000
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.position << " key " << c.key);
        // Eight date cells and the terminator, in a writable copy because check_key may correct
        // the text in place.
        char text[9] = {};
        std::strcpy(text, c.text);
        int key = c.key;
        EXPECT_EQ(check_key(c.position, &key, 'D', "", text), c.result);
        EXPECT_STREQ(text, c.after);
    }
}

TEST_F(DateRulesTest, TypedDigitsCorrectTheRestOfTheDate) {
    // The text afterwards shows the correction without the key, so it can look wrong until the key
    // is placed. With '4' at position 1 of "01/31/88" the month becomes April, the day drops to 30
    // and the text reads "01/30/88"; once the 4 is in, it is "04/30/88". Likewise '0' over the
    // first digit of "10/15/88" leaves "11/15/88", which turns into "01/15/88". Two-digit years
    // fall in two centuries: 68 is 2068 and 70 is 1970.
    constexpr DateCase cases[] = {
        {"02/29/8", 7, '9', key_corrected, "02/28/8"},    // 1989 is known: 29 February becomes 28
        {"02/29/0", 7, '0', key_accepted, "02/29/0"},     // 2000 is a leap year
        {"02/29/0", 7, '1', key_corrected, "02/28/0"},    // 2001 is not
        {"02/29/6", 7, '8', key_accepted, "02/29/6"},     // 2068 is
        {"02/29/7", 7, '0', key_corrected, "02/28/7"},    // 1970 is not
        {"02/31", 7, '0', key_accepted, "02/31"},         // no year digit before: nothing to correct
        {"01/31/88", 1, '4', key_corrected, "01/30/88"},  // April 31 becomes 30
        {"01/31/88", 1, '6', key_corrected, "01/30/88"},
        {"01/31/88", 1, '5', key_accepted, "01/31/88"},
        {"03/31/88", 1, '2', key_corrected, "03/21/88"},  // February: the day's tens go down to 2
        {"03/15/88", 0, '1', key_corrected, "00/15/88"},  // month 13 would follow: 10
        {"10/15/88", 0, '0', key_corrected, "11/15/88"},  // month 00 would follow: its second digit becomes 1
        {"12/31/89", 0, '0', key_corrected, "12/21/89"},  // February 31 would follow
        {"04/15/88", 3, '3', key_corrected, "04/10/88"},  // April 35 would follow: 30
        {"05/15/88", 3, '3', key_corrected, "05/11/88"},  // May 35 would follow: 31
        {"05/10/88", 3, '3', key_accepted, "05/10/88"},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.position << " key " << c.key);
        char text[9] = {};
        std::strcpy(text, c.text);
        int key = c.key;
        EXPECT_EQ(check_key(c.position, &key, 'D', "", text), c.result);
        EXPECT_STREQ(text, c.after);
    }
}

TEST_F(DateRulesTest, GroupsFollowTheDateFormat) {
    // The first three characters give the order of the groups and the fourth the separator;
    // date_mask doubles each letter and puts the separator between the groups.
    std::strcpy(program().date_format, "DMY.");
    char mask[9];
    date_mask(mask);
    EXPECT_STREQ(mask, "DD.MM.YY");
    struct Case {
        const char* text;
        int position;
        char key;
        int result;
        const char* after;
    };
    // Position 4 is now the second month digit, not a day digit. In "31.0" the key 4 completes
    // April, so the day before it is cut to 30. This shows that the rules follow the groups and
    // not fixed positions.
    constexpr Case cases[] = {
        {"31.0", 4, '4', key_corrected, "30.0"},   // day 31 then April: the day becomes 30
        {"", 0, '4', key_refused, ""},             // a day starts with 0 to 3
        {"29.02.8", 7, '9', key_corrected, "28.02.8"},
        {"", 0, '3', key_accepted, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[9] = {};
        std::strcpy(text, c.text);
        int key = c.key;
        EXPECT_EQ(check_key(c.position, &key, 'D', "", text), c.result);
        EXPECT_STREQ(text, c.after);
    }
    std::strcpy(program().date_format, "YMD-");
    date_mask(mask);
    EXPECT_STREQ(mask, "YY-MM-DD");
}

TEST(CheckKeyTest, EachTypeLetterAcceptsItsCharacters) {
    struct Case {
        char type;
        const char* text;
        int position;
        char key;
        int result;
        // The key is converted before it is judged, so even a refused one can come back changed:
        // 'x' against the choices "YN" is refused as 'X'.
        char key_after;
        const char* choices = "";
    };
    // U, B, C and T turn letters into capitals, while A keeps them as typed. For N and M a '-'
    // needs position 0 and a text without one, so it is refused even when it would only overtype
    // the existing '-'. For T a '-' must follow something and may be followed by one character: in
    // "AB-C" position 3 can be overtyped, but position 4 is closed.
    const Case cases[] = {
        {'A', "", 0, '~', key_accepted, '~'},
        {'A', "", 0, 'a', key_accepted, 'a'},
        {'U', "", 0, 'q', key_accepted, 'Q'},
        {'U', "", 0, '-', key_accepted, '-'},
        {'S', "", 0, ' ', key_accepted, ' '},
        {'B', "", 0, 'q', key_accepted, 'Q'},
        {'B', "", 0, '7', key_accepted, '7'},
        {'B', "", 0, ' ', key_refused, ' '},
        {'B', "", 0, '.', key_refused, '.'},
        {'C', "", 0, 'y', key_accepted, 'Y', "YN"},
        {'C', "", 0, 'x', key_refused, 'X', "YN"},
        {'C', "", 0, '1', key_accepted, '1', "123"},
        {'C', "", 0, 'a', key_refused, 'A', ""},
        {'I', "", 0, '5', key_accepted, '5'},
        {'I', "", 0, '-', key_refused, '-'},
        {'I', "", 0, '.', key_refused, '.'},
        {'N', "", 0, '-', key_accepted, '-'},
        {'N', "1", 1, '-', key_refused, '-'},     // '-' only at the first position
        {'N', "-", 0, '-', key_refused, '-'},     // and only once
        {'N', "", 0, '.', key_refused, '.'},
        {'M', "12", 2, '.', key_accepted, '.'},
        {'M', "1.2", 3, '.', key_refused, '.'},   // one point
        {'M', "12", 2, '-', key_refused, '-'},
        {'M', "", 0, '-', key_accepted, '-'},
        {'M', "", 0, 'e', key_refused, 'e'},
        {'T', "BRK", 3, '-', key_accepted, '-'},
        {'T', "BRK-", 4, 'b', key_accepted, 'B'},  // the one character after the '-'
        {'T', "AB-C", 4, 'D', key_refused, 'D'},   // and no more
        {'T', "AB-C", 3, 'x', key_accepted, 'X'},  // overtyping the character after the '-'
        {'T', "", 0, '-', key_refused, '-'},
        {'T', "A-B", 2, '-', key_refused, '-'},
        {'T', "", 0, '.', key_refused, '.'},
        {'Z', "", 0, '%', key_accepted, '%'},      // an unknown letter takes anything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " '" << c.text << "' + " << c.key);
        char text[12] = {};
        std::strcpy(text, c.text);
        int key = c.key;
        EXPECT_EQ(check_key(c.position, &key, c.type, c.choices, text), c.result);
        EXPECT_EQ(key, c.key_after);
        EXPECT_STREQ(text, c.text);
    }
}

// A small edit state over its own buffer.
struct State {
    // s.text points into this buffer, so a State must stay where it was built: a copy's text
    // pointer would still lead to the first object's buffer.
    char buffer[16] = {};
    EditState s;
    State(char type, int length, const char* text, int position, const char* mask = "", bool insert = false) {
        std::strcpy(buffer, text);
        s.text = buffer;
        // The length counts the terminator, so a length of 4 has room for three characters.
        s.length = length;
        s.text_length = static_cast<int>(std::strlen(text));
        s.position = position;
        s.type = type;
        s.mask = mask;
        s.insert = insert;
    }
};

TEST(EditStateTest, PlacingCharacters) {
    struct Case {
        const char* name;
        char type;
        int length;
        const char* text;
        int position;
        bool insert;
        const char* mask;
        char key;
        // 0 means the character was placed; -1 means there was no room, and then text, position
        // and insert mode stay as they were.
        int result;
        const char* after;
        int text_length, position_after;
        bool insert_after;
    };
    const Case cases[] = {
        {"overwrite", 'A', 8, "abc", 1, false, "", 'X', 0, "aXc", 3, 2, false},
        {"overwrite appends", 'A', 8, "abc", 3, false, "", 'X', 0, "abcX", 4, 4, false},
        {"number starts afresh", 'I', 8, "123", 0, false, "", '9', 0, "9", 1, 1, false},
        {"text starts afresh", 'S', 8, "hello", 0, false, "", 'x', 0, "x", 1, 1, false},
        {"plain text is overtyped", 'A', 8, "hello", 0, false, "", 'x', 0, "xello", 5, 1, false},
        {"insert", 'A', 8, "abc", 1, true, "", 'X', 0, "aXbc", 4, 2, true},
        {"insert into a number", 'N', 8, "123", 0, true, "", '9', 0, "9123", 4, 1, true},
        {"insert when full overwrites", 'A', 4, "abc", 1, true, "", 'X', 0, "aXc", 3, 2, false},
        {"no room past the last cell", 'A', 4, "abc", 3, false, "", 'X', -1, "abc", 3, 3, false},
        {"no room in insert mode", 'A', 4, "abc", 3, true, "", 'X', -1, "abc", 3, 3, true},
        // Insertion in a date pushes the group on; the literal stays in its place.
        {"date insert", 'D', 9, "02/15/88", 3, true, "MM/DD/YY", '1', 0, "02/11/88", 8, 4, true},
        {"date insert into a short text", 'D', 9, "02/1", 3, true, "MM/DD/YY", '2', 0, "02/21", 5, 4, true},
        {"date insert at a group's end", 'D', 9, "02/15/88", 4, true, "MM/DD/YY", '9', 0, "02/19/88", 8, 5, false},
        {"date full: no room", 'D', 9, "02/15/88", 8, true, "MM/DD/YY", '9', -1, "02/15/88", 8, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State st(c.type, c.length, c.text, c.position, c.mask, c.insert);
        EXPECT_EQ(insert_char(st.s, c.key), c.result);
        EXPECT_STREQ(st.buffer, c.after);
        EXPECT_EQ(st.s.text_length, c.text_length);
        EXPECT_EQ(st.s.position, c.position_after);
        EXPECT_EQ(st.s.insert, c.insert_after);
        EXPECT_EQ(st.s.text_length, static_cast<int>(std::strlen(st.buffer)));
    }
}

TEST(EditStateTest, DeletingKeepsTheLiterals) {
    struct Case {
        const char* name;
        char type;
        const char* text;
        const char* mask;
        bool to_end;
        int at;
        const char* after;
    };
    // Plain text gets shorter, but a masked text keeps its length: the rest of the group moves
    // left and a blank fills the gap, so deleting at 0 turns "01/31/88" into "1 /31/88" and the
    // slashes stay put. Deleting on a literal acts on the digit before it. In "(12)" nothing comes
    // before the first literal, so nothing changes. Deleting to the end blanks cells only up to
    // the next literal.
    const Case cases[] = {
        {"character", 'A', "abcdef", "", false, 2, "abdef"},
        {"last character", 'A', "abc", "", false, 2, "ab"},
        {"past the end", 'A', "abc", "", false, 3, "abc"},
        {"to the end", 'A', "abcdef", "", true, 2, "ab"},
        {"date digit before a literal", 'D', "01/31/88", "MM/DD/YY", false, 0, "1 /31/88"},
        {"date literal: the digit before it", 'D', "01/31/88", "MM/DD/YY", false, 2, "0 /31/88"},
        {"date's last group", 'D', "01/31/88", "MM/DD/YY", false, 6, "01/31/8 "},
        {"date to the next literal", 'D', "01/31/88", "MM/DD/YY", true, 3, "01/  /88"},
        {"date's last group to the end", 'D', "01/31/88", "MM/DD/YY", true, 7, "01/31/8 "},
        {"literal at the first position", 'P', "(12)", "(99)", false, 0, "(12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State st(c.type, 9, c.text, c.at, c.mask);
        if (c.to_end) delete_to_end(st.s, c.at);
        else delete_char(st.s, c.at);
        EXPECT_STREQ(st.buffer, c.after);
        EXPECT_EQ(st.s.text_length, static_cast<int>(std::strlen(st.buffer)));
    }
}

TEST(EditStateTest, MovementsReportLeavingTheField) {
    struct Case {
        const char* name;
        int (*move)(EditState&);
        char type;
        const char* text;
        int position;
        const char* mask;
        int report;
        int position_after;
    };
    // A report of 0 does not mean that the position stayed the same. Moving right from 7 in a
    // field of length 9 reaches 8, past the last cell, and moving left from 1 in "(12)" reaches
    // the literal at 0; both report 0. Moving left from 3 in a date skips the '/' at 2 and lands
    // on 1. A word move to the right with no further word stops at the end of the text and still
    // reports 1.
    const Case cases[] = {
        {"left at the start", move_left, 'A', "abc", 0, "", 0, 0},
        {"left", move_left, 'A', "abc", 2, "", 1, 1},
        {"left over a literal", move_left, 'D', "01/31/88", 3, "MM/DD/YY", 1, 1},
        {"left onto a first literal", move_left, 'P', "(12)", 1, "(99)", 0, 0},
        {"right at the end of the text", move_right, 'A', "abc", 3, "", 0, 3},
        {"right", move_right, 'A', "abc", 1, "", 1, 2},
        {"right onto the last cell", move_right, 'A', "abcdefgh", 7, "", 0, 8},
        {"word right", word_right, 'A', "one two", 1, "", 1, 4},
        {"word right at the end", word_right, 'A', "one two", 7, "", 0, 7},
        {"word right over the last word", word_right, 'A', "one two", 5, "", 1, 7},
        {"word left", word_left, 'A', "one two", 6, "", 1, 4},
        {"word left from a word's start", word_left, 'A', "one two", 4, "", 1, 0},
        {"word left over blanks", word_left, 'A', "one   two", 6, "", 1, 0},
        {"word left at the start", word_left, 'A', "one", 0, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State st(c.type, 9, c.text, c.position, c.mask);
        EXPECT_EQ(c.move(st.s), c.report);
        EXPECT_EQ(st.s.position, c.position_after);
    }
    State st('D', 9, "01/31/88", 3, "MM/DD/YY");
    back_left(st.s);   // Backspace after a literal lands on the digit before it
    EXPECT_EQ(st.s.position, 1);
}

}  // namespace
