#include "common/host/window/window_keys.h"

#include "common/host/cp437.h"

namespace {

enum Held : uint8_t {
    plain,     // without Ctrl, with or without Shift
    shift,     // Shift held, Ctrl not
    ctrl,      // Ctrl held, with or without Shift
    always,    // whatever is held
};

struct KeyRow {
    SDL_Scancode scancode;
    Held held;
    bool keypad;  // a keypad key: only while Num Lock is off
    uint16_t code;
    uint16_t extended;
};

// Scan code, modifiers -> PC key code, extended.  Rows with ctrl come before the plain
// row of the same key; Shift alone changes only Tab; with Ctrl a key without a ctrl
// row is no key at all.
constexpr KeyRow key_table[] = {
    {SDL_SCANCODE_F1, plain, false, 59, 1},           // F1: help everywhere
    {SDL_SCANCODE_F2, plain, false, 59, 1},           // F2: a second F1, where the desktop takes F1
    {SDL_SCANCODE_F3, plain, false, 61, 1},           // F3
    {SDL_SCANCODE_F4, plain, false, 62, 1},           // F4
    {SDL_SCANCODE_F5, plain, false, 63, 1},           // F5
    {SDL_SCANCODE_F6, plain, false, 64, 1},           // F6
    {SDL_SCANCODE_F7, plain, false, 65, 1},           // F7
    {SDL_SCANCODE_F8, plain, false, 66, 1},           // F8
    {SDL_SCANCODE_F9, plain, false, 67, 1},           // F9
    {SDL_SCANCODE_F10, plain, false, 68, 1},          // F10
    {SDL_SCANCODE_F11, plain, false, 133, 1},         // F11 (enhanced keyboard; F12 is the screenshot)
    {SDL_SCANCODE_LEFT, ctrl, false, 115, 1},         // Ctrl-Left
    {SDL_SCANCODE_RIGHT, ctrl, false, 116, 1},        // Ctrl-Right
    {SDL_SCANCODE_UP, ctrl, false, 141, 1},           // Ctrl-Up (enhanced keyboard)
    {SDL_SCANCODE_DOWN, ctrl, false, 145, 1},         // Ctrl-Down (enhanced keyboard)
    {SDL_SCANCODE_HOME, ctrl, false, 119, 1},         // Ctrl-Home
    {SDL_SCANCODE_END, ctrl, false, 117, 1},          // Ctrl-End
    {SDL_SCANCODE_PAGEUP, ctrl, false, 132, 1},       // Ctrl-PgUp
    {SDL_SCANCODE_PAGEDOWN, ctrl, false, 118, 1},     // Ctrl-PgDn
    {SDL_SCANCODE_INSERT, ctrl, false, 146, 1},       // Ctrl-Ins (enhanced keyboard)
    {SDL_SCANCODE_DELETE, ctrl, false, 147, 1},       // Ctrl-Del (enhanced keyboard)
    {SDL_SCANCODE_LEFT, plain, false, 75, 1},         // Left
    {SDL_SCANCODE_RIGHT, plain, false, 77, 1},        // Right
    {SDL_SCANCODE_UP, plain, false, 72, 1},           // Up
    {SDL_SCANCODE_DOWN, plain, false, 80, 1},         // Down
    {SDL_SCANCODE_HOME, plain, false, 71, 1},         // Home
    {SDL_SCANCODE_END, plain, false, 79, 1},          // End
    {SDL_SCANCODE_PAGEUP, plain, false, 73, 1},       // PgUp
    {SDL_SCANCODE_PAGEDOWN, plain, false, 81, 1},     // PgDn
    {SDL_SCANCODE_INSERT, plain, false, 82, 1},       // Ins
    {SDL_SCANCODE_DELETE, plain, false, 83, 1},       // Del
    {SDL_SCANCODE_KP_4, ctrl, true, 115, 1},          // keypad Ctrl-Left
    {SDL_SCANCODE_KP_6, ctrl, true, 116, 1},          // keypad Ctrl-Right
    {SDL_SCANCODE_KP_7, ctrl, true, 119, 1},          // keypad Ctrl-Home
    {SDL_SCANCODE_KP_1, ctrl, true, 117, 1},          // keypad Ctrl-End
    {SDL_SCANCODE_KP_9, ctrl, true, 132, 1},          // keypad Ctrl-PgUp
    {SDL_SCANCODE_KP_3, ctrl, true, 118, 1},          // keypad Ctrl-PgDn
    {SDL_SCANCODE_KP_4, plain, true, 75, 1},          // keypad Left
    {SDL_SCANCODE_KP_6, plain, true, 77, 1},          // keypad Right
    {SDL_SCANCODE_KP_8, plain, true, 72, 1},          // keypad Up
    {SDL_SCANCODE_KP_2, plain, true, 80, 1},          // keypad Down
    {SDL_SCANCODE_KP_7, plain, true, 71, 1},          // keypad Home
    {SDL_SCANCODE_KP_1, plain, true, 79, 1},          // keypad End
    {SDL_SCANCODE_KP_9, plain, true, 73, 1},          // keypad PgUp
    {SDL_SCANCODE_KP_3, plain, true, 81, 1},          // keypad PgDn
    {SDL_SCANCODE_KP_0, plain, true, 82, 1},          // keypad Ins
    {SDL_SCANCODE_KP_PERIOD, plain, true, 83, 1},     // keypad Del
    {SDL_SCANCODE_RETURN, ctrl, false, 10, 0},        // Ctrl-Enter: a line feed
    {SDL_SCANCODE_KP_ENTER, ctrl, false, 10, 0},      // keypad Ctrl-Enter
    {SDL_SCANCODE_RETURN, plain, false, 13, 0},       // Enter
    {SDL_SCANCODE_KP_ENTER, plain, false, 13, 0},     // keypad Enter
    {SDL_SCANCODE_ESCAPE, always, false, 27, 0},      // Esc
    {SDL_SCANCODE_BACKSPACE, ctrl, false, 127, 0},    // Ctrl-Backspace
    {SDL_SCANCODE_BACKSPACE, plain, false, 8, 0},     // Backspace
    {SDL_SCANCODE_TAB, shift, false, 15, 1},          // Shift-Tab
    {SDL_SCANCODE_TAB, plain, false, 9, 0},           // Tab
    {SDL_SCANCODE_C, ctrl, false, 3, 1},              // Ctrl-C: break
    {SDL_SCANCODE_PAUSE, ctrl, false, 3, 1},          // Ctrl-Break
    {SDL_SCANCODE_2, ctrl, false, 3, 1},              // Ctrl-2: break
    {SDL_SCANCODE_LEFTBRACKET, ctrl, false, 27, 0},   // Ctrl-[
    {SDL_SCANCODE_BACKSLASH, ctrl, false, 28, 0},     // Ctrl-backslash
    {SDL_SCANCODE_RIGHTBRACKET, ctrl, false, 29, 0},  // Ctrl-]
    {SDL_SCANCODE_6, ctrl, false, 30, 0},             // Ctrl-6
    {SDL_SCANCODE_MINUS, ctrl, false, 31, 0},         // Ctrl-minus
};

bool ctrl_held(int modifiers) { return (modifiers & KMOD_CTRL) != 0; }
bool left_alt_held(int modifiers) { return (modifiers & KMOD_LALT) != 0; }

}  // namespace

