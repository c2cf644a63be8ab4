// Drawing primitives: pixels, lines, dashed lines, filled rectangles, and saving and
// restoring a rectangle of the screen.
//
// Coordinates are 16-bit pixel coordinates (larger values are taken as the PC took
// them, modulo 65536), origin top left, y downward, in the resolution of the current
// mode.  A colour becomes a pixel value through the installed driver's rule (Hercules
// odd colours light, CGA mode 6 any colour but 0, planar four bits).  Every write
// replaces the pixel; a pixel outside the surface is ignored, and nothing is drawn
// before a driver is installed.
//
// Saved rectangles.  A buffer of save_size bytes holds a 4-byte header (a little-endian
// word: bits 0-11 width, 12-23 height, 24-27 bits a pixel, 28-31 planes) and then, for
// each plane, the rows top to bottom, each packed from its left pixel, most significant
// bits first, to a whole number of bytes.  The layout follows the mode:
//
//   modes         bits  planes   plane k holds
//   4, 5          2     1        the pixel value
//   6, 20         1     1        the pixel value
//   13 to 16      1     4        bit k of the pixel value
//   25            8     1        the pixel value (the host's stand-in for the
//                                Professional Graphics Controller's image read)
//
// Other modes have no save format: save_size gives -1, save_box and restore_box do
// nothing.  A buffer saved in one format is not restored in another (after a mode
// change restore_box does nothing).
#pragma once

#include "common/host/host.h"

#include <cstdint>

void put_pixel(int x, int y, int colour);
// put_pixel for the layers that draw many single pixels: the display hears of it when
// they call drawing_done().
void plot_pixel(int x, int y, int colour);
void drawing_done();

// Where drawing in a colour goes: the current mode's surface and the installed driver's
// value of the colour, found once for a layer that draws many pixels of one colour
// (graphics text draws its glyphs straight into the surface this way).  No surface
// before a driver is installed or when the surface is not whole.
struct DrawTarget {
    PixelSurface* surface = nullptr;
    uint8_t value = 0;
};
DrawTarget draw_target(int colour);
// One pixel, as plot_pixel sets it: a pixel outside the surface is ignored.
inline void plot_at(const DrawTarget& t, int x, int y) {
    PixelSurface& s = *t.surface;
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] = t.value;
}
// The line from (x0, y0) to (x1, y1), both ends included, stepped as the PC library
// stepped it (so every chart is pixel for pixel the same).
void draw_line(int x0, int y0, int x1, int y1, int colour);
// Three pixels on, one off, from (x0, y0); gives the number of steps after the first
// point.
int dashed_line(int x0, int y0, int x1, int y1, int colour);
// x0..x1 by y0..y1, corners included; nothing when y0 > y1.  Gives 0.
int fill_box(int x0, int y0, int x1, int y1, int colour);
// fill_box(x, y - height, x + width, y): (width + 1) x (height + 1) pixels with (x, y)
// the bottom-left corner.  Gives 0.
int fill_size(int x, int y, int width, int height, int colour);

// Bytes a saved rectangle of a mode needs, or -1 for a mode without a save format.
int32_t save_size(int mode, int x0, int y0, int x1, int y1);
void save_box(int x0, int y0, int x1, int y1, uint8_t* buffer);
// Puts a saved rectangle back with its top-left corner at (x, y).  Operation 1 copies
// the pixels back as they were; it is the only operation there is, and any other value
// is taken as 1.
void restore_box(int x, int y, const uint8_t* buffer, int operation);
