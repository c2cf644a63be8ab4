// The field editor: every value typed on a text screen of the system goes through
// edit_field.
//
// A screen describes each input field by a field_def (position, width, type letter,
// limits, prompt, help message, links to its neighbours) in a table of its own, and
// gives each field its initial and result buffers with allocate_field_buffers.
// edit_field shows the field's prompt centred on the message line (row 24), lets the
// user edit the text with the keystroke rules of the type letter (edit_state.h), and
// returns the key that ended the edit so that the screen can move on:
//
//   F1                       the field's help message; the edit goes on
//   Home, End                first position, end of the text
//   Left, Right              one position; leaving the field's text ends the edit
//   Ctrl-Left, Ctrl-Right    a word left or right in 'A' and 'U' fields, else Home/End
//   Ins                      insert or overwrite (the edit starts in overwrite mode)
//   Del, Backspace           delete under or before the cursor
//   Ctrl-D, Ctrl-K           empty the field, delete to its end
//   Up, Down, PgUp, PgDn, Ctrl-Home, Ctrl-End, Ctrl-PgUp, Ctrl-PgDn,
//   Enter, Ctrl-Enter, Esc, '+', Ctrl-Backspace    end the edit
//   typing the last cell     ends the edit by itself
//
// Keys typed ahead are kept, and each one acts: a pasted run of dates fills a screen's
// fields in turn, three Downs move three fields.
//
// The links are for the owning screen; the editor never reads them.  A required field
// cannot be left empty with any key but Esc.  A field that shows its host path has the
// row above the message line as part of its prompt: "On this computer C:\QOR\DATA is
// /home/ann/.local/share/qor/QOR/DATA.", following each key; the row is blanked when the
// edit ends.
#pragma once

#include <cstdint>

struct field_def {
    int16_t row = 0;                  // screen row of the field's first cell
    int16_t column = 0;               // screen column of the field's first cell
    int16_t link_up = 0;              // the field reached with Up
    int16_t link_right = 0;           // ... with Right, Enter and the other ordinary ending keys
    int16_t link_down = 0;            // ... with Down
    int16_t link_left = 0;            // ... with Left
    uint16_t required = 0;            // non-zero: the field may not be left empty
    uint16_t length = 0;              // buffer size with the NUL: length - 1 cells and characters
    char type = 'A';                  // type letter (edit_state.h)
    uint16_t help_number = 0;         // message shown by F1
    char* result = nullptr;           // length bytes: the edited text
    char* initial = nullptr;          // length bytes: the text the edit starts from
    const char* mask = "";            // shown under an empty field; literals for 'P' and 'D'
    const char* position_types = "";  // 'P': the type letter of each position
    const char* choices = "";         // 'C': the characters that may be typed
    const char* maximum = "";         // 'I', 'N', 'M': largest value ("" no limit)
    const char* minimum = "";         // 'I', 'N', 'M': smallest value ("" no limit)
    const char* prompt = "";          // centred on row 24 while the field is edited
    double value = 0;                 // 'I', 'N', 'M': the value of the edited text
    uint16_t masked = 0;              // non-zero: the text is shown as one '*' a character
    // Non-zero: the text is a DOS path, and the row above the prompt says, as it is
    // typed, which folder it stands for on this computer.
    uint16_t shows_host_path = 0;
    // The date mask a 'D' field without a mask of its own gets at its first edit; it is
    // kept for the later edits (the field's own copy, so a copied table keeps working).
    char date_mask_text[9] = {};
};

// One row of a screen's table of fields: what a field is, which never changes while it
// is edited.  make_field turns it into the field_def that edit_field takes, without
// buffers yet and with every other member at its default.
struct FieldLayout {
    int16_t row = 0, column = 0;
    int16_t link_up = 0, link_right = 0, link_down = 0, link_left = 0;
    uint16_t required = 0;
    uint16_t length = 0;
    char type = 'A';
    uint16_t help_number = 0;
    const char* choices = "";
    const char* maximum = "";
    const char* minimum = "";
    const char* prompt = "";
    uint16_t masked = 0;
    uint16_t shows_host_path = 0;
};

field_def make_field(const FieldLayout& layout);

// Edits one field; stores the last key's code in key (with a typed letter as the field
// upper-cased it) and returns its extended flag.
int edit_field(field_def& field, int* key);

// The mask a field shows: its own, or for a 'D' field without one the date mask.
const char* field_mask(field_def& field);

// Gives each of count fields empty initial and result buffers of its length.  When
// memory runs out the program ends with "Unable to allocate memory to data field." on
// the message line and exit status 1.
void allocate_field_buffers(field_def* table, int count);
// Releases the buffers of count fields.
void free_field_buffers(field_def* table, int count);
