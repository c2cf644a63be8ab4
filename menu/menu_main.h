// menu: the menu program, which the launcher hands over to and which starts the
// system's functions.  It stands outside the system proper and is shipped so that the
// system can be used.  Its arguments are the launcher's hand-over:
//
//   Cmenu F LOGO_MODE VIDEO_MODE ADAPTER COLOUR FIXED
//
// It shows a light-bar menu of the functions and starts, from its own folder, and waits for
//
//   timing S END_DATE 0 FUNCTION TEXT_MODE BOARD COLOUR    5 screen, 3 printout, 2 data
//   setup  S END_DATE 1 JOB TEXT_MODE BOARD COLOUR         1 parameters, 2 holidays, 3 colours
//   setup  S END_DATE 0 0 TEXT_MODE BOARD COLOUR           the initialisation
//
// with END_DATE today's day number, TEXT_MODE the text mode handed over (or the
// adapter's text mode when a graphics mode was), BOARD the adapter (0 without a
// graphics board) and COLOUR the colour flag.
//
// When SYSPARMS.IDX is missing it shows a welcome (message 31 of QORLIB.MSG) and runs
// the initialisation first, with the display this host's graphics show
// (first_start_display).  The market timing screen needs a graphics display; without
// one the menu says why instead of starting it.  A terminal that answers that it draws
// sixel images is handed on as such to every program started after (ProgramHandOver),
// and the screen gets board 5 with colour there (sixel_display).
//
// A function that reads the market history, chosen while the data folder holds none,
// is answered with the offer to make an empty one (new_history.h), Y or N: data
// maintenance then starts on it.  "Chart printout as PDF" runs the printout with LPT1
// sent through "prnview - -o FILE" into qor-chart-MMDDYY.pdf in the user's documents
// folder (xdg-user-dir DOCUMENTS, else the home folder) and names the file.
#pragma once

#include "common/host/host.h"

#include <string>
#include <vector>

// The display facts the menu passes on.
struct MenuStart {
    int text_mode = 3;
    int board = 5;
    int colour = 1;
};

// The handed-over arguments as the menu passes them on: false when the start is not the
// launcher's hand-over.
bool menu_start_of(int argc, const char* const* argv, MenuStart* start);

// The argument lists of the programs the menu starts.
std::vector<std::string> timing_arguments(const std::string& path, int end_date, int function, const MenuStart& s);
std::vector<std::string> setup_arguments(const std::string& path, int end_date, int job, const MenuStart& s);

// The display the first start's initialisation records: a colour VGA in the colour text
// mode, whatever the launcher found, unless QOR_ADAPTER or QOR_COLOUR named a display
// (then the facts handed over).
MenuStart first_start_display(const MenuStart& handed);
// The display handed to the market timing screen when the terminal draws it as sixel
// images: board 5 with colour, the text mode as handed over; unless QOR_ADAPTER or
// QOR_COLOUR named a display.
MenuStart sixel_display(const MenuStart& handed);

// Where the market timing screen would show its chart: nowhere without a graphics board,
// else where the host shows the graphics modes (host_graphics_place, the open terminal
// asked whether it draws sixel images when no desktop is reachable).
GraphicsPlace timing_screen_graphics(const MenuStart& s);

// The program: 0 when the user leaves, 2 after a start that is not the hand-over.
int menu_main(int argc, const char* const* argv, const std::string& program_dir);
