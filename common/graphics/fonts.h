// Bitmap fonts in eight slots (0 to 7).
//
// Built-in fonts, by name in any case; code page 437, fixed width 8, first 0, space 8,
// no extra spacing, line height = glyph height:
//
//   name       glyphs    baseline  span  (characters first to first + span drawable)
//   "IBMROM"   8 x 8     6         128   the system ROM font
//   "EGA8X8"   8 x 8     6         255   the video BIOS fonts
//   "EGA8X14"  8 x 14    12        255
//   "VGA8X16"  8 x 16    14        255
//
// Any other name is a font file (a DOS path), read by the kind its extension names:
//
//   .GEN            a character generator image: 256 glyphs of 8 pixels by h rows, one
//                   byte a row, bit 7 leftmost; h = file size / 256, 1 to 32.  Read as
//                   first 0, span 255, baseline h - 2, space 8.
//   .FY, .FYI,      a font record, little-endian:
//   .SET, .ESI        OFFSET SIZE DESCRIPTION
//                     0      1    baseline: rows from the top row to the baseline row
//                     1      1    span
//                     2      1    first character code
//                     3      1    proportional: 1 each character has its own width
//                     4      1    width of a fixed-width glyph, pixels
//                     5      1    height, rows (1 to 64)
//                     6      2    bytes a glyph row (1 to 8)
//                     8      2    bytes a glyph (at least height x bytes a row)
//                     10     1    pen advance of the space character
//                     11     1    pixels added after every glyph
//                     12     1    line height
//                     13     n    proportional fonts: the width of each of the span + 1
//                                 characters from first on
//                     13+n        span + 1 glyphs of (bytes a glyph) bytes; in each row
//                                 byte bit 7 is the leftmost pixel
//                   Widths may not exceed 8 x bytes a row; the file may not be shorter
//                   than the record says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int font_slots = 8;

struct Font {
    uint8_t baseline = 0;
    uint8_t span = 0;
    uint8_t first = 0;
    uint8_t proportional = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    uint16_t row_bytes = 1;
    uint16_t glyph_bytes = 0;
    uint8_t space_width = 0;
    uint8_t extra_spacing = 0;
    uint8_t cell_height = 0;
    std::vector<uint8_t> widths;      // proportional fonts: from first on
    const uint8_t* glyphs = nullptr;  // glyph_bytes a character from first on
    size_t glyph_count = 0;           // glyphs the data holds
    std::vector<uint8_t> file_glyphs; // the glyph data of a font read from a file
};

// 0; -1 slot outside 0 to 7; -2 slot already holds a font; -3 the font file cannot be
// opened; -4 its extension is not a kind the library reads; -5 the file is not a font
// of its kind (too short, or sizes out of range).
int load_font(int slot, const char* name);
// 0; -1 slot outside 0 to 7; -2 slot empty.
int free_font(int slot);
// The font in a slot, or nullptr.
const Font* font_in_slot(int slot);
// The width of a character's glyph (its own width in a proportional font).
int glyph_width(const Font& font, int ch);
// Row k of a character's glyph as its row bytes, or nullptr for a character the font
// cannot draw.
const uint8_t* glyph_row(const Font& font, int ch, int row);
