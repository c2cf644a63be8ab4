// Loading the system parameters at program start, with the warning that the holiday
// table is out of date, and the switch to the library help file "QORLIB.MSG" that the
// warning and every set-up screen make.
//
// The file's codec and its plain reads and writes are in common/files/system_parameters.h;
// this step sits above it because its warning is a help message over a cleared screen.
#pragma once

#include <cstdint>

// Reads "SYSPARMS.IDX" into the program's parameters (program().parameters, decoded
// whole) and warns when the holiday table is out of date (message 1 of the library help
// file).  A missing or empty file loads nothing and says nothing.
void load_system_parameters();

// The warning itself: when the loaded table is out of date for today, the screen is
// cleared in the screen colours and message 1 of the help file that is open is shown.
// True when it warned.
bool warn_if_holidays_outdated(int16_t today);

// use_library_help puts the current help file aside (closing it; its name is kept in
// program().help_file_put_aside) and opens "QORLIB.MSG"; restore_module_help closes it
// and opens the one put aside again.
void use_library_help();
void restore_module_help();
