// The backends every program is linked with (terminal, window and headless), and the one
// table of the host settings that name them:
//
//   QOR_DISPLAY    terminal (also when unset), window, headless
//   QOR_GRAPHICS   window, sixel, none; unset leaves the choice to the host
//
// The window is the graphics window of the terminal as well.
#pragma once

#include "common/host/host.h"

// The table of those backends and settings (tests start from it to put in their own).
BackendTable standard_backends();
// Checks the host settings (host_check_settings), then installs standard_backends().
void install_backends();
