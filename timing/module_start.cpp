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
    // Only the menu program starts the module, always with seven arguments.
    if (argc < 8 || argv[1][0] != 'S') {
        std::printf("Please type DODI <CR> to Start QOR Brasquillion\n");
        return 0;
    }
    end_date = static_cast<int16_t>(decimal_value(argv[2]));
    text_mode = static_cast<int16_t>(decimal_value(argv[5]));
    board_code = static_cast<int16_t>(decimal_value(argv[6]));
    colour_display = static_cast<int16_t>(decimal_value(argv[7]));

    std::snprintf(date_format, sizeof date_format, "MDY/");
    // The module cannot tell the user anything without its messages: it says so before
    // it shows anything.
    for (const char* file : {"ZADERE1.DAZ", "QORLIB.MSG"}) {
        const std::string problem = message_file_problem(file);
        if (problem.empty()) continue;
        std::fprintf(stderr, "timing: the message file %s in this folder cannot be used: %s.\n", file, problem.c_str());
        return 2;
    }
    help_file_name = "ZADERE1.DAZ";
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
