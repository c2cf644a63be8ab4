#include "timing/module_start.h"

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

int module_main(int argc, const char* const* argv) {
    if (!take_start_arguments(argc, argv)) return 0;
    std::snprintf(program().date_format, sizeof program().date_format, "MDY/");
    // The module cannot tell the user anything without its messages: it says so before
    // it shows anything.
    if (!message_files_usable("timing", {"ZADERE1.DAZ", "QORLIB.MSG"})) return 2;
    program().help_file_name = "ZADERE1.DAZ";
    show_help(0);
    load_system_parameters();

    switch (decimal_value(argv[4])) {
        case 2: data_maintenance(); break;
        case 3: chart_printout(); break;
        case 5: run_timing_screen(); break;
        default: break;
    }

    show_help(-1);
    return 0;
}
