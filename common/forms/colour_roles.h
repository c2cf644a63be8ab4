// The colour pairs of the text screens, taken by role from the process-wide colour
// scheme of the system parameters.
#pragma once

#include "common/files/system_parameters.h"

struct ColourPair {
    int fg = 7;
    int bg = 0;
};

// The screen's own colours: cleared screens, labels, the message line between prompts.
inline ColourPair text_colours() { return {colour_scheme.screen_fg, colour_scheme.screen_bg}; }
// A field's value once its edit has ended.
inline ColourPair data_colours() { return {colour_scheme.text_fg, colour_scheme.text_bg}; }
// The field being edited and its prompt on the message line.
inline ColourPair input_colours() { return {colour_scheme.text_bold_fg, colour_scheme.text_bold_bg}; }
// Frames of the text screens, and the foreground of their titles.
inline ColourPair frame_colours() { return {colour_scheme.text_border_fg, colour_scheme.text_border_bg}; }
inline int title_colour() { return colour_scheme.text_title_fg; }
