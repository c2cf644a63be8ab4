// The PC keys: every key event the keyboard firmware gives that has a name, in one table
// that the key script, the terminal's and the window's key translation and the text
// screen's key constants all read.
//
// A key is a 16-bit code with an extended flag: 0 for a character key (its ASCII code),
// 1 for a key without a character (its scan code).  Several keys may give one event
// (Ctrl-C and Ctrl-Break both give 3 extended).  Character keys that only type their
// character (letters, digits, '+') are not in the table: the key is the character.
#pragma once

#include <cstdint>
#include <string_view>

// X(id, name as a key script spells it, code, extended)
#define QOR_PC_KEYS(X)                              \
    X(f1, "F1", 59, 1)                              \
    X(f2, "F2", 60, 1)                              \
    X(f3, "F3", 61, 1)                              \
    X(f4, "F4", 62, 1)                              \
    X(f5, "F5", 63, 1)                              \
    X(f6, "F6", 64, 1)                              \
    X(f7, "F7", 65, 1)                              \
    X(f8, "F8", 66, 1)                              \
    X(f9, "F9", 67, 1)                              \
    X(f10, "F10", 68, 1)                            \
    X(f11, "F11", 133, 1)   /* enhanced keyboard */ \
    X(f12, "F12", 134, 1)                           \
    X(home, "Home", 71, 1)                          \
    X(up, "Up", 72, 1)                              \
    X(pgup, "PgUp", 73, 1)                          \
    X(left, "Left", 75, 1)                          \
    X(right, "Right", 77, 1)                        \
    X(end, "End", 79, 1)                            \
    X(down, "Down", 80, 1)                          \
    X(pgdn, "PgDn", 81, 1)                          \
    X(ins, "Ins", 82, 1)                            \
    X(del, "Del", 83, 1)                            \
    X(shift_tab, "S-Tab", 15, 1)                    \
    X(ctrl_left, "C-Left", 115, 1)                  \
    X(ctrl_right, "C-Right", 116, 1)                \
    X(ctrl_end, "C-End", 117, 1)                    \
    X(ctrl_pgdn, "C-PgDn", 118, 1)                  \
    X(ctrl_home, "C-Home", 119, 1)                  \
    X(ctrl_pgup, "C-PgUp", 132, 1)                  \
    X(ctrl_up, "C-Up", 141, 1)                      \
    X(ctrl_down, "C-Down", 145, 1)                  \
    X(ctrl_ins, "C-Ins", 146, 1)                    \
    X(ctrl_del, "C-Del", 147, 1)                    \
    X(ctrl_c, "C-C", 3, 1)  /* break, as Ctrl-2 */  \
    X(ctrl_break, "C-Break", 3, 1)                  \
    X(ctrl_d, "C-D", 4, 0)                          \
    X(backspace, "BS", 8, 0)                        \
    X(tab, "Tab", 9, 0)                             \
    X(ctrl_enter, "C-Enter", 10, 0)                 \
    X(ctrl_k, "C-K", 11, 0)                         \
    X(enter, "Enter", 13, 0)                        \
    X(esc, "Esc", 27, 0)    /* and Ctrl-[ */        \
    X(ctrl_backslash, "C-\\", 28, 0)                \
    X(ctrl_bracket, "C-]", 29, 0)                   \
    X(ctrl_6, "C-6", 30, 0)                         \
    X(ctrl_minus, "C--", 31, 0)                     \
    X(space, "Space", 32, 0)                        \
    X(ctrl_backspace, "C-BS", 127, 0)

struct PcKey {
    const char* name;
    uint16_t code;
    uint16_t extended;
};

// The keys by id: pc::f1, pc::ctrl_left, ...
namespace pc {
#define QOR_PC_KEY_ID(id, ...) id,
enum Key : int { QOR_PC_KEYS(QOR_PC_KEY_ID) };
#undef QOR_PC_KEY_ID
}  // namespace pc

constexpr PcKey pc_keys[] = {
#define QOR_PC_KEY_ROW(id, name, code, extended) {name, code, extended},
    QOR_PC_KEYS(QOR_PC_KEY_ROW)
#undef QOR_PC_KEY_ROW
};

// A key script name must stand for one key.
constexpr bool pc_key_names_are_unique() {
    for (const PcKey& a : pc_keys)
        for (const PcKey& b : pc_keys)
            if (&a != &b && std::string_view(a.name) == b.name) return false;
    return true;
}
static_assert(pc_key_names_are_unique(), "two PC keys of one name");

constexpr const PcKey& pc_key(pc::Key k) { return pc_keys[k]; }
// pc_event(k), the key as an event, is in host.h beside KeyEvent.

// The key a name stands for, or nullptr.
constexpr const PcKey* pc_key_named(std::string_view name) {
    for (const PcKey& k : pc_keys)
        if (name == k.name) return &k;
    return nullptr;
}
