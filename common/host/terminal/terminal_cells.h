// Text page cells as terminal cells: code page 437 characters as their Unicode forms,
// attribute bytes as colour pairs and video attributes.
//
// An attribute byte is blink (bit 7), background (bits 6-4) and foreground (bits 3-0).
// How much of it a terminal can show is its colour depth:
//
//   sixteen   16 foregrounds on 8 backgrounds: pair = bg * 16 + fg (0 to 127)
//   eight     8 colours: pair = bg * 8 + (fg & 7), the bright foregrounds in bold
//   none      no colour (NO_COLOR set, or a terminal without colours): a coloured
//             background is reverse video, so that fields and bars stay visible; a
//             bright foreground is bold, dark grey is dim; text in its own
//             background colour is blank
//
// Blinking is blink in every depth.  Pair 0 is black on black in both colour depths
// (the backend makes it so with assume_default_colors), so that every one of the
// combinations has a pair even where the terminal has only 64.
#pragma once

#include <cstdint>

enum class ColourDepth { none, eight, sixteen };

// The depth to use: NO_COLOR (set and not empty, as its convention has it) turns colour
// off; otherwise the terminal's colours and pairs decide.
ColourDepth choose_colour_depth(const char* no_color, bool has_colours, int colours, int pairs);

struct CellStyle {
    short pair = 0;
    bool bold = false;
    bool dim = false;
    bool blink = false;
    bool reverse = false;
    bool blank = false;  // show a blank instead of the character
};

CellStyle cell_style(uint8_t attribute, ColourDepth depth);

// Colour pairs a depth uses (pairs 0 to count - 1), and the ncurses colours of one.
int colour_pair_count(ColourDepth depth);
void pair_colours(int pair, ColourDepth depth, short* fg, short* bg);

// The ncurses colour number of a PC colour 0 to 15 (PC order blue, green, cyan, red;
// ncurses order red, green, yellow, blue); bright colours are 8 to 15.
short curses_colour(int pc_colour);

// The Unicode form of a code page 437 character, as the terminal shows it.
wchar_t cell_glyph(uint8_t ch);
