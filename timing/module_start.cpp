/*
 * Runs one start of the market-timing module, from its command line to its exit status. Control
 * passes through checks that can each end the start early, then a set-up that fills the shared
 * program settings and loads the system parameters, and then one of three functions picked by a
 * code. The functions take no arguments, so what they need from the start reaches them through
 * that shared state, which must be filled first.
 */
#include "timing/module_start.h"

#include "common/command_line.h"
#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/help/parameter_loader.h"
#include "common/program_settings.h"
#include "timing/maintenance/data_maintenance.h"
#include "timing/printout/chart_printout.h"
#include "timing/screen/timing_screen.h"

#include <cstdio>
#include <string>

namespace {

constexpr ProgramHelp timing_help{"timing",
    "timing: the market-timing module of the QOR market timing advisor.  It runs\n"
    "one of three functions: the market timing screen (the chart, its indicators\n"
    "and the ratings), data maintenance (one day's figures) and the chart\n"
    "printout.\n"
    "\n"
    "The menu program starts it (start the system with launcher), with seven\n"
    "arguments:\n"
    "\n"
    "  timing S END_DATE 0 FUNCTION TEXT_MODE BOARD COLOUR\n"
    "\n"
    "  S          the start code: the first argument must begin with S\n"
    "  END_DATE   day number of the last day shown, printed or taken\n"
    "             (day 1 is 01/01/1980)\n"
    "  0          not used\n"
    "  FUNCTION   5 the market timing screen, 3 the chart printout,\n"
    "             2 data maintenance\n"
    "  TEXT_MODE  the text video mode to return to: 3 colour, 7 monochrome\n"
    "  BOARD      the graphics board: 1 Hercules, 2 CGA, 3 EGA, 5 VGA\n"
    "  COLOUR     1 a colour display, 0 a monochrome one\n"
    "\n"
    "It runs in an installation folder: SYSPARMS.IDX, ZADERE1.DAZ and QORLIB.MSG\n"
    "in the working directory, and the market history KEL.HST in the data folder\n"
    "that SYSPARMS.IDX names.\n"
    "\n"
    "  --help     this text\n"
    "  --version  the version\n"};

}  // namespace

int module_main(int argc, const char* const* argv) {
    if (answer_command_line(argc, argv, timing_help)) return 0;
    if (!take_start_arguments(argc, argv)) return 0;
    std::snprintf(program().date_format, sizeof program().date_format, "MDY/");
    // The module cannot tell the user anything without its messages: it says so before
    // it shows anything.
    if (!message_files_usable("timing", {"ZADERE1.DAZ", "QORLIB.MSG"})) return 2;
    // Set before the first show_help call, and only once the check above has found the file
    // usable.
    program().help_file_name = "ZADERE1.DAZ";
    show_help(0);
    load_system_parameters();

    // argv[0] is the program, so the function code is the fourth argument: "timing S 9000 0 3 3 5
    // 1" gives argv[4] = "3" and prints the chart. Reading it here relies on take_start_arguments
    // having accepted the line.
    switch (decimal_value(argv[4])) {
        case 2: data_maintenance(); break;
        case 3: chart_printout(); break;
        case 5: run_timing_screen(); break;
        // An unlisted code runs nothing, yet still passes through the closing call below and ends
        // with status 0.
        default: break;
    }

    // Pairs with show_help(0); the early returns come before that call and so skip this one.
    show_help(-1);
    return 0;
}
