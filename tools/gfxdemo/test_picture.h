// The graphics test picture: lines, a fan, dashed lines, filled colour bars, a saved
// and restored rectangle and text in the first font, laid out in the text cells of a
// display class.  gfxdemo shows it in a window; the tests keep it as golden pictures.
#pragma once

#include <string>

// Draws the picture on the current mode's surface (after start_graphics).
void draw_test_picture(int board_code, int display_class);
// Shows a line of text on the picture's bottom row, clearing what was there.
void show_test_picture_line(int display_class, const std::string& text);
// UTF-8 text as the code page 437 bytes the graphics fonts draw.
std::string cp437_text(const std::string& utf8);
