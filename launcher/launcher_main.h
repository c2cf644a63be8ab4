// launcher: starts the system.  It finds the display (display_detection.h), prepares
// the screen and replaces itself with the menu program, handing over
//
//   Cmenu F LOGO_MODE VIDEO_MODE ADAPTER COLOUR 1
//
// (argument 0 "C" and the menu program's name; "F"; the logo mode, -1 without one; the
// video mode passed on; the adapter kind; the colour flag; the installation's fixed
// number).  Its own arguments: "LOGO" n when a logo is shown in graphics mode n.
//
// Before that it finds the installation to start in (installation.h).  When the menu
// program cannot be started it ends with status 255 and shows nothing.
#pragma once

#include "launcher/display_detection.h"

#include <string>
#include <vector>

constexpr const char* menu_program_name = "menu";
constexpr int menu_fixed_number = 1;

// The logo mode of the launcher's arguments: n after "LOGO" (upper case only), else -1.
int logo_mode_of(int argc, const char* const* argv);
// The menu program's argument list for the display facts found.
std::vector<std::string> menu_arguments(const LauncherDisplay& display, int logo_mode);
// Detects the display, prepares the screen and hands over to the menu program in
// program_dir; returns (255) only when the menu program cannot be started.  --help and
// --version are answered on standard output instead (status 0).
int launcher_main(int argc, const char* const* argv, const std::string& program_dir, bool terminal_colours);
// Prepares the screen for the facts found: clears a text mode to white on black, or
// sets the logo's mode (without a logo, mode 2, which display.facts then holds).
void prepare_screen(LauncherDisplay& display, int logo_mode);
