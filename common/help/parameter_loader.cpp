#include "common/help/parameter_loader.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/tui/text_screen.h"

#include <string>

namespace {

// The help file name the switch put aside ("" when there was none).
std::string remembered_help_name;

}  // namespace

bool warn_if_holidays_outdated(int16_t today) {
    if (!holidays_outdated(today)) return false;
    clear_screen(colour_scheme.screen_fg, colour_scheme.screen_bg);
    show_help(1);
    return true;
}

void load_system_parameters() {
    const int16_t today = today_day_number();
    ParameterStrings strings;
    Block block{};
    if (read_parameter_block(block) <= 0) return;
    decode_parameter_block(block, strings, true);
    apply_parameters(strings);
    if (holidays_outdated(today)) {
        use_library_help();
        (void)warn_if_holidays_outdated(today);
        restore_module_help();
    }
    // The strings go out of scope here; the passwords live on only in the parameters.
}

void use_library_help() {
    remembered_help_name = help_file_name;
    if (!remembered_help_name.empty()) show_help(-1);
    help_file_name = "QORLIB.MSG";
    show_help(0);
}

void restore_module_help() {
    show_help(-1);
    if (!remembered_help_name.empty()) {
        help_file_name = remembered_help_name;
        show_help(0);
    }
}
