/*
 * Draws pixels, lines and boxes, and packs rectangles of the screen into buffers and back. A
 * drawing call gets the surface and its colour's pixel value from draw_target, draws nothing when
 * there is no surface, clips to the surface and reports through host_screen_written; plot_pixel
 * leaves that report to drawing_done. save_box and restore_box bypass the driver: they move raw
 * pixel values in a layout chosen by current_mode, so a buffer must be restored under a mode of
 * the same format.
 */
#include "common/graphics/drawing.h"

#include "common/graphics/modes.h"
#include "common/host/graphics_texts.h"
#include "common/host/host.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using Target = DrawTarget;
Target target(int colour) { return draw_target(colour); }
bool drawable(const Target& t) { return t.surface != nullptr; }

// Wraps a coordinate to signed 16 bits: 65535 becomes -1 and 40000 becomes -25536.
int c16(int v) { return static_cast<int16_t>(v); }

void plot(const Target& t, int x, int y) { plot_at(t, x, y); }

// A horizontal run x0..x1 (x0 <= x1) at y, clipped to the surface.
void run(const Target& t, int x0, int x1, int y) {
    PixelSurface& s = *t.surface;
    if (y < 0 || y >= s.height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, s.width - 1);
    // A run wholly off one side ends up reversed, as 730..740 on a 720-wide surface becomes
    // 730..719; std::fill must not get such a range.
    if (x0 > x1) return;
    auto row = s.pixels.begin() + static_cast<std::ptrdiff_t>(y) * s.width;
    std::fill(row + x0, row + x1 + 1, t.value);
}

void line(const Target& t, int x0, int y0, int x1, int y1) {
    // Swapping the ends makes x rise in every case, so a line has the same pixels whichever end is
    // given first.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int dx = x1 - x0, dy = std::abs(y1 - y0), sy = y1 >= y0 ? 1 : -1;
    if (dy == 0) {
        run(t, x0, x1, y0);
    } else if (dx == 0) {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) plot(t, x0, y);
    } else if (dx == dy) {
        for (int k = 0; k <= dx; ++k) plot(t, x0 + k, y0 + k * sy);
    } else if (dx > dy) {
        // The error is compared with half of dx, truncated: (0,0)-(4,2) steps y after
        // the second and the fourth point.
        int e = 0, y = y0;
        for (int x = x0; x <= x1; ++x) {
            plot(t, x, y);
            e += dy;
            if (e > dx / 2) {
                e -= dx;
                y += sy;
            }
        }
    } else {
        // The same error rule with y leading: (0,0)-(2,4) steps x after the second and the fourth
        // point.
        int e = 0, x = x0, y = y0;
        for (int k = 0; k <= dy; ++k) {
            plot(t, x, y);
            y += sy;
            e += dx;
            if (e > dy / 2) {
                e -= dy;
                x += 1;
            }
        }
    }
}

// The save format of a mode (see the header).
struct SaveFormat {
    int bits = 0, planes = 0;
    bool exists() const { return bits > 0; }
};

SaveFormat save_format(int mode) {
    switch (mode) {
        case 4: case 5: return {2, 1};
        case 6: case 20: return {1, 1};
        case 13: case 14: case 15: case 16: return {1, 4};
        case 25: return {8, 1};
        default: return {};
    }
}

constexpr int max_saved_side = 4095;  // what the header's 12-bit fields hold

// Rounds up to whole bytes: 10 pixels of 2 bits are 20 bits, so 3 bytes.
size_t packed_row_bytes(const SaveFormat& f, int width) {
    return (static_cast<size_t>(f.bits) * static_cast<size_t>(width) + 7) / 8;
}

// Width and height must not exceed max_saved_side, or they would spill into the next field. In
// mode 4 a 10 x 5 rectangle gives 0x1200500A.
uint32_t header_word(const SaveFormat& f, int width, int height) {
    return static_cast<uint32_t>(width) | static_cast<uint32_t>(height) << 12 | static_cast<uint32_t>(f.bits) << 24 |
           static_cast<uint32_t>(f.planes) << 28;
}

}  // namespace

DrawTarget draw_target(int colour) {
    DrawTarget t;
    const GraphicsState& g = graphics();
    PixelSurface& s = video().surface;
    // The size test is what lets plot_at and the row fills index pixels from width and height
    // alone; on failure the surface stays null, which callers must check before plotting.
    if (g.driver == nullptr || s.width <= 0 || s.height <= 0 ||
        s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height))
        return t;
    t.surface = &s;
    t.value = g.driver->pixel_value(static_cast<int16_t>(colour), current_mode());
    return t;
}

