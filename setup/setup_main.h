// setup: the set-up program, with which the user creates and maintains the system
// parameter file "SYSPARMS.IDX".  The menu program starts it with seven arguments:
//
//   setup S END_DATE JOB0 JOB TEXT_MODE BOARD COLOUR
//
//   S          must begin with 'S', or the program only says how to start the system
//              (--help and --version are answered on standard output)
//   END_DATE   a day number, kept and not used
//   JOB0       beginning with '0': initialise the parameter file (JOB is then ignored)
//   JOB        '1' the system parameters, '2' the exchange holidays, '3' the screen
//              colours; anything else: no job
//   TEXT_MODE  the text video mode; only in mode 3 may the colours be edited
//   BOARD      graphics board: 1 Hercules, 2 CGA, 3 EGA, 5 VGA
//   COLOUR     1 a colour display; with board 3 or 5 the plot colours may be edited
//
// Every screen holds the file's write lock for its session (another program writing
// the file refuses the screen, which says who holds it and ends), reads the file at its
// start and writes it back once at its end: its own part laid into the file as it is
// then, so bytes it does not describe survive.  The file is never created except by the
// initialisation, and then readable by its owner only: it holds two passwords, which no
// screen shows.  A save that fails is reported on the message line with a beep and waits
// for a key.
#pragma once

#include "common/files/system_parameters.h"

// Start-up and dispatch; always 0.
int setup_main(int argc, const char* const* argv);

// The initialisation: keeps a sound file (warning when its holidays are out of date),
// otherwise writes a new one with the defaults of this display and drive (in place of a
// damaged one, replaced whole; never through a link) and shows the parameter screen on
// it.
void create_default_parameters();

// Loads the file, runs the holiday screen (which 1) or the colour screen (which 0) and
// saves the file.
void edit_file_section(int which);
