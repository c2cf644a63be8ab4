/*
 * Decodes the stored parameters into the shared program state and checks their holiday table. An
 * outdated table brings up a warning from the library help file. For that, the current help file
 * is swapped out first and reopened afterwards.
 */
#include "common/help/parameter_loader.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"

#include <string>

bool warn_if_holidays_outdated(int16_t today) {
    const SystemParameters& p = program().parameters;
    if (!holidays_outdated(p.holidays, today)) return false;
    clear_screen(p.colour_scheme.screen_fg, p.colour_scheme.screen_bg);
    show_help(1);
    return true;
}

void load_system_parameters() {
    const int16_t today = today_day_number();
    Block block{};
    if (read_parameter_block(block) <= 0) return;
    program().parameters = decode_parameters(block);
    if (holidays_outdated(program().parameters.holidays, today)) {
        use_library_help();
        (void)warn_if_holidays_outdated(today);
        restore_module_help();
    }
}

// There is one slot for the name put aside, so calls do not nest: a second one before
// restore_module_help would overwrite it with the library's name.
void use_library_help() {
    ProgramState& state = program();
    state.help_file_put_aside = state.help_file_name;
    if (!state.help_file_put_aside.empty()) show_help(-1);
    state.help_file_name = "QORLIB.MSG";
    show_help(0);
}

void restore_module_help() {
    ProgramState& state = program();
    show_help(-1);
    if (!state.help_file_put_aside.empty()) {
        state.help_file_name = state.help_file_put_aside;
        show_help(0);
    }
}