void put_pixel(int x, int y, int colour) {
    const Target t = target(colour);
    if (!drawable(t)) return;
    plot(t, c16(x), c16(y));
    host_screen_written();
}

void plot_pixel(int x, int y, int colour) {
    const Target t = target(colour);
    if (drawable(t)) plot(t, c16(x), c16(y));
}

void drawing_done() { host_screen_written(); }

void draw_line(int x0, int y0, int x1, int y1, int colour) {
    const Target t = target(colour);
    if (!drawable(t)) return;
    line(t, c16(x0), c16(y0), c16(x1), c16(y1));
    host_screen_written();
}

int dashed_line(int x0, int y0, int x1, int y1, int colour) {
    x0 = c16(x0), y0 = c16(y0), x1 = c16(x1), y1 = c16(y1);
    const int adx = std::abs(x1 - x0), ady = std::abs(y1 - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool x_major = adx >= ady;
    const int major = x_major ? adx : ady, minor = x_major ? ady : adx;
    const Target t = target(colour);
    if (drawable(t)) {
        // The error starts at half the major length and a minor step is taken when it falls below
        // 0: (0,0)-(4,2) moves y at steps 2 and 4.
        int x = x0, y = y0, e = major / 2;
        plot(t, x, y);
        for (int k = 1; k <= major; ++k) {
            if (x_major) x += sx; else y += sy;
            e -= minor;
            if (e < 0) {
                e += major;
                if (x_major) y += sy; else x += sx;
            }
            // Steps 4, 8, 12 and so on are the gaps. The start point is plotted before the loop,
            // so the first dash has four pixels, and a line of 4 steps leaves its end point blank.
            if (k % 4 != 0) plot(t, x, y);
        }
        host_screen_written();
    }
    return major;
}

int fill_box(int x0, int y0, int x1, int y1, int colour) {
    x0 = c16(x0), y0 = c16(y0), x1 = c16(x1), y1 = c16(y1);
    const Target t = target(colour);
    // Reversed x ends are swapped below, but reversed y ends mean an empty box, which returns
    // before the graphics texts are touched.
    if (!drawable(t) || y0 > y1) return 0;
    if (x0 > x1) std::swap(x0, x1);
    cover_graphics_texts(video(), x0, y0, x1, y1);
    // Row by row as horizontal lines, clipped once: the rows straight into the surface.
    PixelSurface& s = *t.surface;
    const int cx0 = std::max(x0, 0), cx1 = std::min(x1, s.width - 1);
    const int cy0 = std::max(y0, 0), cy1 = std::min(y1, s.height - 1);
    if (cx0 <= cx1)
        for (int y = cy0; y <= cy1; ++y) {
            auto row = s.pixels.begin() + static_cast<std::ptrdiff_t>(y) * s.width;
            std::fill(row + cx0, row + cx1 + 1, t.value);
        }
    host_screen_written();
    return 0;
}

// A negative width reaches left of x, because fill_box orders the x ends: x 10 and width -3 fill
// 7..10. A negative height draws nothing.
int fill_size(int x, int y, int width, int height, int colour) {
    return fill_box(x, y - height, x + width, y, colour);
}

// The result can exceed what save_box writes, never fall below it: 10 x 5 in mode 13 gives 4 * (5
// * 17 / 8 + 4) = 58.5, cut to 58, while the header and four planes of 5 two-byte rows take 44.
int32_t save_size(int mode, int x0, int y0, int x1, int y1) {
    const SaveFormat f = save_format(mode);
    if (!f.exists()) return -1;
    const double w = std::max(0, c16(x1) - c16(x0) + 1), r = std::max(0, c16(y1) - c16(y0) + 1);
    // As the PC library computed it, the division not truncated.
    const double bytes = f.planes * (r * (f.bits * w + 7) / 8 + 4);
    // Wrapped corners can span 65536 pixels a side, which at 8 bits a pixel passes the int32_t
    // range; converting such a double would be undefined.
    if (bytes >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(bytes);
}

void save_box(int x0, int y0, int x1, int y1, uint8_t* buffer) {
    if (buffer == nullptr) return;
    const SaveFormat f = save_format(current_mode());
    if (!f.exists()) return;
    x0 = c16(x0), y0 = c16(y0), x1 = c16(x1), y1 = c16(y1);
    int width = x1 - x0 + 1, height = y1 - y0 + 1;
    // An empty rectangle, or one too large for the header fields, is stored as 0 x 0: the header
    // is still written, no pixel bytes follow, and restore_box then writes no pixels.
    if (width < 1 || height < 1 || width > max_saved_side || height > max_saved_side) width = height = 0;
    const uint32_t header = header_word(f, width, height);
    for (int k = 0; k < 4; ++k) buffer[k] = static_cast<uint8_t>(header >> (8 * k));
    save_graphics_texts(video(), buffer, x0, y0, x0 + width - 1, y0 + height - 1);
    const PixelSurface& s = video().surface;
    const bool has_surface = s.pixels.size() == static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
    const size_t row_bytes = packed_row_bytes(f, width);
    uint8_t* out = buffer + 4;
    const int mask = (1 << f.bits) - 1;
    for (int plane = 0; plane < f.planes; ++plane) {
        for (int row = 0; row < height; ++row) {
            // Pixels are ORed in below, so the row must start at 0; this also zeroes the padding
            // bits at its end.
            std::fill(out, out + row_bytes, uint8_t{0});
            const int y = y0 + row;
            for (int col = 0; col < width; ++col) {
                const int x = x0 + col;
                int value = 0;
                // Pixels off the surface are stored as 0 instead of being left out, so the row
                // layout does not depend on clipping.
                if (has_surface && x >= 0 && y >= 0 && x < s.width && y < s.height)
                    value = s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)];
                const int bits = f.planes > 1 ? (value >> plane) & 1 : value & mask;
                const size_t bit = static_cast<size_t>(col) * static_cast<size_t>(f.bits);
                // The leftmost pixel takes the highest bits. In mode 4, column 5 starts at bit 10:
                // byte 1, shifted left by 8 - 2 - 2 = 4.
                out[bit / 8] = static_cast<uint8_t>(out[bit / 8] | bits << (8 - f.bits - static_cast<int>(bit % 8)));
            }
            out += row_bytes;
        }
    }
}

