// The colour pairs of the text screens, taken by role from the colour scheme of the
// program's system parameters (program().parameters).
#pragma once

#include "common/program_settings.h"

struct ColourPair {
    int fg = 7;
    int bg = 0;
};

// A pair of words of the program's colour scheme.
inline ColourPair scheme_pair(uint16_t ColourScheme::*fg, uint16_t ColourScheme::*bg) {
    const ColourScheme& c = program().parameters.colour_scheme;
    return {c.*fg, c.*bg};
}

// The screen's own colours: cleared screens, labels, the message line between prompts.
inline ColourPair text_colours() { return scheme_pair(&ColourScheme::screen_fg, &ColourScheme::screen_bg); }
// A field's value once its edit has ended.
inline ColourPair data_colours() { return scheme_pair(&ColourScheme::text_fg, &ColourScheme::text_bg); }
// The field being edited and its prompt on the message line.
inline ColourPair input_colours() { return scheme_pair(&ColourScheme::text_bold_fg, &ColourScheme::text_bold_bg); }
// Frames of the text screens, and the foreground of their titles.
inline ColourPair frame_colours() { return scheme_pair(&ColourScheme::text_border_fg, &ColourScheme::text_border_bg); }
inline int title_colour() { return program().parameters.colour_scheme.text_title_fg; }
