#include "common/graphics/backend/driver.h"

#include <algorithm>

namespace {

uint8_t hercules_value(int colour, int /*mode*/) { return static_cast<uint8_t>(colour & 1); }

bool cga_four_colour(int mode) { return mode == 4 || mode == 5; }

uint8_t cga_value(int colour, int mode) {
    if (cga_four_colour(mode)) return static_cast<uint8_t>(colour & 3);
    return colour != 0 ? 1 : 0;
}

// The CGA's 320 x 200 modes fill whole bytes of four pixels at a time; the rectangle
// is the same as the one drawn row by row.
void cga_fast_fill(PixelSurface& surface, int x0, int y0, int x1, int y1, uint8_t value) {
    for (int y = y0; y <= y1; ++y) {
        auto row = surface.pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface.width;
        std::fill(row + x0, row + x1 + 1, value);
    }
}

uint8_t planar_value(int colour, int /*mode*/) { return static_cast<uint8_t>(colour & 15); }

bool never(int /*mode*/) { return false; }

}  // namespace

const GraphicsDriver hercules_driver = {"Hercules", 0xB000, 90, hercules_value, nullptr, never};
const GraphicsDriver cga_driver = {"CGA", 0xB800, 80, cga_value, cga_fast_fill, cga_four_colour};
const GraphicsDriver planar_driver = {"EGA/VGA planar", 0xA000, 80, planar_value, nullptr, never};