void restore_box(int x, int y, const uint8_t* buffer, int /*operation: only the copy exists*/) {
    if (buffer == nullptr) return;
    const SaveFormat f = save_format(current_mode());
    if (!f.exists()) return;
    const uint32_t header = static_cast<uint32_t>(buffer[0]) | static_cast<uint32_t>(buffer[1]) << 8 |
                            static_cast<uint32_t>(buffer[2]) << 16 | static_cast<uint32_t>(buffer[3]) << 24;
    const int width = static_cast<int>(header & 0xFFF), height = static_cast<int>((header >> 12) & 0xFFF);
    // The word is rebuilt from the buffer's own width and height, so only the format fields can
    // differ. A buffer from mode 4 is refused in mode 6, while modes 13 to 16 share a format and
    // accept each other's.
    if (header != header_word(f, width, height)) return;  // saved in another mode
    PixelSurface& s = video().surface;
    if (s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height)) return;
    x = c16(x), y = c16(y);
    restore_graphics_texts(video(), buffer, x, y, width, height);
    const size_t row_bytes = packed_row_bytes(f, width);
    const uint8_t* in = buffer + 4;
    const int mask = (1 << f.bits) - 1;
    for (int plane = 0; plane < f.planes; ++plane) {
        for (int row = 0; row < height; ++row) {
            const int py = y + row;
            for (int col = 0; col < width; ++col) {
                const int px = x + col;
                // Clipped pixels are skipped without disturbing the rest: the read position comes
                // from col, and in advances a full row even when the row is off the surface.
                if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
                const size_t bit = static_cast<size_t>(col) * static_cast<size_t>(f.bits);
                const int bits = (in[bit / 8] >> (8 - f.bits - static_cast<int>(bit % 8))) & mask;
                uint8_t& pixel = s.pixels[static_cast<size_t>(py) * static_cast<size_t>(s.width) + static_cast<size_t>(px)];
                if (f.planes > 1) {
                    // Each pass replaces one bit and keeps the others, so the pixel is complete
                    // only after the last plane: 5 with a set bit from plane 1 becomes 7.
                    pixel = static_cast<uint8_t>((pixel & ~(1 << plane)) | bits << plane);
                } else {
                    pixel = static_cast<uint8_t>(bits);
                }
            }
            in += row_bytes;
        }
    }
    host_screen_written();
}
