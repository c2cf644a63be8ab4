// The colour selection screen (job '3' of setup): the thirty colour words of the
// colour scheme, chosen area by area from a light-bar menu, element by element on a
// sample of the area and colour by colour on a palette of 16 foregrounds by 8
// backgrounds; or reset as a whole to the colour or the black and white defaults.
// The words change in memory; the caller saves them.  There is no cancel.
#pragma once

#include <cstdint>

void edit_colours(int board, int colour);

// One step of the element selection of an area: Left and Right move the index
// (wrapping between 0 and last), Enter ends with it unchanged, Esc with -1.
void select_element(int* index, int last);
// One step of the palette selector over the pair (fg, bg): 1 after a move, 0 after
// Enter or Esc (both keep the colour reached).  A fixed background is not moved.
int pick_colour(uint16_t* fg, uint16_t* bg, bool fixed);
// Sets the attribute of every cell of the rectangle, leaving the characters; -1 for a
// rectangle off the screen.
int paint_rect(int top, int left, int bottom, int right, int fg, int bg);
void reset_colours();
void reset_black_white();
