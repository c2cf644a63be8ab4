// The keystroke rules every typed value of the system goes through: which character a
// field of each type letter accepts, where it lands, and how the cursor moves and text
// is deleted.  They work over a plain edit state (a text buffer, a position, a text
// length, the insert flag, the type letter and a mask), so the text-screen field
// editor and the graphics-screen input line share them.
//
// Type letters:
//   'A'  any printable character; Ctrl-Left and Ctrl-Right move by words
//   'U'  as 'A', with a to z made upper case
//   'S'  any printable character; typing at the first position discards the old text
//   'B'  letters and digits, upper-cased; typing at the first position discards the text
//   'C'  upper-cased letters and characters of the field's choices only
//   'I'  digits
//   'N'  digits, and one '-' at the first position
//   'M'  digits, one '-' at the first position and one '.'
//   'T'  letters (upper-cased) and digits, with one '-' not at the first position after
//        which exactly one more character may follow (a ticker like BRK-B)
//   'D'  a date checked digit by digit; the separators of the mask go in by themselves
//   'P'  each position takes the type letter of the field's position types; the
//        punctuation characters of the mask are literals that go in by themselves
//   any other letter behaves as 'A' without the word moves.
//
// A position is a 0-based index into the text; the buffer holds length bytes, so at
// most length - 1 characters.  The cursor column of a screen is the field's column plus
// the position.
#pragma once

#include <string>

struct EditState {
    char* text = nullptr;     // the work buffer: length bytes, always NUL-terminated
    int length = 0;           // buffer size, the NUL included
    int position = 0;         // index of the character under the cursor
    int text_length = 0;      // characters before the NUL
    bool insert = false;      // insert mode; the editors start in overwrite mode
    char type = 'A';          // the field's type letter
    const char* mask = "";    // shown under an empty field; literals for 'P' and 'D'
};

// Punctuation of the ASCII set: the printable characters that are neither letters,
// digits nor the blank.
bool is_punctuation(int ch);
// Printable keys: codes 32 to 126.
bool is_printable(int ch);

// Results of check_key.
constexpr int key_accepted = 0;
constexpr int key_refused = 1;
constexpr int key_corrected = 2;  // accepted; the text was corrected and must be shown again

// Decides whether key may be typed at position of text for a field of the given type
// (for 'P' fields the type of that position).  It may turn key to upper case, and for
// dates it may correct the other digits of text so that the date stays possible
// (the text never grows).
int check_key(int position, int* key, char type, const char* choices, char* text);

// Places key at the position and moves on by one, in insert or overwrite mode.  0 when
// placed; -1 (and nothing changed) when the position is already past the field's last
// cell, where a full field has no room left.
int insert_char(EditState& s, int key);

// Cursor movements; a result of 0 tells the editor that the move leaves the field.
int move_left(EditState& s);
int move_right(EditState& s);
void back_left(EditState& s);  // Backspace's step left over the literals of a mask
int word_left(EditState& s);
int word_right(EditState& s);

// Deletions; in 'P' and 'D' fields the literals of the mask keep their places.
void delete_char(EditState& s, int at);
void delete_to_end(EditState& s, int at);
// Empties the text and puts the cursor on the first position (Ctrl-D).
void clear_text(EditState& s);

// The date mask of the program's date format: "MM/DD/YY" for "MDY/".  text must
// hold 9 bytes.
void date_mask(char* text);

