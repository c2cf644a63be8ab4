// The graphics input line: a one-line editor drawn on a graphics screen, with the type
// letters and keystroke rules of the text-screen field editor (edit_state.h).  It edits
// the caller's buffer in place at a text cell (column c at x = 8c, row r on the
// baseline y = r H, one pixel up on row 25 and down on row 1), and gives back the key
// that ended the edit.  F1 pages through the caller's help messages.
#pragma once

#include <cstdint>

// Styles of show_graphic_field.
constexpr int field_normal = 0;   // plot_data on screen_bg
constexpr int field_editing = 1;  // plot_data on plot_selection on a colour display, else inverse
constexpr int field_label = 2;    // screen_fg on screen_bg

// Edits text (a buffer of length bytes, NUL included: length - 1 cells) and gives
// `extended` of the key that ended the edit, its code in *key.
int edit_graphic_field(int* key, int row, int column, int required, int length, char type, char* text,
                       const int16_t* help_list, int help_count);
void show_graphic_field(int column, int row, int style, int width, const char* templ, const char* text);
void graphic_cursor(int column, int row, int erase);
