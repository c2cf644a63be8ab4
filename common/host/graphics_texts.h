// The graphics texts on the picture: a list, kept beside the pixel surface, of every text
// drawn with the graphics text operation that the picture still shows, so that a
// headless snapshot of a graphics screen can be read as text.
//
// Each entry is the pen position the text was drawn from and its code page 437 bytes,
// in drawing order.  The list follows the picture by pen positions only:
//   - a text drawn at the pen position of a listed one replaces it;
//   - a filled rectangle drops the texts whose pen positions lie in it (edges included);
//   - a mode set or anything else that clears the surface empties the list;
//   - saving a rectangle keeps, for its buffer, the texts whose pen positions lie in it
//     (saving into the same buffer again replaces them), and restoring that buffer drops
//     the texts inside the restored rectangle, then puts the saved ones back, moved as
//     the rectangle moved.
// Only the most recent 64 save buffers are remembered.
#pragma once

#include "common/host/host.h"

#include <string>

void note_graphics_text(VideoState& v, int x, int y, const char* text);
void cover_graphics_texts(VideoState& v, int x0, int y0, int x1, int y1);
void clear_graphics_texts(VideoState& v);
void save_graphics_texts(VideoState& v, const uint8_t* buffer, int x0, int y0, int x1, int y1);
// The rectangle restored from buffer: width x height pixels with its top-left at (x, y).
void restore_graphics_texts(VideoState& v, const uint8_t* buffer, int x, int y, int width, int height);

// One line "X Y TEXT" for each listed text (TEXT as UTF-8), each ended by a newline.
std::string graphics_texts_utf8(const VideoState& v);
