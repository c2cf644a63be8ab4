/*
 * Turns a text page attribute byte into a terminal cell's pair number and video flags.
 * cell_style() packs both colours into a pair and pair_colours() unpacks them, so the two must
 * keep the same layout for each depth.
 */
#include "common/host/terminal/terminal_cells.h"

#include "common/host/cp437.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in ncurses
// numbers (black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7).
constexpr short curses_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

ColourDepth choose_colour_depth(const char* no_color, bool has_colours, int colours, int pairs) {
    if (no_color != nullptr && no_color[0] != '\0') return ColourDepth::none;
    if (!has_colours) return ColourDepth::none;
    // A terminal with 256 colours but only 64 pairs fails this test and gets eight, as pair
    // numbers here reach 127.
    if (colours >= 16 && pairs >= colour_pair_count(ColourDepth::sixteen)) return ColourDepth::sixteen;
    if (colours >= 8 && pairs >= colour_pair_count(ColourDepth::eight)) return ColourDepth::eight;
    return ColourDepth::none;
}

CellStyle cell_style(uint8_t attribute, ColourDepth depth) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    CellStyle s;
    s.blink = (attribute & 0x80) != 0;
    switch (depth) {
        case ColourDepth::sixteen:
            s.pair = static_cast<short>(bg * 16 + fg);
            break;
        case ColourDepth::eight:
            // 0x1E (background 1, foreground 14) gives pair 1 * 8 + 6 = 14, and bold carries the
            // bright bit the pair drops.
            s.pair = static_cast<short>(bg * 8 + (fg & 7));
            s.bold = (fg & 8) != 0;
            break;
        case ColourDepth::none:
            // All four foreground bits count: 0x11 is blank, but 0x19 is bold reverse text.
            s.blank = fg == bg;
            s.reverse = bg != 0;
            s.bold = fg > 8;
            s.dim = fg == 8;
            break;
    }
    return s;
}

int colour_pair_count(ColourDepth depth) {
    switch (depth) {
        case ColourDepth::sixteen: return 128;
        case ColourDepth::eight: return 64;
        case ColourDepth::none: break;
    }
    return 0;
}

short curses_colour(int pc_colour) {
    return static_cast<short>(curses_of_pc[pc_colour & 7] + ((pc_colour & 8) != 0 ? 8 : 0));
}

void pair_colours(int pair, ColourDepth depth, short* fg, short* bg) {
    // At sixteen, pair 30 is foreground 14 (ncurses 11) on background 1 (ncurses 4).
    const int per_background = depth == ColourDepth::sixteen ? 16 : 8;
    *fg = curses_colour(pair % per_background);
    *bg = curses_colour(pair / per_background);
}

wchar_t cell_glyph(uint8_t ch) { return static_cast<wchar_t>(cp437_to_unicode(ch)); }
