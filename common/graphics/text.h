// Graphics text: strings drawn from the text pen with the font of a slot (fonts.h).
//
// The pen is a pixel position; its y is the baseline row of the next glyph.  Glyphs are
// transparent: set bits paint the colour, clear bits leave the screen as it was, and a
// space only moves the pen.  A character the font cannot draw draws nothing and leaves
// the pen where it is.
//
// Directions move the pen per character; odd directions lay the string out as the even
// direction before them does but end at the pen, drawing from the last character and
// moving the pen back before each glyph (so direction 1 right-aligns a string at the
// pen):
//
//   0 x forward   2 y down   4 x forward, y up     6 x forward, y down
//   1 x back      3 y up     5 x back, y down      7 x back, y up
//
// The steps are the glyph's box: its width (plus the font's extra spacing) across and
// the line height down; a space is space_width wide.  Rotation 2, 4 or 6 turns every
// glyph a quarter, a half or three quarters of a turn anticlockwise (so 2 reads bottom
// to top); a quarter-turned glyph's box is the line height wide and the glyph width high.
//
// Direction 0 without rotation puts glyph row k at y - baseline + k.  Every other
// direction and rotation, and direction 0 in modes 17 and 19 and the modes above 20
// other than 40 and 80, put the glyph box's top row at y - baseline - 1, one pixel
// higher, as the PC library's pixel-by-pixel path did.
#pragma once

void move_pen(int x, int y);
void pen_position(int* x, int* y);

// 0; -1 direction outside 0 to 7; -2 rotation not 0, 2, 4 or 6; -3 slot outside 0 to
// 7; -4 slot empty.
int draw_string(int slot, const char* text, int direction, int colour, int rotation);
// move_pen(x, y), then the string in direction 0 without rotation: the form every
// screen uses.
int draw_text(int slot, const char* text, int colour, int x, int y);
// The same, downward (direction 2).
int draw_text_down(int slot, const char* text, int colour, int x, int y);
