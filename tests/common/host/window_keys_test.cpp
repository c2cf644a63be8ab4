/*
 * Checks how the window's keyboard input becomes the key codes a PC program reads, from tables of
 * inputs and expected events. Input takes two routes: pc_key_of_scancode turns a scan code and its
 * modifiers into one KeyEvent or refuses it, and pc_keys_of_text turns typed UTF-8 into a list of
 * events. The routes have to complement each other. A plain letter is refused as a scan code
 * because it arrives as text, while Ctrl with a letter is a scan code key whose text is dropped,
 * so one press does not count twice.
 */
#include "common/host/window/window_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowKeysTest, ScanCodesWithModifiersBecomePcKeys) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        int modifiers;
        int code, extended;
    };
    // SDL reports Num Lock as a modifier bit for as long as it is on, so it must not disturb keys
    // it has no bearing on, such as Down and the keypad's Enter.
    constexpr int num = KMOD_NUM;
    // The extended flag is part of the key: 75 with 1 is Left, while 75 with 0 would be the letter
    // K. Ctrl with a letter gives its place in the alphabet, D being 4 and Z 26, with the flag 0.
    // Ctrl-C, Ctrl-Break and Ctrl-2 share 3 with the flag 1.
    const Case cases[] = {
        {"F1", SDL_SCANCODE_F1, 0, 59, 1},
        {"F2 is a second F1", SDL_SCANCODE_F2, 0, 59, 1},
        {"F10", SDL_SCANCODE_F10, 0, 68, 1},
        {"F11", SDL_SCANCODE_F11, 0, 133, 1},
        {"Shift-Enter", SDL_SCANCODE_RETURN, KMOD_LSHIFT, 13, 0},
        {"Ctrl-Ins", SDL_SCANCODE_INSERT, KMOD_LCTRL, 146, 1},
        {"Ctrl-Up", SDL_SCANCODE_UP, KMOD_LCTRL, 141, 1},
        {"Left", SDL_SCANCODE_LEFT, 0, 75, 1},
        {"Shift-Left", SDL_SCANCODE_LEFT, KMOD_LSHIFT, 75, 1},
        {"Ctrl-Left", SDL_SCANCODE_LEFT, KMOD_LCTRL, 115, 1},
        {"Ctrl-Right", SDL_SCANCODE_RIGHT, KMOD_RCTRL, 116, 1},
        {"Ctrl-Shift-Right", SDL_SCANCODE_RIGHT, KMOD_RCTRL | KMOD_LSHIFT, 116, 1},
        {"Up", SDL_SCANCODE_UP, 0, 72, 1},
        {"Down", SDL_SCANCODE_DOWN, num, 80, 1},
        {"PgUp", SDL_SCANCODE_PAGEUP, 0, 73, 1},
        {"PgDn", SDL_SCANCODE_PAGEDOWN, 0, 81, 1},
        {"Home", SDL_SCANCODE_HOME, 0, 71, 1},
        {"End", SDL_SCANCODE_END, 0, 79, 1},
        {"Ins", SDL_SCANCODE_INSERT, 0, 82, 1},
        {"Del", SDL_SCANCODE_DELETE, 0, 83, 1},
        {"Ctrl-Home", SDL_SCANCODE_HOME, KMOD_LCTRL, 119, 1},
        {"Ctrl-End", SDL_SCANCODE_END, KMOD_LCTRL, 117, 1},
        {"Ctrl-PgUp", SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 132, 1},
        {"Ctrl-PgDn", SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, 118, 1},
        {"Enter", SDL_SCANCODE_RETURN, 0, 13, 0},
        {"Ctrl-Enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, 10, 0},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, num, 13, 0},
        {"Esc", SDL_SCANCODE_ESCAPE, 0, 27, 0},
        {"Ctrl-Esc", SDL_SCANCODE_ESCAPE, KMOD_LCTRL, 27, 0},
        {"Backspace", SDL_SCANCODE_BACKSPACE, 0, 8, 0},
        {"Ctrl-Backspace", SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 127, 0},
        {"Tab", SDL_SCANCODE_TAB, 0, 9, 0},
        {"Shift-Tab", SDL_SCANCODE_TAB, KMOD_RSHIFT, 15, 1},
        {"Ctrl-C", SDL_SCANCODE_C, KMOD_LCTRL, 3, 1},
        {"Ctrl-Break", SDL_SCANCODE_PAUSE, KMOD_RCTRL, 3, 1},
        {"Ctrl-2", SDL_SCANCODE_2, KMOD_LCTRL, 3, 1},
        {"Ctrl-D", SDL_SCANCODE_D, KMOD_LCTRL, 4, 0},
        {"Ctrl-K", SDL_SCANCODE_K, KMOD_LCTRL | KMOD_LSHIFT, 11, 0},
        {"Ctrl-A", SDL_SCANCODE_A, KMOD_RCTRL, 1, 0},
        {"Ctrl-Z", SDL_SCANCODE_Z, KMOD_RCTRL, 26, 0},
        {"keypad Home without Num Lock", SDL_SCANCODE_KP_7, 0, 71, 1},
        {"keypad Ctrl-Left without Num Lock", SDL_SCANCODE_KP_4, KMOD_LCTRL, 115, 1},
        {"keypad Del without Num Lock", SDL_SCANCODE_KP_PERIOD, 0, 83, 1},
        {"AltGr-Left", SDL_SCANCODE_LEFT, KMOD_RALT, 75, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyEvent key;
        // This must be an ASSERT: after a refusal the fields of key say nothing worth comparing.
        ASSERT_TRUE(pc_key_of_scancode(c.scancode, c.modifiers, &key));
        EXPECT_EQ(key.code, c.code);
        EXPECT_EQ(key.extended, c.extended);
    }
}

TEST(WindowKeysTest, KeysThatAreNoPcKeyGiveNothing) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        int modifiers;
    };
    // The keypad's 7 is refused only because Num Lock is on; the table above has the same key
    // without it as Home.
    const Case cases[] = {
        {"a letter types text instead", SDL_SCANCODE_A, 0},
        {"keypad digit with Num Lock types text", SDL_SCANCODE_KP_7, KMOD_NUM},
        {"Alt-Enter is the window's", SDL_SCANCODE_RETURN, KMOD_LALT},
        {"F12 is the window's", SDL_SCANCODE_F12, 0},
        {"Ctrl-F1", SDL_SCANCODE_F1, KMOD_LCTRL},
        {"Alt-X", SDL_SCANCODE_X, KMOD_LALT},
        {"a bare Ctrl", SDL_SCANCODE_LCTRL, KMOD_LCTRL},
        {"Pause without Ctrl", SDL_SCANCODE_PAUSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyEvent key;
        EXPECT_FALSE(pc_key_of_scancode(c.scancode, c.modifiers, &key));
    }
}

