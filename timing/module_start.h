// Start-up of the market-timing module.  The menu program starts it with seven
// arguments: start code ("S..."), end date (day number), an unused argument, function
// code (2 data maintenance, 3 chart printout, 5 market timing screen), text video mode,
// graphics board code, colour display flag.  --help and --version are answered on
// standard output (status 0, nothing else done); any other start is refused with the
// line of the menu's start and, on standard error, the line pointing to the launcher.
#pragma once

// Runs one start of the module; the exit status (0 in every case).
int module_main(int argc, const char* const* argv);
