// The program-wide state: one record for the whole run of a program, reached through
// program() as the host's video memory is through video().  It holds what the menu
// program's arguments gave, the system parameters loaded at start, the date format and
// the help file in use.  (Beside it the host keeps the hardware's state, the graphics
// layer its mode and fonts and the history file its block cache; the timing module keeps
// its workspace and constants, timing/series/workspace.h and timing/engine/indicator_constants.h.)
//
//   field             set by                                  read by
//   end_date ...      take_start_arguments (the market        the functions of timing and
//   colour_display    timing screen moves end_date as it      setup
//                     loads other periods)
//   parameters        load_system_parameters (setup's         the history file and its
//                     screens change and save them)           loaders, every screen's
//                                                             colours, the calendar's callers
//   date_format       "MDY/" from the start                   the date texts (calendar.h)
//   help_file_name,   show_help, the help-file switch         the help viewer
//   help_handle, ...
//
// The tools build their own parameters and pass them; they never write this record.
// Tests start from a fresh record with program() = ProgramState{}.
//
// Also here: the decimal conversion the programs use for arguments and parameter texts.
#pragma once

#include "common/files/system_parameters.h"

#include <cstdint>
#include <string>

struct ProgramState {
    // -- The menu program's arguments, as each program stores them -----------------
    int16_t end_date = 0;        // day number of the last day to show, print or accept
    int16_t text_mode = 0;       // the text video mode to return to
    int16_t board_code = 0;      // graphics board: 1 Hercules, 2 CGA, 3 EGA, 4 CGA-compatible, 5 VGA
    int16_t colour_display = 0;  // 1 colour display, 0 monochrome

    // -- "SYSPARMS.IDX" as loaded: texts, colour scheme, init mark, holiday table ---------
    SystemParameters parameters;

    // -- Date texts: M, D, Y in order, then the separator -----------------------------
    char date_format[5] = "MDY/";

    // -- The help file -----------------------------------------------------------------
    std::string help_file_name;        // the current help file ("" none)
    int help_handle = -1;              // -1 when no help file is open
    std::string help_file_put_aside;   // the one use_library_help put aside ("" none)

    friend bool operator==(const ProgramState&, const ProgramState&) = default;
};

ProgramState& program();

// Leading blanks, an optional sign, then digits up to the first non-digit; no digits
// give 0.  The value is taken as a 16-bit number, as the programs store it.
int decimal_value(const char* text);

// The menu program's seven arguments (start code "S", end date, a third, the function or
// job, text mode, board code, colour flag) into the program's state.  false, after
// printing the refusal line (and on standard error the line that points to the
// launcher), for any other start.
bool take_start_arguments(int argc, const char* const* argv);
