// The graphics driver: the pixel-level rules of one adapter family.
//
// An installer (modes.h) puts one of the three in place; every drawing operation goes
// through it.  On the PC each family wrote its own video memory layout; here every mode
// is a surface of one byte a pixel, so what is left of a family is how a colour number
// becomes the value a pixel holds.  Drawing finds that value once per operation and then
// writes the surface straight (drawing.h):
//
//   family           pixel value
//   Hercules         colour AND 1 (odd colours light)
//   CGA              modes 4 and 5: colour AND 3; otherwise 1 for any colour but 0
//   EGA/VGA planar   colour AND 15 (four bit planes)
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
};

extern const GraphicsDriver hercules_driver;
extern const GraphicsDriver cga_driver;
extern const GraphicsDriver planar_driver;
