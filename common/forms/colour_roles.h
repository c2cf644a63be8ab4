// The colour pairs of the text screens, taken by role from the colour scheme of the
// program's system parameters (program().parameters).
#pragma once

#include "common/program_settings.h"

struct ColourPair {
    int fg = 7;
    int bg = 0;
};

// The screen's own colours: cleared screens, labels, the message line between prompts.
inline ColourPair text_colours() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return {c.screen_fg, c.screen_bg};
}
// A field's value once its edit has ended.
inline ColourPair data_colours() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return {c.text_fg, c.text_bg};
}
// The field being edited and its prompt on the message line.
inline ColourPair input_colours() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return {c.text_bold_fg, c.text_bold_bg};
}
// Frames of the text screens, and the foreground of their titles.
inline ColourPair frame_colours() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return {c.text_border_fg, c.text_border_bg};
}
inline int title_colour() { return program().parameters.colour_scheme.text_title_fg; }
