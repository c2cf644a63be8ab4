// Start-up of the market-timing module.  The menu program starts it with seven
// arguments: start code ("S..."), end date (day number), an unused argument, function
// code (2 data maintenance, 3 chart printout, 5 market timing screen), text video mode,
// graphics board code, colour display flag.
#pragma once

// Runs one start of the module; the exit status (0 in every case).
int module_main(int argc, const char* const* argv);
