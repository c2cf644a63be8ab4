// The window's keys as PC key events.
//
// Keys that type no character come from the scan code and the modifiers, through one
// table (window_keys.cpp); so do Ctrl with a letter (Ctrl-D 4, Ctrl-K 11, ...) and the
// break keys (Ctrl-C, Ctrl-Break and Ctrl-2 give 3 extended).  Printable characters come
// from the text the desktop's keyboard layout types, with their shift state, as their
// code page 437 bytes; text typed while Ctrl or the left Alt is held is not a character
// (AltGr, the right Alt, types the third level of a layout and is kept).  The keypad's
// keys are cursor keys while Num Lock is off; with Num Lock on they type digits.
#pragma once

#include "common/host/host.h"

#include <SDL.h>

#include <string>
#include <vector>

// The PC key of a scan code with these modifiers, or false when it is not a key the PC
// keyboard gives (or a key the window keeps for itself: Alt-Enter, F12).
bool pc_key_of_scancode(SDL_Scancode scancode, int modifiers, KeyEvent* key);
// The PC keys of typed text (none while Ctrl or the left Alt is held, none for a
// character code page 437 does not have).
std::vector<KeyEvent> pc_keys_of_text(const std::string& utf8, int modifiers);
