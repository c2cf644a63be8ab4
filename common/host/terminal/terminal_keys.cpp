#include "common/host/terminal/terminal_keys.h"

#include "common/host/cp437.h"

#include <curses.h>

#include <cstring>

namespace {

constexpr KeyEvent ext(int code) { return KeyEvent{static_cast<uint16_t>(code), 1}; }
constexpr KeyEvent chr(int code) { return KeyEvent{static_cast<uint16_t>(code), 0}; }

constexpr int none = -1;

// clang-format off
constexpr TerminalKey key_table[] = {
// PC key          curses code     capability  character  sequences common terminals send                       PC event
{"Ctrl-C",         0,              nullptr,    3,        {},                                                   ext(3)},    // raw mode makes Ctrl-C a key; it also stands for Ctrl-Break
{"Ctrl-2",         0,              nullptr,    0,        {"\033[50;5u", "\033[27;5;50~"},                      ext(3)},    // NUL: Ctrl-2, Ctrl-@ (and Ctrl-Space, which the terminal cannot tell apart)
{"F1",             KEY_F(1),       nullptr,    none,     {"\033OP", "\033[11~", "\033[[A"},                    ext(59)},
{"F1",             KEY_F(2),       nullptr,    none,     {"\033OQ", "\033[12~", "\033[[B"},                    ext(59)},   // F2 is a second F1: terminals often keep F1 for their own help
{"F3",             KEY_F(3),       nullptr,    none,     {"\033OR", "\033[13~", "\033[[C"},                    ext(61)},
{"F4",             KEY_F(4),       nullptr,    none,     {"\033OS", "\033[14~", "\033[[D"},                    ext(62)},
{"F5",             KEY_F(5),       nullptr,    none,     {"\033[15~", "\033[[E"},                              ext(63)},
{"F6",             KEY_F(6),       nullptr,    none,     {"\033[17~"},                                         ext(64)},
{"F7",             KEY_F(7),       nullptr,    none,     {"\033[18~"},                                         ext(65)},
{"F8",             KEY_F(8),       nullptr,    none,     {"\033[19~"},                                         ext(66)},
{"F9",             KEY_F(9),       nullptr,    none,     {"\033[20~"},                                         ext(67)},
{"F10",            KEY_F(10),      nullptr,    none,     {"\033[21~"},                                         ext(68)},
{"F11",            KEY_F(11),      nullptr,    none,     {"\033[23~"},                                         ext(133)},
{"F12",            KEY_F(12),      nullptr,    none,     {"\033[24~"},                                         ext(134)},
{"Home",           KEY_HOME,       nullptr,    none,     {"\033[1~", "\033[H", "\033OH", "\033[7~"},           ext(71)},   // \E[1~ also for a description that lacks it (a wrong TERM)
{"Home",           KEY_FIND,       nullptr,    none,     {},                                                   ext(71)},   // \E[1~ where a VT220-style description calls it Find
{"Home",           KEY_A1,         nullptr,    none,     {},                                                   ext(71)},   // keypad 7 without NumLock
{"Home",           KEY_SHOME,      nullptr,    none,     {},                                                   ext(71)},   // Shift-Home: the PC gives the grey keys the same codes with Shift
{"Up",             KEY_UP,         nullptr,    none,     {"\033[A", "\033OA"},                                 ext(72)},
{"Up",             KEY_SR,         nullptr,    none,     {},                                                   ext(72)},   // Shift-Up
{"PgUp",           KEY_PPAGE,      nullptr,    none,     {"\033[5~"},                                          ext(73)},
{"PgUp",           KEY_A3,         nullptr,    none,     {},                                                   ext(73)},   // keypad 9 without NumLock
{"PgUp",           KEY_SPREVIOUS,  nullptr,    none,     {},                                                   ext(73)},   // Shift-PgUp
{"Left",           KEY_LEFT,       nullptr,    none,     {"\033[D", "\033OD"},                                 ext(75)},
{"Left",           KEY_SLEFT,      nullptr,    none,     {},                                                   ext(75)},   // Shift-Left
{"Right",          KEY_RIGHT,      nullptr,    none,     {"\033[C", "\033OC"},                                 ext(77)},
{"Right",          KEY_SRIGHT,     nullptr,    none,     {},                                                   ext(77)},   // Shift-Right
{"End",            KEY_END,        nullptr,    none,     {"\033[4~", "\033[F", "\033OF", "\033[8~"},           ext(79)},   // \E[4~ also for a description that lacks it (a wrong TERM)
{"End",            KEY_SELECT,     nullptr,    none,     {},                                                   ext(79)},   // \E[4~ where a VT220-style description calls it Select
{"End",            KEY_C1,         nullptr,    none,     {},                                                   ext(79)},   // keypad 1 without NumLock
{"End",            KEY_SEND,       nullptr,    none,     {},                                                   ext(79)},   // Shift-End
{"Down",           KEY_DOWN,       nullptr,    none,     {"\033[B", "\033OB"},                                 ext(80)},
{"Down",           KEY_SF,         nullptr,    none,     {},                                                   ext(80)},   // Shift-Down
{"PgDn",           KEY_NPAGE,      nullptr,    none,     {"\033[6~"},                                          ext(81)},
{"PgDn",           KEY_C3,         nullptr,    none,     {},                                                   ext(81)},   // keypad 3 without NumLock
{"PgDn",           KEY_SNEXT,      nullptr,    none,     {},                                                   ext(81)},   // Shift-PgDn
{"Ins",            KEY_IC,         nullptr,    none,     {"\033[2~"},                                          ext(82)},
{"Ins",            KEY_SIC,        nullptr,    none,     {},                                                   ext(82)},   // Shift-Ins
{"Del",            KEY_DC,         nullptr,    none,     {"\033[3~"},                                          ext(83)},
{"Del",            KEY_SDC,        nullptr,    none,     {},                                                   ext(83)},   // Shift-Del
{"Ctrl-Left",      0,              "kLFT5",    none,     {"\033[1;5D", "\033O5D", "\033Od"},                   ext(115)},
{"Ctrl-Right",     0,              "kRIT5",    none,     {"\033[1;5C", "\033O5C", "\033Oc"},                   ext(116)},
{"Ctrl-End",       0,              "kEND5",    none,     {"\033[1;5F", "\033[4;5~", "\033[8^"},                ext(117)},
{"Ctrl-PgDn",      0,              "kNXT5",    none,     {"\033[6;5~", "\033[6^"},                             ext(118)},
{"Ctrl-Home",      0,              "kHOM5",    none,     {"\033[1;5H", "\033[1;5~", "\033[7^"},                ext(119)},
{"Ctrl-PgUp",      0,              "kPRV5",    none,     {"\033[5;5~", "\033[5^"},                             ext(132)},
{"Ctrl-Up",        0,              "kUP5",     none,     {"\033[1;5A", "\033Oa"},                              ext(141)},
{"Ctrl-Down",      0,              "kDN5",     none,     {"\033[1;5B", "\033Ob"},                              ext(145)},
{"Ctrl-Ins",       0,              "kIC5",     none,     {"\033[2;5~", "\033[2^"},                             ext(146)},
{"Ctrl-Del",       0,              "kDC5",     none,     {"\033[3;5~", "\033[3^"},                             ext(147)},
{"Ctrl-D",         0,              nullptr,    4,        {},                                                   chr(4)},
{"Backspace",      KEY_BACKSPACE,  nullptr,    none,     {"\033[127;2u", "\033[27;2;127~"},                    chr(8)},    // the terminal's Backspace key (kbs), and Shift-Backspace
{"Ctrl-Backspace", 0,              nullptr,    8,        {"\033[127;5u", "\033[27;5;127~"},                    chr(127)},  // Ctrl-H, what terminals send for Ctrl-Backspace where Backspace sends DEL
{"Ctrl-Backspace", 0,              nullptr,    127,      {"\033[8;5u", "\033[27;5;8~"},                        chr(127)},  // DEL, where Backspace sends Ctrl-H
{"Tab",            0,              nullptr,    9,        {},                                                   chr(9)},
{"Shift-Tab",      KEY_BTAB,       nullptr,    none,     {"\033[Z"},                                           ext(15)},
{"Ctrl-Enter",     0,              nullptr,    10,       {"\033[13;5u", "\033[27;5;13~"},                      chr(10)},   // Ctrl-J (line feed) stands in where Ctrl-Enter comes as Enter
{"Ctrl-K",         0,              nullptr,    11,       {},                                                   chr(11)},
{"Enter",          0,              nullptr,    13,       {"\033[13;2u", "\033[27;2;13~"},                      chr(13)},   // and Shift-Enter
{"Enter",          KEY_ENTER,      nullptr,    none,     {"\033OM"},                                           chr(13)},   // keypad Enter
{"Esc",            0,              nullptr,    27,       {},                                                   chr(27)},   // answers at once: the escape delay is kept short
{"+",              0,              nullptr,    '+',      {"\033Ok"},                                           chr(43)},   // and keypad + in application mode
{"-",              0,              nullptr,    '-',      {"\033Om"},                                           chr(45)},   // keypad keys in application mode give their characters
{"*",              0,              nullptr,    '*',      {"\033Oj"},                                           chr(42)},
{"/",              0,              nullptr,    '/',      {"\033Oo"},                                           chr(47)},
{".",              0,              nullptr,    '.',      {"\033On"},                                           chr(46)},
{"0",              0,              nullptr,    '0',      {"\033Op"},                                           chr(48)},
{"1",              0,              nullptr,    '1',      {"\033Oq"},                                           chr(49)},
{"2",              0,              nullptr,    '2',      {"\033Or"},                                           chr(50)},
{"3",              0,              nullptr,    '3',      {"\033Os"},                                           chr(51)},
{"4",              0,              nullptr,    '4',      {"\033Ot"},                                           chr(52)},
{"5",              0,              nullptr,    '5',      {"\033Ou"},                                           chr(53)},
{"6",              0,              nullptr,    '6',      {"\033Ov"},                                           chr(54)},
{"7",              0,              nullptr,    '7',      {"\033Ow"},                                           chr(55)},
{"8",              0,              nullptr,    '8',      {"\033Ox"},                                           chr(56)},
{"9",              0,              nullptr,    '9',      {"\033Oy"},                                           chr(57)},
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

DecodeResult decode_key(const KeyMap& map, std::span<const InputItem> items, KeyEvent* key) {
    const InputItem first = items[0];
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