bool pc_key_of_scancode(SDL_Scancode scancode, int modifiers, KeyEvent* key) {
    const bool with_ctrl = ctrl_held(modifiers);
    const bool with_shift = (modifiers & KMOD_SHIFT) != 0;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;
    if (left_alt_held(modifiers)) return false;  // Alt keys are the window's own (Alt-Enter)
    for (const KeyRow& row : key_table) {
        if (row.scancode != scancode || (row.keypad && num_lock)) continue;
        const bool fits = row.held == always || (row.held == ctrl && with_ctrl) ||
                          (row.held == shift && with_shift && !with_ctrl) || (row.held == plain && !with_ctrl);
        if (!fits) continue;
        *key = KeyEvent{row.code, row.extended};
        return true;
    }
    // Ctrl with a letter: the letter's control code (Ctrl-A 1 ... Ctrl-Z 26).
    if (with_ctrl && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        *key = KeyEvent{static_cast<uint16_t>(scancode - SDL_SCANCODE_A + 1), 0};
        return true;
    }
    return false;
}

std::vector<KeyEvent> pc_keys_of_text(const std::string& utf8, int modifiers) {
    std::vector<KeyEvent> keys;
    if (ctrl_held(modifiers) || left_alt_held(modifiers)) return keys;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const int ch = unicode_to_cp437(next_utf8(utf8, &pos));
        if (ch >= 32 && ch != 127) keys.push_back(KeyEvent{static_cast<uint16_t>(ch), 0});
    }
    return keys;
}
