/*
 * Turns the emulated video state into an RGB picture and can store it as a PNG. screen_image takes
 * one of two paths. In graphics, a table of 256 colours is built once from the mode and its
 * registers, and each surface pixel is looked up in it. In text, each cell's attribute is resolved
 * to two colours, the font's bits choose between them, and the cursor is painted last, over the
 * finished cells. Both paths fill rows from the top, three bytes a pixel without padding, the
 * layout write_png passes on. The video state is only read.
 */
#include "common/host/screen_image.h"

#include "common/host/font_tables.h"

#include <algorithm>
#include <stb_image_write.h>

namespace {

// The sixteen colours of a display in 200-line mode, in intensity-red-green-blue order.
// Colour 6 is brown: the monitor halves its green.
constexpr uint32_t rgbi_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr uint32_t mono_normal = 0x22AA22;  // an unintensified lit cell of mode 7

// The index counts pixels, not bytes, and the buffer must already have its full size. 0xAA5500 is
// stored as AA, 55, 00.
void put_rgb(std::vector<uint8_t>& out, size_t pixel, uint32_t rgb) {
    out[pixel * 3] = static_cast<uint8_t>(rgb >> 16);
    out[pixel * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
    out[pixel * 3 + 2] = static_cast<uint8_t>(rgb);
}

// Monochrome EGA: bit 3 of the palette value is the video signal, bit 4 the intensity.
uint32_t mono_rgb(int value) {
    // So 0x08 gives light grey, 0x18 white, 0x10 alone dark grey, and 0 black.
    const bool video = (value & 0x08) != 0, intense = (value & 0x10) != 0;
    if (video) return intense ? 0xFFFFFF : 0xAAAAAA;
    return intense ? 0x555555 : 0x000000;
}

// The colour every pixel value of the mode stands for.
std::array<uint32_t, 256> pixel_colours(const VideoState& v) {
    // One entry for each possible byte, so surface_image can index with any pixel value unchecked.
    std::array<uint32_t, 256> colours{};
    // Tested before the mode number, which has no say while Hercules graphics are on.
    if (v.hercules_graphics) {
        for (int k = 0; k < 256; ++k) colours[static_cast<size_t>(k)] = (k & 1) ? mono_green : 0;
        return colours;
    }
    const auto palette = [&](int value) { return static_cast<int>(v.palette[static_cast<size_t>(value & 15)]); };
    // The CGA modes show the colour-select register: in mode 6 the foreground; in modes
    // 4 and 5 the background (bits 0-3), the palette (bit 5) and its intensity (bit 4).
    const int select = v.cga_colour_select;
    // The second half of rgbi_colours holds the bright forms of the first, so adding 8 brightens a
    // colour.
    const int bright = (select & 0x10) ? 8 : 0;
    const int four_colours[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};  // palette 0, 1, mode 5
    const int* choice = four_colours[v.mode == 5 ? 2 : (select & 0x20) ? 1 : 0];
    for (int k = 0; k < 256; ++k) {
        uint32_t c = 0;
        switch (v.mode) {
            // With select 0x30 in mode 4, pixel value 1 picks 3 from the second row, plus 8 is 11:
            // 0x55FFFF. The brightening leaves pixel value 0 alone, as its colour comes straight
            // from bits 0-3.
            case 4: case 5: c = (k & 3) == 0 ? rgbi_colours[select & 15] : rgbi_colours[choice[(k & 3) - 1] + bright]; break;
            case 6: c = (k & 1) ? rgbi_colours[select & 15] : 0; break;
            case 13: case 14: c = rgbi_rgb(palette(k)); break;
            case 15: c = mono_rgb(palette(k & 5)); break;  // only planes 0 and 2 are shown
            case 17: c = ega_rgb(palette(k & 1)); break;
            case 19:
                // The first 16 values go through the palette registers; a higher one is its own
                // grey level, so 200 gives 0xC8C8C8.
                if (k < 16) {
                    c = ega_rgb(palette(k));
                } else {
                    const uint32_t grey = static_cast<uint32_t>(k);
                    c = grey << 16 | grey << 8 | grey;
                }
                break;
            default: c = ega_rgb(palette(k)); break;
        }
        colours[static_cast<size_t>(k)] = c;
    }
    return colours;
}

// Foreground and background of a text attribute.
void text_colours(const VideoState& v, uint8_t attribute, bool blink_visible, uint32_t* fg, uint32_t* bg,
                  bool* underline) {
    *underline = false;
    const bool blinking = (attribute & 0x80) != 0;
    if (v.mode == 7) {
        const int fore = attribute & 0x07, back = (attribute >> 4) & 0x07;
        const bool intense = (attribute & 0x08) != 0;
        // This must come before the test for fore == 0 alone, or attribute 0x70 would be drawn
        // black on black.
        if (back == 7 && fore == 0) {  // reverse video
            *fg = 0;
            *bg = mono_normal;
        } else if (fore == 0) {        // nothing lit
            *fg = *bg = 0;
        } else {
            *fg = intense ? mono_green : mono_normal;
            *bg = 0;
            *underline = fore == 1 && back == 0;
        }
    } else {
        *fg = ega_rgb(v.palette[attribute & 0x0F]);
        *bg = ega_rgb(v.palette[(attribute >> 4) & 0x07]);
    }
    // In the dark half of the blink the character and its underline merge into the background,
    // which itself stays.
    if (blinking && !blink_visible) {
        *fg = *bg;
        *underline = false;
    }
}

}  // namespace

// Bits 0-2 add 0xAA to blue, green and red, bits 3-5 add 0x55 in the same order. 0x14 has bits 2
// and 4 set: red 0xAA, green 0x55, so 0xAA5500, brown.
uint32_t ega_rgb(int colour) {
    const auto level = [&](int strong_bit, int weak_bit) {
        return static_cast<uint32_t>(((colour >> strong_bit) & 1) * 0xAA + ((colour >> weak_bit) & 1) * 0x55);
    };
    return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

// Bit 4 of the palette value is moved down to bit 3 as the intensity, and the value's own bit 3 is
// dropped: 0x14 becomes index 12, 0xFF5555.
uint32_t rgbi_rgb(int colour) { return rgbi_colours[(colour & 7) | ((colour >> 1) & 8)]; }

ScreenImage surface_image(const VideoState& v) {
    ScreenImage image;
    const PixelSurface& s = v.surface;
    // The pixel count must match the dimensions exactly; otherwise the image goes back unfilled.
    if (s.width <= 0 || s.height <= 0 || s.pixels.size() != static_cast<size_t>(s.width) * static_cast<size_t>(s.height))
        return image;
    image.width = s.width;
    image.height = s.height;
    image.rgb.resize(s.pixels.size() * 3);
    const std::array<uint32_t, 256> colours = pixel_colours(v);
    for (size_t k = 0; k < s.pixels.size(); ++k) put_rgb(image.rgb, k, colours[s.pixels[k]]);
    return image;
}

ScreenImage text_page_image(const VideoState& v, bool blink_visible, bool cursor_visible) {
    constexpr int cell_w = 8, cell_h = 16;
    ScreenImage image;
    // A column count outside 1 to text_columns falls back to text_columns.
    const int cols = v.columns > 0 && v.columns <= text_columns ? v.columns : text_columns;
    image.width = cols * cell_w;
    image.height = text_rows * cell_h;
    image.rgb.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3, 0);
    const int page = v.active_page & 7;
    const CursorPosition cursor = v.cursor[static_cast<size_t>(page)];
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            // Two bytes a cell, character then attribute: with 80 columns, row 2, column 5 lies
            // 330 bytes into its page.
            const size_t at = static_cast<size_t>(page * text_page_bytes + (col + row * cols) * 2);
            // A cell beyond the end of the text memory keeps the black the image was filled with.
            if (at + 1 >= v.text_memory.size()) continue;
            const uint8_t ch = v.text_memory[at], attribute = v.text_memory[at + 1];
            uint32_t fg = 0, bg = 0;
            bool underline = false;
            text_colours(v, attribute, blink_visible, &fg, &bg, &underline);
            const uint8_t* glyph = &cp437_8x16[static_cast<size_t>(ch) * cell_h];
            for (int y = 0; y < cell_h; ++y) {
                // The underline replaces the glyph's second-lowest row across the whole cell
                // width.
                const uint8_t bits = (underline && y == cell_h - 2) ? uint8_t{0xFF} : glyph[y];
                const size_t line = static_cast<size_t>(row * cell_h + y) * static_cast<size_t>(image.width);
                for (int x = 0; x < cell_w; ++x)
                    put_rgb(image.rgb, line + static_cast<size_t>(col * cell_w + x), (bits & (0x80 >> x)) ? fg : bg);
            }
        }
    }
    // The cursor: its scan lines count in the 14-line cells of the monochrome display
    // in mode 7 and in the 8-line cells of the colour displays otherwise.
    if (cursor_visible && !v.cursor_hidden() && cursor.row >= 0 && cursor.row < text_rows && cursor.col >= 0 &&
        cursor.col < cols) {
        const int lines = v.mode == 7 ? 14 : 8;
        const int start = v.cursor_start & 0x1F, end = v.cursor_end & 0x1F;
        // A start below the end line, or past the cell's last line, draws no cursor.
        if (start <= end && start < lines) {
            const int top = start * cell_h / lines;
            const int bottom = std::min(cell_h, (std::min(end, lines - 1) + 1) * cell_h / lines);
            const size_t at = static_cast<size_t>(page * text_page_bytes + (cursor.col + cursor.row * cols) * 2);
            uint32_t fg = 0, bg = 0;
            bool underline = false;
            // Blink is passed as visible, so the cursor keeps the character's colour while the
            // character itself is blinked off.
            text_colours(v, v.text_memory[at + 1], true, &fg, &bg, &underline);
            // A cell with equal colours, such as attribute 0x00, would hide the cursor, so it gets
            // the mode's normal text colour.
            if (fg == bg) fg = v.mode == 7 ? mono_normal : 0xAAAAAA;
            for (int y = top; y < bottom; ++y) {
                const size_t line = static_cast<size_t>(cursor.row * cell_h + y) * static_cast<size_t>(image.width);
                for (int x = 0; x < cell_w; ++x) put_rgb(image.rgb, line + static_cast<size_t>(cursor.col * cell_w + x), fg);
            }
        }
    }
    return image;
}

// The blink and cursor arguments have no effect on a graphics screen.
ScreenImage screen_image(const VideoState& v, bool blink_visible, bool cursor_visible) {
    return shows_graphics(v) ? surface_image(v) : text_page_image(v, blink_visible, cursor_visible);
}

bool write_png(const std::string& path, const ScreenImage& image) {
    // Catches the unfilled image surface_image returns for an unusable surface; false also means
    // that the file could not be written.
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(), image.width * 3) != 0;
}