TEST(WindowKeysTest, TypedTextIsCodePage437UnlessCtrlOrAltIsHeld) {
    struct Case {
        const char* name;
        const char* text;
        int modifiers;
        std::vector<uint16_t> codes;
    };
    // The bytes C3 A9 are one character and give the single code 130. A character that code page
    // 437 lacks is left out, with no substitute. The left Alt suppresses text but the right one
    // does not, because AltGr is how some layouts type characters such as @.
    const Case cases[] = {
        {"letters keep their shift", "aZ", KMOD_LSHIFT, {'a', 'Z'}},
        {"plus and digits", "+7", 0, {'+', '7'}},
        {"accented letters", "\xc3\xa9\xc3\x87", 0, {130, 128}},   // é Ç
        {"one half", "\xc2\xbd", KMOD_NUM, {171}},
        {"no code page 437 form", "\xe2\x82\xac", 0, {}},          // €
        {"with Ctrl", "d", KMOD_LCTRL, {}},
        {"with the left Alt", "x", KMOD_LALT, {}},
        {"AltGr types the layout's third level", "@", KMOD_RALT, {'@'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> codes;
        for (const KeyEvent& k : pc_keys_of_text(c.text, c.modifiers)) {
            EXPECT_EQ(k.extended, 0);
            codes.push_back(k.code);
        }
        // Comparing whole lists checks the order and the number of the keys as well as their
        // codes.
        EXPECT_EQ(codes, c.codes);
    }
}

}  // namespace
