#include "common/host/terminal/terminal_keys.h"

#include "common/host/cp437.h"

#include <curses.h>

#include <cerrno>
#include <cstring>

namespace {

// A character key: the key is its character.
constexpr KeyEvent chr(int code) { return KeyEvent{static_cast<uint16_t>(code), 0}; }

constexpr int none = -1;

// clang-format off
constexpr TerminalKey key_table[] = {
// PC key                       curses code     capability  character sequences common terminals send
{pc_event(pc::ctrl_c),          0,              nullptr,    3,        {}},                                                          // raw mode makes Ctrl-C a key; it also stands for Ctrl-Break
{pc_event(pc::ctrl_c),          0,              nullptr,    0,        {"\033[50;5u", "\033[27;5;50~"}},                             // NUL: Ctrl-2, Ctrl-@ (and Ctrl-Space, which the terminal cannot tell apart)
{pc_event(pc::f1),              KEY_F(1),       nullptr,    none,     {"\033OP", "\033[11~", "\033[[A"}},
{pc_event(pc::f1),              KEY_F(2),       nullptr,    none,     {"\033OQ", "\033[12~", "\033[[B"}},                           // F2 is a second F1: terminals often keep F1 for their own help
{pc_event(pc::f3),              KEY_F(3),       nullptr,    none,     {"\033OR", "\033[13~", "\033[[C"}},
{pc_event(pc::f4),              KEY_F(4),       nullptr,    none,     {"\033OS", "\033[14~", "\033[[D"}},
{pc_event(pc::f5),              KEY_F(5),       nullptr,    none,     {"\033[15~", "\033[[E"}},
{pc_event(pc::f6),              KEY_F(6),       nullptr,    none,     {"\033[17~"}},
{pc_event(pc::f7),              KEY_F(7),       nullptr,    none,     {"\033[18~"}},
{pc_event(pc::f8),              KEY_F(8),       nullptr,    none,     {"\033[19~"}},
{pc_event(pc::f9),              KEY_F(9),       nullptr,    none,     {"\033[20~"}},
{pc_event(pc::f10),             KEY_F(10),      nullptr,    none,     {"\033[21~"}},
{pc_event(pc::f11),             KEY_F(11),      nullptr,    none,     {"\033[23~"}},
{pc_event(pc::f12),             KEY_F(12),      nullptr,    none,     {"\033[24~"}},
{pc_event(pc::home),            KEY_HOME,       nullptr,    none,     {"\033[1~", "\033[H", "\033OH", "\033[7~"}},                  // \E[1~ also for a description that lacks it (a wrong TERM)
{pc_event(pc::home),            KEY_FIND,       nullptr,    none,     {}},                                                          // \E[1~ where a VT220-style description calls it Find
{pc_event(pc::home),            KEY_A1,         nullptr,    none,     {}},                                                          // keypad 7 without NumLock
{pc_event(pc::home),            KEY_SHOME,      nullptr,    none,     {}},                                                          // Shift-Home: the PC gives the grey keys the same codes with Shift
{pc_event(pc::up),              KEY_UP,         nullptr,    none,     {"\033[A", "\033OA"}},
{pc_event(pc::up),              KEY_SR,         nullptr,    none,     {}},                                                          // Shift-Up
{pc_event(pc::pgup),            KEY_PPAGE,      nullptr,    none,     {"\033[5~"}},
{pc_event(pc::pgup),            KEY_A3,         nullptr,    none,     {}},                                                          // keypad 9 without NumLock
{pc_event(pc::pgup),            KEY_SPREVIOUS,  nullptr,    none,     {}},                                                          // Shift-PgUp
{pc_event(pc::left),            KEY_LEFT,       nullptr,    none,     {"\033[D", "\033OD"}},
{pc_event(pc::left),            KEY_SLEFT,      nullptr,    none,     {}},                                                          // Shift-Left
{pc_event(pc::right),           KEY_RIGHT,      nullptr,    none,     {"\033[C", "\033OC"}},
{pc_event(pc::right),           KEY_SRIGHT,     nullptr,    none,     {}},                                                          // Shift-Right
{pc_event(pc::end),             KEY_END,        nullptr,    none,     {"\033[4~", "\033[F", "\033OF", "\033[8~"}},                  // \E[4~ also for a description that lacks it (a wrong TERM)
{pc_event(pc::end),             KEY_SELECT,     nullptr,    none,     {}},                                                          // \E[4~ where a VT220-style description calls it Select
{pc_event(pc::end),             KEY_C1,         nullptr,    none,     {}},                                                          // keypad 1 without NumLock
{pc_event(pc::end),             KEY_SEND,       nullptr,    none,     {}},                                                          // Shift-End
{pc_event(pc::down),            KEY_DOWN,       nullptr,    none,     {"\033[B", "\033OB"}},
{pc_event(pc::down),            KEY_SF,         nullptr,    none,     {}},                                                          // Shift-Down
{pc_event(pc::pgdn),            KEY_NPAGE,      nullptr,    none,     {"\033[6~"}},
{pc_event(pc::pgdn),            KEY_C3,         nullptr,    none,     {}},                                                          // keypad 3 without NumLock
{pc_event(pc::pgdn),            KEY_SNEXT,      nullptr,    none,     {}},                                                          // Shift-PgDn
{pc_event(pc::ins),             KEY_IC,         nullptr,    none,     {"\033[2~"}},
{pc_event(pc::ins),             KEY_SIC,        nullptr,    none,     {}},                                                          // Shift-Ins
{pc_event(pc::del),             KEY_DC,         nullptr,    none,     {"\033[3~"}},
{pc_event(pc::del),             KEY_SDC,        nullptr,    none,     {}},                                                          // Shift-Del
{pc_event(pc::ctrl_left),       0,              "kLFT5",    none,     {"\033[1;5D", "\033O5D", "\033Od"}},
{pc_event(pc::ctrl_right),      0,              "kRIT5",    none,     {"\033[1;5C", "\033O5C", "\033Oc"}},
{pc_event(pc::ctrl_end),        0,              "kEND5",    none,     {"\033[1;5F", "\033[4;5~", "\033[8^"}},
{pc_event(pc::ctrl_pgdn),       0,              "kNXT5",    none,     {"\033[6;5~", "\033[6^"}},
{pc_event(pc::ctrl_home),       0,              "kHOM5",    none,     {"\033[1;5H", "\033[1;5~", "\033[7^"}},
{pc_event(pc::ctrl_pgup),       0,              "kPRV5",    none,     {"\033[5;5~", "\033[5^"}},
{pc_event(pc::ctrl_up),         0,              "kUP5",     none,     {"\033[1;5A", "\033Oa"}},
{pc_event(pc::ctrl_down),       0,              "kDN5",     none,     {"\033[1;5B", "\033Ob"}},
{pc_event(pc::ctrl_ins),        0,              "kIC5",     none,     {"\033[2;5~", "\033[2^"}},
{pc_event(pc::ctrl_del),        0,              "kDC5",     none,     {"\033[3;5~", "\033[3^"}},
{pc_event(pc::ctrl_d),          0,              nullptr,    4,        {}},
{pc_event(pc::backspace),       KEY_BACKSPACE,  nullptr,    none,     {"\033[127;2u", "\033[27;2;127~"}},                           // the terminal's Backspace key (kbs), and Shift-Backspace
{pc_event(pc::ctrl_backspace),  0,              nullptr,    8,        {"\033[127;5u", "\033[27;5;127~"}},                           // Ctrl-H, what terminals send for Ctrl-Backspace where Backspace sends DEL
{pc_event(pc::ctrl_backspace),  0,              nullptr,    127,      {"\033[8;5u", "\033[27;5;8~"}},                               // DEL, where Backspace sends Ctrl-H
{pc_event(pc::tab),             0,              nullptr,    9,        {}},
{pc_event(pc::shift_tab),       KEY_BTAB,       nullptr,    none,     {"\033[Z"}},
{pc_event(pc::ctrl_enter),      0,              nullptr,    10,       {"\033[13;5u", "\033[27;5;13~"}},                             // Ctrl-J (line feed) stands in where Ctrl-Enter comes as Enter
{pc_event(pc::ctrl_k),          0,              nullptr,    11,       {}},
{pc_event(pc::enter),           0,              nullptr,    13,       {"\033[13;2u", "\033[27;2;13~"}},                             // and Shift-Enter
{pc_event(pc::enter),           KEY_ENTER,      nullptr,    none,     {"\033OM"}},                                                  // keypad Enter
{pc_event(pc::esc),             0,              nullptr,    27,       {}},                                                          // answers at once: the escape delay is kept short
{chr('+'),                      0,              nullptr,    '+',      {"\033Ok"}},                                                  // and keypad + in application mode
{chr('-'),                      0,              nullptr,    '-',      {"\033Om"}},                                                  // keypad keys in application mode give their characters
{chr('*'),                      0,              nullptr,    '*',      {"\033Oj"}},
{chr('/'),                      0,              nullptr,    '/',      {"\033Oo"}},
{chr('.'),                      0,              nullptr,    '.',      {"\033On"}},
{chr('0'),                      0,              nullptr,    '0',      {"\033Op"}},
{chr('1'),                      0,              nullptr,    '1',      {"\033Oq"}},
{chr('2'),                      0,              nullptr,    '2',      {"\033Or"}},
{chr('3'),                      0,              nullptr,    '3',      {"\033Os"}},
{chr('4'),                      0,              nullptr,    '4',      {"\033Ot"}},
{chr('5'),                      0,              nullptr,    '5',      {"\033Ou"}},
{chr('6'),                      0,              nullptr,    '6',      {"\033Ov"}},
{chr('7'),                      0,              nullptr,    '7',      {"\033Ow"}},
{chr('8'),                      0,              nullptr,    '8',      {"\033Ox"}},
{chr('9'),                      0,              nullptr,    '9',      {"\033Oy"}},
};
// clang-format on

bool is_valid_string(const char* s) { return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0'; }

// Parameter and intermediate bytes of an escape sequence, then its final byte.
bool is_sequence_middle(int ch) { return ch >= 0x20 && ch <= 0x3F; }
bool is_sequence_final(int ch) { return ch >= 0x40 && ch <= 0x7E; }

DecodeResult give(const TerminalKey* row, int used, KeyEvent* key) {
    if (row == nullptr) return {Decoded::dropped, used};
    *key = row->event;
    return {Decoded::key, used};
}

// Esc at the front of items: Esc itself, an escape sequence, or an Alt combination.
DecodeResult decode_escape(std::span<const InputItem> items, KeyEvent* key) {
    if (items.size() == 1) return give(key_for_character(27), 1, key);
    const InputItem next = items[1];
    if (next.is_key_code) return {Decoded::dropped, 2};           // Alt with a decoded key
    if (next.value == 27) return give(key_for_character(27), 1, key);  // Esc Esc: two keys
    if (next.value != '[' && next.value != 'O') return {Decoded::dropped, 2};  // Alt-character
    std::string sequence = "\033";
    sequence += static_cast<char>(next.value);
    size_t k = 2;
    // The Linux console's F1 to F5 are Esc [ [ A to Esc [ [ E.
    if (next.value == '[' && k < items.size() && !items[k].is_key_code && items[k].value == '[') {
        sequence += '[';
        ++k;
    }
    while (k < items.size() && !items[k].is_key_code && is_sequence_middle(items[k].value)) {
        sequence += static_cast<char>(items[k].value);
        ++k;
    }
    if (k == items.size() || items[k].is_key_code || !is_sequence_final(items[k].value))
        return {Decoded::dropped, static_cast<int>(k)};  // cut short: nothing to give
    sequence += static_cast<char>(items[k].value);
    ++k;
    return give(key_for_sequence(sequence), static_cast<int>(k), key);
}

}  // namespace

std::span<const TerminalKey> terminal_keys() { return key_table; }

const TerminalKey* key_for_curses_code(int code) {
    if (code == 0) return nullptr;
    for (const TerminalKey& row : key_table)
        if (row.curses_code == code) return &row;
    return nullptr;
}

const TerminalKey* key_for_character(int ch) {
    if (ch < 0) return nullptr;
    for (const TerminalKey& row : key_table)
        if (row.character == ch) return &row;
    return nullptr;
}

const TerminalKey* key_for_sequence(std::string_view sequence) {
    for (const TerminalKey& row : key_table)
        for (const char* s : row.sequences)
            if (s != nullptr && sequence == s) return &row;
    return nullptr;
}

KeyMap standard_key_map(int erase_character) {
    KeyMap map;
    map.erase_character = erase_character;
    for (const TerminalKey& row : key_table)
        if (row.curses_code != 0) map.by_code.emplace(row.curses_code, &row);
    return map;
}

KeyMap bind_terminal_keys(int first_code) {
    int erase = 127;
    const char* kbs = tigetstr("kbs");
    if (is_valid_string(kbs) && kbs[1] == '\0') erase = static_cast<unsigned char>(kbs[0]);
    KeyMap map = standard_key_map(erase);
    int next_code = first_code;
    for (const TerminalKey& row : key_table) {
        if (row.capability != nullptr) {
            const char* s = tigetstr(row.capability);
            if (is_valid_string(s)) {
                const int code = key_defined(s);
                if (code > 0) map.by_code.emplace(code, &row);
            }
        }
        for (const char* s : row.sequences) {
            if (s == nullptr) continue;
            const int code = key_defined(s);
            if (code > 0) {
                // The description already has it; where it names it as another key of
                // the table, the description's meaning stands (emplace keeps the first).
                map.by_code.emplace(code, &row);
            } else if (code == 0 && define_key(s, next_code) == OK) {
                map.by_code.emplace(next_code, &row);
                map.defined.emplace(next_code, s);
                ++next_code;
            }
            // code < 0: the sequence begins a longer key of the description; leave it
            // to the description, and decode_key() still knows it if it comes through.
        }
    }
    return map;
}

namespace {

// The bytes a UTF-8 character needs after its first, or -1 for a byte no character
// begins with (a continuation byte, the overlong leads C0 and C1, F5 to FF).
int continuation_count(int lead) {
    if (lead < 0x80) return 0;
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return -1;
}

// One byte or key code from ncurses.
bool read_raw(int timeout_ms, int* value, int* error) {
    wtimeout(stdscr, timeout_ms);
    errno = 0;
    const int got = wgetch(stdscr);
    if (got == ERR) {
        *error = errno;
        return false;
    }
    *value = got;
    return true;
}

}  // namespace

bool read_input_item(int timeout_ms, int continuation_wait_ms, InputItem* item, int* error) {
    int first = 0;
    if (!read_raw(timeout_ms, &first, error)) return false;
    *item = InputItem{};
    if (first > 0xFF) {
        item->is_key_code = true;
        item->value = first;
        return true;
    }
    item->value = first;
    const int more = continuation_count(first);
    if (more <= 0) {
        item->stray = more < 0;
        return true;
    }
    char32_t code_point = static_cast<char32_t>(first) & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        int next = 0;
        int ignored = 0;
        if (!read_raw(continuation_wait_ms, &next, &ignored)) {
            item->stray = true;
            return true;
        }
        if (next > 0xFF || (next & 0xC0) != 0x80) {
            ungetch(next);  // it begins the next item
            item->stray = true;
            return true;
        }
        code_point = code_point << 6 | (static_cast<char32_t>(next) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code_point < least[more] || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        item->stray = true;
        return true;
    }
    item->value = static_cast<int>(code_point);
    return true;
}

DecodeResult decode_key(const KeyMap& map, std::span<const InputItem> items, KeyEvent* key) {
    const InputItem first = items[0];
    if (first.stray) return {Decoded::dropped, 1};
    if (first.is_key_code) {
        if (first.value == KEY_RESIZE) return {Decoded::resize, 1};
        const auto found = map.by_code.find(first.value);
        return give(found != map.by_code.end() ? found->second : nullptr, 1, key);
    }
    const int ch = first.value;
    if (ch == 27) return decode_escape(items, key);
    if (ch == map.erase_character) return give(key_for_curses_code(KEY_BACKSPACE), 1, key);
    if (const TerminalKey* row = key_for_character(ch)) return give(row, 1, key);
    if (ch >= 0 && ch < 0x7F) {  // control characters as the PC gives them, and ASCII
        *key = chr(ch);
        return {Decoded::key, 1};
    }
    const int code = unicode_to_cp437(static_cast<char32_t>(ch));
    if (code < 0) return {Decoded::dropped, 1};
    *key = chr(code);
    return {Decoded::key, 1};
}

std::string printable_sequence(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 27) {
            out += "\\E";
        } else if (b < 32) {
            out += '^';
            out += static_cast<char>(b + 64);
        } else if (b == 127) {
            out += "^?";
        } else {
            out += c;
        }
    }
    return out;
}
