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
    bool keypad;     // a keypad key: only while Num Lock is off
    KeyEvent event;  // the PC key it gives, from the PC key table
};

// Scan code, modifiers -> PC key.  Rows with ctrl come before the plain
// row of the same key; Shift alone changes only Tab; with Ctrl a key without a ctrl
// row is no key at all.
constexpr KeyRow key_table[] = {
    {SDL_SCANCODE_F1, plain, false, pc_event(pc::f1)},                // F1: help everywhere
    {SDL_SCANCODE_F2, plain, false, pc_event(pc::f1)},                // F2: a second F1, where the desktop takes F1
    {SDL_SCANCODE_F3, plain, false, pc_event(pc::f3)},                // F3
    {SDL_SCANCODE_F4, plain, false, pc_event(pc::f4)},                // F4
    {SDL_SCANCODE_F5, plain, false, pc_event(pc::f5)},                // F5
    {SDL_SCANCODE_F6, plain, false, pc_event(pc::f6)},                // F6
    {SDL_SCANCODE_F7, plain, false, pc_event(pc::f7)},                // F7
    {SDL_SCANCODE_F8, plain, false, pc_event(pc::f8)},                // F8
    {SDL_SCANCODE_F9, plain, false, pc_event(pc::f9)},                // F9
    {SDL_SCANCODE_F10, plain, false, pc_event(pc::f10)},              // F10
    {SDL_SCANCODE_F11, plain, false, pc_event(pc::f11)},              // F11 (enhanced keyboard; F12 is the screenshot)
    {SDL_SCANCODE_LEFT, ctrl, false, pc_event(pc::ctrl_left)},        // Ctrl-Left
    {SDL_SCANCODE_RIGHT, ctrl, false, pc_event(pc::ctrl_right)},      // Ctrl-Right
    {SDL_SCANCODE_UP, ctrl, false, pc_event(pc::ctrl_up)},            // Ctrl-Up (enhanced keyboard)
    {SDL_SCANCODE_DOWN, ctrl, false, pc_event(pc::ctrl_down)},        // Ctrl-Down (enhanced keyboard)
    {SDL_SCANCODE_HOME, ctrl, false, pc_event(pc::ctrl_home)},        // Ctrl-Home
    {SDL_SCANCODE_END, ctrl, false, pc_event(pc::ctrl_end)},          // Ctrl-End
    {SDL_SCANCODE_PAGEUP, ctrl, false, pc_event(pc::ctrl_pgup)},      // Ctrl-PgUp
    {SDL_SCANCODE_PAGEDOWN, ctrl, false, pc_event(pc::ctrl_pgdn)},    // Ctrl-PgDn
    {SDL_SCANCODE_INSERT, ctrl, false, pc_event(pc::ctrl_ins)},       // Ctrl-Ins (enhanced keyboard)
    {SDL_SCANCODE_DELETE, ctrl, false, pc_event(pc::ctrl_del)},       // Ctrl-Del (enhanced keyboard)
    {SDL_SCANCODE_LEFT, plain, false, pc_event(pc::left)},            // Left
    {SDL_SCANCODE_RIGHT, plain, false, pc_event(pc::right)},          // Right
    {SDL_SCANCODE_UP, plain, false, pc_event(pc::up)},                // Up
    {SDL_SCANCODE_DOWN, plain, false, pc_event(pc::down)},            // Down
    {SDL_SCANCODE_HOME, plain, false, pc_event(pc::home)},            // Home
    {SDL_SCANCODE_END, plain, false, pc_event(pc::end)},              // End
    {SDL_SCANCODE_PAGEUP, plain, false, pc_event(pc::pgup)},          // PgUp
    {SDL_SCANCODE_PAGEDOWN, plain, false, pc_event(pc::pgdn)},        // PgDn
    {SDL_SCANCODE_INSERT, plain, false, pc_event(pc::ins)},           // Ins
    {SDL_SCANCODE_DELETE, plain, false, pc_event(pc::del)},           // Del
    {SDL_SCANCODE_KP_4, ctrl, true, pc_event(pc::ctrl_left)},         // keypad Ctrl-Left
    {SDL_SCANCODE_KP_6, ctrl, true, pc_event(pc::ctrl_right)},        // keypad Ctrl-Right
    {SDL_SCANCODE_KP_7, ctrl, true, pc_event(pc::ctrl_home)},         // keypad Ctrl-Home
    {SDL_SCANCODE_KP_1, ctrl, true, pc_event(pc::ctrl_end)},          // keypad Ctrl-End
    {SDL_SCANCODE_KP_9, ctrl, true, pc_event(pc::ctrl_pgup)},         // keypad Ctrl-PgUp
    {SDL_SCANCODE_KP_3, ctrl, true, pc_event(pc::ctrl_pgdn)},         // keypad Ctrl-PgDn
    {SDL_SCANCODE_KP_4, plain, true, pc_event(pc::left)},             // keypad Left
    {SDL_SCANCODE_KP_6, plain, true, pc_event(pc::right)},            // keypad Right
    {SDL_SCANCODE_KP_8, plain, true, pc_event(pc::up)},               // keypad Up
    {SDL_SCANCODE_KP_2, plain, true, pc_event(pc::down)},             // keypad Down
    {SDL_SCANCODE_KP_7, plain, true, pc_event(pc::home)},             // keypad Home
    {SDL_SCANCODE_KP_1, plain, true, pc_event(pc::end)},              // keypad End
    {SDL_SCANCODE_KP_9, plain, true, pc_event(pc::pgup)},             // keypad PgUp
    {SDL_SCANCODE_KP_3, plain, true, pc_event(pc::pgdn)},             // keypad PgDn
    {SDL_SCANCODE_KP_0, plain, true, pc_event(pc::ins)},              // keypad Ins
    {SDL_SCANCODE_KP_PERIOD, plain, true, pc_event(pc::del)},         // keypad Del
    {SDL_SCANCODE_RETURN, ctrl, false, pc_event(pc::ctrl_enter)},     // Ctrl-Enter: a line feed
    {SDL_SCANCODE_KP_ENTER, ctrl, false, pc_event(pc::ctrl_enter)},   // keypad Ctrl-Enter
    {SDL_SCANCODE_RETURN, plain, false, pc_event(pc::enter)},         // Enter
    {SDL_SCANCODE_KP_ENTER, plain, false, pc_event(pc::enter)},       // keypad Enter
    {SDL_SCANCODE_ESCAPE, always, false, pc_event(pc::esc)},          // Esc
    {SDL_SCANCODE_BACKSPACE, ctrl, false, pc_event(pc::ctrl_backspace)},  // Ctrl-Backspace
    {SDL_SCANCODE_BACKSPACE, plain, false, pc_event(pc::backspace)},  // Backspace
    {SDL_SCANCODE_TAB, shift, false, pc_event(pc::shift_tab)},        // Shift-Tab
    {SDL_SCANCODE_TAB, plain, false, pc_event(pc::tab)},              // Tab
    {SDL_SCANCODE_C, ctrl, false, pc_event(pc::ctrl_c)},              // Ctrl-C: break
    {SDL_SCANCODE_PAUSE, ctrl, false, pc_event(pc::ctrl_break)},      // Ctrl-Break
    {SDL_SCANCODE_2, ctrl, false, pc_event(pc::ctrl_c)},              // Ctrl-2: break
    {SDL_SCANCODE_LEFTBRACKET, ctrl, false, pc_event(pc::esc)},       // Ctrl-[
    {SDL_SCANCODE_BACKSLASH, ctrl, false, pc_event(pc::ctrl_backslash)},  // Ctrl-backslash
    {SDL_SCANCODE_RIGHTBRACKET, ctrl, false, pc_event(pc::ctrl_bracket)},  // Ctrl-]
    {SDL_SCANCODE_6, ctrl, false, pc_event(pc::ctrl_6)},              // Ctrl-6
    {SDL_SCANCODE_MINUS, ctrl, false, pc_event(pc::ctrl_minus)},      // Ctrl-minus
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
        *key = row.event;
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
