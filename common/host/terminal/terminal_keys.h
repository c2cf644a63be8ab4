// Host keys to PC keys, for the terminal backend.
//
// Every key a terminal can send that has a PC counterpart is one row of terminal_keys():
// the PC key event it gives (named through the PC key table, pc_keys.h), and how the
// terminal sends it.  A row names the terminal's key in up to four ways:
//
//   curses code   a key ncurses decodes itself from the terminal description (KEY_LEFT)
//   capability    an extended key name of the terminal description (kLFT5); its key
//                 code differs from one description to the next, so it is looked up by
//                 name when the terminal opens, never by number
//   character     a character the keyboard sends for the key (3 for Ctrl-C)
//   sequences     what common terminals send for the key; they are defined with
//                 define_key where the description lacks them (a wrong TERM), and a
//                 sequence ncurses still passes on undecoded is recognised here too
//
// Keys without a row (Alt combinations, unknown escape sequences, mouse reports) mean
// nothing to the system and are dropped, never passed on as Esc and loose characters.
//
// Decoding is kept apart from the terminal so that the tests can drive it: the backend
// hands decode_key() the items read_input_item() made of what ncurses delivered (the
// first item, then whatever else was already waiting, without waiting for more), and
// decode_key() says which key that was and how many items it used.
#pragma once

#include "common/host/host.h"

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

struct TerminalKey {
    KeyEvent event;            // the PC key it gives: a key of the PC key table, or a character
    int curses_code;           // a key ncurses decodes from the terminal description, or 0
    const char* capability;    // an extended key name of the description, or nullptr
    int character;             // a character the keyboard sends for the key, or -1
    const char* sequences[4];  // what common terminals send for it (unused slots nullptr)
};

// The whole key table.
std::span<const TerminalKey> terminal_keys();

// The rows for one way of sending a key, or nullptr.
const TerminalKey* key_for_curses_code(int code);
const TerminalKey* key_for_character(int ch);
const TerminalKey* key_for_sequence(std::string_view sequence);

// One item of the terminal's input: a character, a key code ncurses decoded, or a stray
// byte that begins no character (value is the byte).
struct InputItem {
    bool is_key_code = false;
    int value = 0;
    bool stray = false;
};

// Reads one item from the current ncurses screen, waiting up to timeout_ms (-1 without
// limit).  ncurses gives bytes and key codes; the bytes of a UTF-8 character are put
// together here, so that a byte the character set cannot decode costs that byte and
// nothing after it:
//  - a byte that begins no character (a Latin-1 letter, a lone continuation byte), and a
//    character cut short (by a byte that cannot continue it, a key, or a pause of more
//    than continuation_wait_ms), are one stray item; what cut it short is read next;
//  - a sequence of the right length that is still no character (an overlong form, a
//    surrogate, past U+10FFFF) is stray as well.
// False when nothing came; *error is then errno, which the end of the input leaves 0.
bool read_input_item(int timeout_ms, int continuation_wait_ms, InputItem* item, int* error);

// What the terminal at hand sends: the character of its Backspace key, and the key
// codes ncurses gives for the rows (the standard ones, those found by name and those
// defined from sequences).
struct KeyMap {
    int erase_character = 127;  // kbs: DEL on most terminals, Ctrl-H on some
    std::unordered_map<int, const TerminalKey*> by_code;
    std::unordered_map<int, std::string> defined;  // codes given with define_key: their sequence
};

// The map of a terminal whose description gives only the standard keys.
KeyMap standard_key_map(int erase_character);

// The map of the terminal ncurses has open now: reads kbs, looks up every extended key
// name, and defines every sequence the description lacks (key codes from first_code
// up).  Needs a current ncurses screen; keypad mode must be on.
KeyMap bind_terminal_keys(int first_code = 0x3000);

enum class Decoded {
    key,      // *key holds a PC key event
    dropped,  // a key that means nothing here
    resize,   // the terminal changed size
};
struct DecodeResult {
    Decoded what = Decoded::dropped;
    int used = 0;  // items taken from the front
};

// Decodes the key at the front of items (which must not be empty).
//  - Esc alone is Esc; Esc then '[' or 'O' is an escape sequence, recognised by the
//    table or dropped whole; Esc then any other character or key is an Alt combination
//    and dropped; Esc Esc is Esc, and the second is decoded on its own.
//  - The character of the terminal's Backspace key is Backspace (8); the other of DEL
//    and Ctrl-H is Ctrl-Backspace (127), which is what terminals send for it.
//  - Other control characters are themselves, as the PC gives Ctrl-A to Ctrl-Z.
//  - Printable characters are their code page 437 codes; one the code page lacks is
//    dropped, and so is a stray byte.
DecodeResult decode_key(const KeyMap& map, std::span<const InputItem> items, KeyEvent* key);

// A sequence or character made readable: ESC as \E, controls as ^X.
std::string printable_sequence(std::string_view bytes);
