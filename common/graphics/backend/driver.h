// The graphics driver: the pixel-level rules of one adapter family.
//
// An installer (modes.h) puts one of the three in place; every drawing operation goes
// through it.  On the PC each family wrote its own video memory layout; here every mode
// is a surface of one byte a pixel, so what is left of a family is how a colour number
// becomes the value a pixel holds, and whether it has a fast rectangle fill:
//
//   family           pixel value                                  fast fill
//   Hercules         colour AND 1 (odd colours light)             no
//   CGA              modes 4 and 5: colour AND 3; otherwise 1     modes 4 and 5
//                    for any colour but 0
//   EGA/VGA planar   colour AND 15 (four bit planes)              no
//
// A saved rectangle's layout follows the mode, not the family (drawing.h), so a buffer
// sized by save_size always fits.
#pragma once

#include "common/host/host.h"

#include <cstdint>

struct GraphicsDriver {
    const char* name;
    uint16_t video_segment;  // paragraph of the family's video memory
    int16_t bytes_per_row;   // bytes a pixel row takes in that memory
    // The value colour gives a pixel in the mode.
    uint8_t (*pixel_value)(int colour, int mode);
    // Fills x0..x1 by y0..y1 (ordered, inside the surface) with a pixel value, or is
    // nullptr for a family whose rectangles are drawn row by row as lines.
    void (*fast_fill)(PixelSurface& surface, int x0, int y0, int x1, int y1, uint8_t value);
    // The modes the fast fill is for.
    bool (*fast_fill_mode)(int mode);
};

extern const GraphicsDriver hercules_driver;
extern const GraphicsDriver cga_driver;
extern const GraphicsDriver planar_driver;
