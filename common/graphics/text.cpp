#include "common/graphics/text.h"

#include "common/graphics/drawing.h"
#include "common/graphics/fonts.h"
#include "common/graphics/modes.h"
#include "common/host/graphics_texts.h"
#include "common/host/host.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

struct Step {
    int x, y;  // -1, 0 or +1: the pen's movement per character
};
constexpr Step steps[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}, {-1, -1}};

// Modes whose glyphs the PC library drew pixel by pixel, one row higher.
bool pixel_path_mode(int mode) { return mode == 17 || mode == 19 || (mode > 20 && mode != 40 && mode != 80); }

int drawn_width(const Font& f, int ch) { return std::min(glyph_width(f, ch), static_cast<int>(f.row_bytes) * 8); }

// The eight pixels a byte of a glyph row sets, as a mask over eight surface bytes: bit 7,
// the leftmost pixel, is the first byte.
constexpr std::array<uint64_t, 256> pixel_masks = [] {
    std::array<uint64_t, 256> masks{};
    for (size_t bits = 0; bits < 256; ++bits) {
        std::array<uint8_t, 8> bytes{};
        for (size_t k = 0; k < 8; ++k) bytes[k] = (bits & (0x80u >> k)) != 0 ? 0xFF : 0;
        masks[bits] = std::bit_cast<uint64_t>(bytes);
    }
    return masks;
}();

// One glyph with its box's top-left corner at (left, top), turned by rotation, straight
// into the surface.
void draw_glyph(const DrawTarget& t, const Font& f, int ch, int left, int top, int rotation) {
    const uint8_t* rows = glyph_row(f, ch, 0);
    if (rows == nullptr) return;
    const int w = drawn_width(f, ch), h = f.height;
    if (rotation == 0) {
        // Upright, the common case: each byte of a glyph row sets its eight pixels of the
        // surface row at once where they all lie on it, and pixel by pixel (clipped) where
        // they do not.  A coordinate is taken as the 16-bit value a pixel's is.
        PixelSurface& s = *t.surface;
        const int x0 = static_cast<int16_t>(left);
        const uint64_t paint = 0x0101010101010101ull * t.value;
        for (int r = 0; r < h; ++r) {
            const int y = static_cast<int16_t>(top + r);
            if (y < 0 || y >= s.height) continue;
            const uint8_t* row = rows + static_cast<size_t>(r) * f.row_bytes;
            uint8_t* line = s.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width);
            for (int c0 = 0; c0 < w; c0 += 8) {
                const int bits_here = std::min(8, w - c0);
                const auto bits = static_cast<uint8_t>(row[c0 / 8] & (0xFF00 >> bits_here));
                if (bits == 0) continue;
                const int x = x0 + c0;
                if (x >= 0 && x + 8 <= s.width) {
                    const uint64_t mask = pixel_masks[bits];
                    uint64_t pixels;
                    std::memcpy(&pixels, line + x, sizeof pixels);
                    pixels = (pixels & ~mask) | (paint & mask);
                    std::memcpy(line + x, &pixels, sizeof pixels);
                    continue;
                }
                for (int k = 0; k < bits_here; ++k)
                    if ((bits & (0x80 >> k)) != 0 && x + k >= 0 && x + k < s.width) line[x + k] = t.value;
            }
        }
        return;
    }
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = rows + static_cast<size_t>(r) * f.row_bytes;
        for (int c = 0; c < w; ++c) {
            if ((row[c / 8] & (0x80 >> (c % 8))) == 0) continue;
            int x = c, y = r;
            switch (rotation) {
                case 2: x = r; y = w - 1 - c; break;          // a quarter turn anticlockwise
                case 4: x = w - 1 - c; y = h - 1 - r; break;  // a half turn
                case 6: x = h - 1 - r; y = c; break;          // three quarters
                default: break;
            }
            plot_at(t, left + x, top + y);
        }
    }
}

}  // namespace

void move_pen(int x, int y) {
    GraphicsState& g = graphics();
    g.pen_x = static_cast<int16_t>(x);
    g.pen_y = static_cast<int16_t>(y);
}

void pen_position(int* x, int* y) {
    const GraphicsState& g = graphics();
    if (x != nullptr) *x = g.pen_x;
    if (y != nullptr) *y = g.pen_y;
}

int draw_string(int slot, const char* text, int direction, int colour, int rotation) {
    if (direction < 0 || direction > 7) return -1;
    if (rotation != 0 && rotation != 2 && rotation != 4 && rotation != 6) return -2;
    if (slot < 0 || slot >= font_slots) return -3;
    const Font* font = font_in_slot(slot);
    if (font == nullptr) return -4;
    if (text == nullptr) return 0;
    const Font& f = *font;
    const bool turned = rotation == 2 || rotation == 6;
    const bool pixel_path = direction != 0 || rotation != 0 || pixel_path_mode(current_mode());
    const int line_height = std::max<int>(f.cell_height, f.height);
    const Step step = steps[direction];
    const bool backward = (direction & 1) != 0;
    const size_t length = std::strlen(text);
    // The picture's list of texts, so that a snapshot can be read as text.
    GraphicsState& pen = graphics();
    if (length > 0 && shows_graphics(video())) note_graphics_text(video(), pen.pen_x, pen.pen_y, text);
    // Where the glyphs go, found once for the string.
    const DrawTarget target = draw_target(colour);
    int x = pen.pen_x, y = pen.pen_y;
    for (size_t k = 0; k < length; ++k) {
        const int ch = static_cast<unsigned char>(text[backward ? length - 1 - k : k]);
        const bool space = ch == ' ';
        if (!space && glyph_row(f, ch, 0) == nullptr) continue;
        const int across = space ? f.space_width : glyph_width(f, ch) + f.extra_spacing;
        const int box_w = turned ? line_height : across;
        const int box_h = turned ? across : line_height;
        if (backward) {
            x += step.x * box_w;
            y += step.y * box_h;
        }
        if (!space) {
            const int top = pixel_path ? y - f.baseline - 1 : y - f.baseline;
            if (target.surface != nullptr) draw_glyph(target, f, ch, x, top, rotation);
        }
        if (!backward) {
            x += step.x * box_w;
            y += step.y * box_h;
        }
    }
    pen.pen_x = static_cast<int16_t>(x);
    pen.pen_y = static_cast<int16_t>(y);
    drawing_done();
    return 0;
}

int draw_text(int slot, const char* text, int colour, int x, int y) {
    move_pen(x, y);
    return draw_string(slot, text, 0, colour, 0);
}

int draw_text_down(int slot, const char* text, int colour, int x, int y) {
    move_pen(x, y);
    return draw_string(slot, text, 2, colour, 0);
}
