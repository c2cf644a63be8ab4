// Settings every program keeps from its start-up arguments, and the decimal conversion
// the programs use for arguments and parameter texts.
#pragma once

#include <cstdint>

// The menu program's arguments, as each program stores them.
extern int16_t end_date;        // day number of the last day to show, print or accept
extern int16_t text_mode;       // the text video mode to return to
extern int16_t board_code;      // graphics board: 1 Hercules, 2 CGA, 3 EGA, 4 CGA-compatible, 5 VGA
extern int16_t colour_display;  // 1 colour display, 0 monochrome

// Leading blanks, an optional sign, then digits up to the first non-digit; no digits
// give 0.  The value is taken as a 16-bit number, as the programs store it.
int decimal_value(const char* text);

// The menu program's seven arguments (start code "S", end date, a third, the function or
// job, text mode, board code, colour flag) into the settings above.  false, after
// printing the refusal line, for any other start.
bool take_start_arguments(int argc, const char* const* argv);
