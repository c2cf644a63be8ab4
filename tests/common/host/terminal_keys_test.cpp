/*
 * Checks the way from the bytes a terminal sends to the PC key events the programs act on. One
 * group of tests hands decode_key made-up input items and checks the key table it relies on for
 * gaps and clashes. The other opens real terminal descriptions through ncurses, binds the table's
 * sequences with bind_terminal_keys, writes bytes into a pipe and decodes what read_input_item
 * returns. There the order matters: the ncurses screen must exist before the keys are bound, and
 * the keys must be bound before bytes are typed.
 */
#include "common/host/terminal/terminal_keys.h"

#include <curses.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// One item for each byte, none of them a curses key code, as when ncurses passes a sequence on
// undecoded. The cast keeps bytes from 0x80 up positive where char is signed.
std::vector<InputItem> characters(const std::string& bytes) {
    std::vector<InputItem> items;
    for (const char c : bytes) items.push_back({false, static_cast<unsigned char>(c)});
    return items;
}
// A key that ncurses has already recognised: one item, however many bytes the terminal sent for
// it.
std::vector<InputItem> key_code(int code) { return {{true, code}}; }
// Takes a whole character rather than a byte, so 0x2500 is a single item here.
std::vector<InputItem> character(int ch) { return {{false, ch}}; }
// The left side is taken by value and extended, so the caller's list stays as it was. It builds
// mixed input such as Esc followed by a decoded key.
std::vector<InputItem> operator+(std::vector<InputItem> a, const std::vector<InputItem>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An extended key, known by its PC scan code: 59 is F1, 72 is Up. The flag keeps it apart from a
// character of the same number, as ext(75) is Left but chr(75) is the letter K.
constexpr KeyEvent ext(int code) { return {static_cast<uint16_t>(code), 1}; }
constexpr KeyEvent chr(int code) { return {static_cast<uint16_t>(code), 0}; }

struct DecodeCase {
    const char* what;
    std::vector<InputItem> items;
    // What the terminal sends for Backspace, 127 or 8. The other of the two is then read as
    // Ctrl-Backspace.
    int erase_character;
    Decoded expected;
    KeyEvent event;  // when expected is a key
    // Counted in input items, not bytes: KEY_UP is 1, the undecoded Ctrl-Left is 6. Items beyond
    // this count are left for the next call.
    int used;
};

// Every key the system acts on, as the terminal sends it, and what a terminal sends
// that must not reach the programs as keys.
TEST(TerminalKeysTest, DecodesWhatTheTerminalSends) {
    // The counts show where a sequence ends. Esc [ 9 9 z followed by q uses 5 and leaves the q,
    // while Esc [ 1 ; followed by KEY_UP uses 4 and leaves the arrow to act as a key. Two Escs use
    // 1, so the second is decoded on its own.
    const DecodeCase cases[] = {
        {"F1", key_code(KEY_F(1)), 127, Decoded::key, ext(59), 1},
        {"F2 is a second F1", key_code(KEY_F(2)), 127, Decoded::key, ext(59), 1},
        {"Home", key_code(KEY_HOME), 127, Decoded::key, ext(71), 1},
        {"Up", key_code(KEY_UP), 127, Decoded::key, ext(72), 1},
        {"PgUp", key_code(KEY_PPAGE), 127, Decoded::key, ext(73), 1},
        {"Left", key_code(KEY_LEFT), 127, Decoded::key, ext(75), 1},
        {"Right", key_code(KEY_RIGHT), 127, Decoded::key, ext(77), 1},
        {"End", key_code(KEY_END), 127, Decoded::key, ext(79), 1},
        {"Down", key_code(KEY_DOWN), 127, Decoded::key, ext(80), 1},
        {"PgDn", key_code(KEY_NPAGE), 127, Decoded::key, ext(81), 1},
        {"Ins", key_code(KEY_IC), 127, Decoded::key, ext(82), 1},
        {"Del", key_code(KEY_DC), 127, Decoded::key, ext(83), 1},
        {"Shift-Left gives Left", key_code(KEY_SLEFT), 127, Decoded::key, ext(75), 1},
        {"keypad Enter", key_code(KEY_ENTER), 127, Decoded::key, chr(13), 1},
        // Sequences ncurses passed on undecoded: a description without them.
        {"Home undecoded", characters("\033[1~"), 127, Decoded::key, ext(71), 4},
        {"End undecoded", characters("\033[4~"), 127, Decoded::key, ext(79), 4},
        {"Ctrl-Left undecoded", characters("\033[1;5D"), 127, Decoded::key, ext(115), 6},
        {"Ctrl-Right undecoded", characters("\033[1;5C"), 127, Decoded::key, ext(116), 6},
        {"Ctrl-End undecoded", characters("\033[1;5F"), 127, Decoded::key, ext(117), 6},
        {"Ctrl-PgDn undecoded", characters("\033[6;5~"), 127, Decoded::key, ext(118), 6},
        {"Ctrl-Home undecoded", characters("\033[1;5H"), 127, Decoded::key, ext(119), 6},
        {"Ctrl-PgUp undecoded", characters("\033[5;5~"), 127, Decoded::key, ext(132), 6},
        {"rxvt Ctrl-Left", characters("\033Od"), 127, Decoded::key, ext(115), 3},
        {"keypad + in application mode", characters("\033Ok"), 127, Decoded::key, chr('+'), 3},
        // Character keys.
        {"Ctrl-C is the break key", character(3), 127, Decoded::key, ext(3), 1},
        {"NUL (Ctrl-2) is the break key", character(0), 127, Decoded::key, ext(3), 1},
        {"Ctrl-2 as its own sequence", characters("\033[50;5u"), 127, Decoded::key, ext(3), 7},
        {"Ctrl-D", character(4), 127, Decoded::key, chr(4), 1},
        {"Ctrl-K", character(11), 127, Decoded::key, chr(11), 1},
        {"Ctrl-A as the PC gives it", character(1), 127, Decoded::key, chr(1), 1},
        {"Enter", character(13), 127, Decoded::key, chr(13), 1},
        {"Ctrl-J stands in for Ctrl-Enter", character(10), 127, Decoded::key, chr(10), 1},
        {"Ctrl-Enter from tmux", characters("\033[13;5u"), 127, Decoded::key, chr(10), 7},
        {"Ctrl-Enter from xterm", characters("\033[27;5;13~"), 127, Decoded::key, chr(10), 10},
        {"Esc alone", character(27), 127, Decoded::key, chr(27), 1},
        {"+", character('+'), 127, Decoded::key, chr(43), 1},
        {"a", character('a'), 127, Decoded::key, chr(97), 1},
        {"e acute is code page 437 130", character(0xE9), 127, Decoded::key, chr(130), 1},
        {"one half is 171", character(0xBD), 127, Decoded::key, chr(171), 1},
        {"a box line is 196", character(0x2500), 127, Decoded::key, chr(196), 1},
        {"the euro sign has no code", character(0x20AC), 127, Decoded::dropped, {}, 1},
        {"a stray byte", {{false, 0xE9, true}}, 127, Decoded::dropped, {}, 1},
        {"Esc and a stray byte", character(27) + std::vector<InputItem>{{false, 0xE9, true}}, 127, Decoded::dropped, {}, 2},
        // Backspace and Ctrl-Backspace follow the terminal's kbs.
        {"Backspace key", key_code(KEY_BACKSPACE), 127, Decoded::key, chr(8), 1},
        {"DEL where kbs is DEL", character(127), 127, Decoded::key, chr(8), 1},
        {"Ctrl-H where kbs is DEL", character(8), 127, Decoded::key, chr(127), 1},
        {"Ctrl-H where kbs is Ctrl-H", character(8), 8, Decoded::key, chr(8), 1},
        {"DEL where kbs is Ctrl-H", character(127), 8, Decoded::key, chr(127), 1},
        {"Ctrl-Backspace from tmux", characters("\033[127;5u"), 127, Decoded::key, chr(127), 8},
        {"Ctrl-Backspace from xterm", characters("\033[27;5;127~"), 127, Decoded::key, chr(127), 11},
        // Escapes that are not keys of the system.
        {"Esc Esc is two keys", characters("\033\033"), 127, Decoded::key, chr(27), 1},
        {"Alt-x", characters("\033x"), 127, Decoded::dropped, {}, 2},
        {"Alt with a decoded key", character(27) + key_code(KEY_UP), 127, Decoded::dropped, {}, 2},
        {"an unknown sequence goes whole", characters("\033[1;3D"), 127, Decoded::dropped, {}, 6},
        {"an unknown sequence, then a key", characters("\033[99zq"), 127, Decoded::dropped, {}, 5},
        {"Esc [ cut short", characters("\033["), 127, Decoded::dropped, {}, 2},
        {"a sequence cut by a key", characters("\033[1;") + key_code(KEY_UP), 127, Decoded::dropped, {}, 4},
        {"a sequence cut by Esc", characters("\033[1\033"), 127, Decoded::dropped, {}, 3},
        {"a mouse report", key_code(KEY_MOUSE), 127, Decoded::dropped, {}, 1},
        {"a resize", key_code(KEY_RESIZE), 127, Decoded::resize, {}, 1},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case because the meaning of 8 and 127 depends on the erase character.
        const KeyMap map = standard_key_map(c.erase_character);
        // A value no case expects, so that a write to the key shows even when the result is not a
        // key.
        KeyEvent key{999, 9};
        const DecodeResult r = decode_key(map, c.items, &key);
        EXPECT_EQ(r.what, c.expected);
        EXPECT_EQ(r.used, c.used);
        if (c.expected == Decoded::key) {
            EXPECT_EQ(key.code, c.event.code);
            EXPECT_EQ(key.extended, c.event.extended);
        } else {
            EXPECT_EQ(key, (KeyEvent{999, 9})) << "only a key is given out";
        }
    }
}

// Each key code the library and its users act on can be typed on a terminal.
TEST(TerminalKeysTest, EveryPcKeyOfTheSystemHasARow) {
    // A list kept by hand, apart from the table, so that a row lost from the table is noticed. A
    // key code newly acted on has to be added here too.
    const KeyEvent system_keys[] = {
        ext(3),   ext(59),  ext(71),  ext(72),  ext(73),  ext(75),  ext(77),  ext(79),  ext(80),
        ext(81),  ext(82),  ext(83),  ext(115), ext(116), ext(117), ext(118), ext(119), ext(132),
        chr(4),   chr(8),   chr(10),  chr(11),  chr(13),  chr(27),  chr(43),  chr(127),
    };
    for (const KeyEvent& k : system_keys) {
        SCOPED_TRACE(testing::Message() << k.code << " extended " << k.extended);
        bool found = false;
        for (const TerminalKey& row : terminal_keys()) found = found || row.event == k;
        EXPECT_TRUE(found);
    }
}

// Each way of sending a key belongs to one row, every sequence is one decode_key
// reads whole, and each row can be sent somehow.
TEST(TerminalKeysTest, TableIsConsistent) {
    // Gathered over all rows: insert reports false in its second member when the value was there
    // already, which is how a clash between two rows is found.
    std::set<int> codes, chars;
    std::set<std::string> sequences;
    // With 127 as the erase character; the sequences below are each decoded against this one map.
    const KeyMap map = standard_key_map(127);
    for (const TerminalKey& row : terminal_keys()) {
        SCOPED_TRACE(testing::Message() << "PC key " << row.event.code << " extended " << row.event.extended
                                        << ", curses code " << row.curses_code << ", character " << row.character);
        // The marks for "none" differ: 0 for the curses code, null for the capability, and a
        // negative number for the character, since character 0 is a real one (Ctrl-2).
        bool sendable = row.curses_code != 0 || row.capability != nullptr || row.character >= 0;
        if (row.curses_code != 0) {
            EXPECT_TRUE(codes.insert(row.curses_code).second) << "curses code in two rows";
        }
        if (row.character >= 0) {
            EXPECT_TRUE(chars.insert(row.character).second) << "character in two rows";
        }
        if (row.capability != nullptr) {
            EXPECT_EQ(row.capability[0], 'k') << "key capabilities begin with k";
        }
        for (const char* s : row.sequences) {
            // Unused places in a row's list of sequences are null.
            if (s == nullptr) continue;
            SCOPED_TRACE(printable_sequence(s));
            sendable = true;
            EXPECT_TRUE(sequences.insert(s).second) << "sequence in two rows";
            const std::vector<InputItem> items = characters(s);
            KeyEvent key;
            // The sequence goes in as undecoded bytes, so it must work even where ncurses does not
            // know it. A count below its length would leave its tail behind to be read as further
            // keys.
            const DecodeResult r = decode_key(map, items, &key);
            EXPECT_EQ(r.what, Decoded::key);
            EXPECT_EQ(r.used, static_cast<int>(items.size()));
            EXPECT_EQ(key, row.event);
        }
        EXPECT_TRUE(sendable);
    }
}

TEST(TerminalKeysTest, PrintableSequence) {
    // Esc is written \E as in terminal descriptions. Other controls take a caret and the character
    // with bit 6 flipped: 0x08 becomes 0x48, H, and 0x7F becomes 0x3F, the question mark.
    EXPECT_EQ(printable_sequence("\033[13;5u"), "\\E[13;5u");
    EXPECT_EQ(printable_sequence("\x08"), "^H");
    EXPECT_EQ(printable_sequence("\x7F"), "^?");
    EXPECT_EQ(printable_sequence("a"), "a");
}

// A real terminal description, opened by ncurses on /dev/null (no terminal needed),
// its input from a pipe the test writes to.
struct DescriptionScreen {
    // Gives up at the first step that fails and leaves screen null, so a test must check screen
    // before it uses the object.
    explicit DescriptionScreen(const char* term) {
        out = std::fopen("/dev/null", "w");
        int fds[2];
        if (::pipe(fds) != 0) return;
        // Kept before the later steps can fail, so that the destructor closes it in any case.
        write_fd = fds[1];
        in = ::fdopen(fds[0], "r");
        if (out == nullptr || in == nullptr) return;
        // newterm returns null for a description it cannot find, where initscr would end the whole
        // test program.
        screen = newterm(term, out, in);
        if (screen == nullptr) return;
        set_term(screen);
        raw();
        meta(stdscr, TRUE);  // all eight bits, as a terminal's line settings give them
        noecho();
        // Makes ncurses turn the sequences it knows into single key codes instead of passing on
        // their bytes.
        keypad(stdscr, TRUE);
        // Milliseconds ncurses waits after an Esc for the rest of a sequence before it takes the
        // Esc as a key by itself.
        set_escdelay(25);
    }
    // The screen goes first because ending it still writes to out. Each part is checked, as the
    // constructor may have stopped halfway.
    ~DescriptionScreen() {
        if (screen != nullptr) {
            endwin();
            delscreen(screen);
        }
        if (in != nullptr) std::fclose(in);
        if (out != nullptr) std::fclose(out);
        if (write_fd >= 0) ::close(write_fd);
    }
    // A copy would end the same screen and close the same streams a second time.
    DescriptionScreen(const DescriptionScreen&) = delete;
    DescriptionScreen& operator=(const DescriptionScreen&) = delete;

    // Types bytes and gives back all that ncurses makes of them.
    std::vector<InputItem> type(const std::string& bytes) {
        std::vector<InputItem> items;
        // A failed or short write gives an empty list, which the callers' checks then report.
        if (::write(write_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return items;
        InputItem item;
        int error = 0;
        // Waits up to half a second for the first item and not at all for the later ones, so the
        // loop ends once the pipe is drained and nothing is left over for the next call.
        for (int wait_ms = 500; read_input_item(wait_ms, 25, &item, &error); wait_ms = 0) items.push_back(item);
        return items;
    }

    FILE* out = nullptr;
    FILE* in = nullptr;
    int write_fd = -1;
    SCREEN* screen = nullptr;
};

struct DescriptionCase {
    const char* term;
    const char* bytes;
    // The key wanted whichever way it is recognised, by the description's own entry or by a
    // sequence bound from the table.
    KeyEvent event;
    bool defined_here;  // the description lacks it: the table's sequence was defined
};

TEST(TerminalKeysTest, KeysThroughNcursesAndRealDescriptions) {
    // tmux-256color and xterm-256color name Ctrl-Left kLFT5 (found by name); screen has
    // no such name, so the table's sequence is defined for it; linux sends its own F1.
    const DescriptionCase cases[] = {
        {"tmux-256color", "\033[1;5D", ext(115), false}, {"tmux-256color", "\033[1;5H", ext(119), false},
        {"tmux-256color", "\033[6;5~", ext(118), false}, {"tmux-256color", "\033[13;5u", chr(10), true},
        {"tmux-256color", "\033[1~", ext(71), false},    {"tmux-256color", "\x7F", chr(8), false},
        {"xterm-256color", "\033[1;5C", ext(116), false}, {"xterm-256color", "\033OH", ext(71), false},
        {"xterm-256color", "\033[27;5;127~", chr(127), true},
        {"screen", "\033[1;5D", ext(115), true},         {"screen", "\033[5;5~", ext(132), true},
        {"screen", "\033[4~", ext(79), false},           {"linux", "\033[[A", ext(59), false},
        {"linux", "\033[1~", ext(71), false},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.term << " " << printable_sequence(c.bytes));
        // A new screen for each case, so that sequences bound for one description are not there
        // for the next.
        DescriptionScreen terminal(c.term);
        ASSERT_NE(terminal.screen, nullptr) << "no terminal description";
        // Works on the current ncurses screen, so it has to come after the terminal above is
        // opened.
        const KeyMap map = bind_terminal_keys();
        EXPECT_EQ(map.erase_character, 127);
        // key_defined gives the bound key code, 0 for an unknown sequence, and -1 for one that is
        // only the start of longer bound ones, hence the check for more than 0.
        const int code = key_defined(c.bytes);
        ASSERT_GT(code, 0) << "ncurses decodes it";
        // The map's defined codes are those added from the table. Ctrl-Left is among them for
        // screen but not for tmux-256color, whose description has it already.
        EXPECT_EQ(map.defined.count(code) == 1, c.defined_here);
        const std::vector<InputItem> items = terminal.type(c.bytes);
        ASSERT_FALSE(items.empty());
        KeyEvent key;
        const DecodeResult r = decode_key(map, items, &key);
        EXPECT_EQ(r.used, static_cast<int>(items.size())) << "one key, all of it";
        EXPECT_EQ(r.what, Decoded::key);
        EXPECT_EQ(key, c.event);
    }
}

// The bytes of a UTF-8 character are put together from what ncurses gives; a byte that
// cannot be one costs itself and nothing after it: the Backspace, arrow or F1 behind a
// Latin-1 letter typed into a UTF-8 terminal still acts.
TEST(TerminalKeysTest, AStrayByteCostsOnlyItself) {
    // Stands in the list of keys for input that gave none, so one comparison checks both the keys
    // and the places of the drops between them.
    constexpr KeyEvent dropped{0xFFFF, 0xFFFF};
    struct StrayCase {
        const char* what;
        std::string bytes;
        std::vector<KeyEvent> keys;  // dropped for an item that gives no key
    };
    // C3 A9 makes 0xE9, which is 130 in code page 437, and E2 94 80 makes 0x2500, which is 196.
    // Some literals are split in two because a hex escape would take a following A or a as another
    // of its digits.
    const StrayCase cases[] = {
        {"e acute in UTF-8", "\xC3\xA9", {chr(130)}},
        {"a box line in UTF-8", "\xE2\x94\x80", {chr(196)}},
        {"Latin-1 e acute, then Backspace", "\xE9\x7F", {dropped, chr(8)}},
        {"Latin-1 e acute, then Up", "\xE9\033[A", {dropped, ext(72)}},
        {"a lead byte alone, then F1", "\xC3\033OP", {dropped, ext(59)}},
        {"a lead byte alone, then a letter", "\xC3" "A", {dropped, chr('A')}},
        {"a lead byte, then another character", "\xE2\x94\xC3\xA9", {dropped, chr(130)}},
        {"a lone continuation byte", "\x80" "a", {dropped, chr('a')}},
        {"an overlong slash", "\xC0\xAF" "a", {dropped, dropped, chr('a')}},
        {"an overlong three-byte form", "\xE0\x80\xAF" "a", {dropped, chr('a')}},
        {"a surrogate", "\xED\xA0\x80" "a", {dropped, chr('a')}},
        {"past U+10FFFF", "\xF4\x90\x80\x80" "a", {dropped, chr('a')}},
        {"a byte no character begins with", "\xFF\x7F", {dropped, chr(8)}},
    };
    // One screen serves all the cases, which works because type reads its input to the end each
    // time.
    DescriptionScreen terminal("xterm-256color");
    ASSERT_NE(terminal.screen, nullptr) << "no terminal description";
    const KeyMap map = bind_terminal_keys();
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<InputItem> items = terminal.type(c.bytes);
        std::vector<KeyEvent> keys;
        // No step in the loop head: the position moves on by what decode_key used, so one call's
        // leftovers begin the next.
        for (size_t at = 0; at < items.size();) {
            KeyEvent key;
            const DecodeResult r = decode_key(map, std::span(items).subspan(at), &key);
            // Without progress the loop would never end, so a count of 0 stops the test.
            ASSERT_GT(r.used, 0);
            keys.push_back(r.what == Decoded::key ? key : dropped);
            at += static_cast<size_t>(r.used);
        }
        EXPECT_EQ(keys, c.keys);
    }
}

}  // namespace
