/*
 * Maps a colour number to the byte a pixel stores, one rule per adapter family, each reached
 * through the function pointer in its family's constant record.
 */
#include "common/graphics/backend/driver.h"

namespace {

uint8_t hercules_value(int colour, int /*mode*/) { return static_cast<uint8_t>(colour & 1); }

bool cga_four_colour(int mode) { return mode == 4 || mode == 5; }

uint8_t cga_value(int colour, int mode) {
    if (cga_four_colour(mode)) return static_cast<uint8_t>(colour & 3);
    // Colour 4 lights a pixel here, though modes 4 and 5 turn it into 0.
    return colour != 0 ? 1 : 0;
}

uint8_t planar_value(int colour, int /*mode*/) { return static_cast<uint8_t>(colour & 15); }

}  // namespace

const GraphicsDriver hercules_driver = {"Hercules", 0xB000, 90, hercules_value};
const GraphicsDriver cga_driver = {"CGA", 0xB800, 80, cga_value};
const GraphicsDriver planar_driver = {"EGA/VGA planar", 0xA000, 80, planar_value};
