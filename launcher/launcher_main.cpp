/*
 * Reads the launcher's arguments, settles display and installation, and hands over to the menu
 * program by replacing itself. One LauncherDisplay runs through the steps: host_pc_display fills
 * its hardware part, detect_display its facts, and prepare_screen may change the video mode in
 * them. The menu's arguments are therefore built last, from the facts as the screen was left. If
 * the display or the installation fails, the reason goes to standard error and the status is 2.
 */
#include "launcher/launcher_main.h"

#include "common/command_line.h"
#include "common/graphics/modes.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "launcher/installation.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr ProgramHelp launcher_help{"launcher",
    "launcher: starts the QOR market timing advisor.  It finds the display,\n"
    "prepares the screen and hands over to the menu program, from which every\n"
    "function starts: the market timing screen, the chart printout, data\n"
    "maintenance, the system parameters, the exchange holidays and the screen\n"
    "colours.\n"
    "\n"
    "  launcher [LOGO MODE]\n"
    "\n"
    "  LOGO MODE  a logo is shown in graphics mode MODE (LOGO in capitals): that\n"
    "             mode is set again and handed on\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "It starts in the working directory when that holds the message files\n"
    "ZADERE1.DAZ, KEL.MSG and QORLIB.MSG, else in the user's installation folder\n"
    "qor under $XDG_DATA_HOME (~/.local/share), which the first start makes.  The\n"
    "chart is drawn in a window where a desktop is reachable, or in a terminal\n"
    "that draws sixel images.\n"};

}  // namespace

int logo_mode_of(int argc, const char* const* argv) {
    // The count is tested first, so argv[1] and argv[2] are read only when both exist. LOGO
    // without a number gives -1.
    if (argc >= 3 && std::strcmp(argv[1], "LOGO") == 0) return decimal_value(argv[2]);
    return -1;
}

std::vector<std::string> menu_arguments(const LauncherDisplay& display, int logo_mode) {
    const DisplayFacts& f = display.facts;
    // menu_start_of reads these by position and wants at least seven. Without a logo, mode 3,
    // adapter 5 and colour 1 give: Cmenu F -1 3 5 1 1.
    return {std::string("C") + menu_program_name,
            "F",
            std::to_string(logo_mode),
            std::to_string(f.video_mode),
            std::to_string(f.adapter_kind),
            std::to_string(f.colour_display),
            std::to_string(menu_fixed_number)};
}

void prepare_screen(LauncherDisplay& display, int logo_mode) {
    DisplayFacts& f = display.facts;
    if (is_text_mode(f.video_mode)) {
        // The screen is in this mode already: video memory is taken as it is.
        VideoState& v = video();
        v.mode = f.video_mode;
        v.columns = static_cast<int16_t>(f.video_mode <= 1 ? 40 : text_columns);
        // The right edge comes from v.columns, so that must be set before: column 39 in modes 0
        // and 1.
        scroll_window(0, 7, 0, 0, 0, text_rows - 1, v.columns - 1, 0);
        set_cursor(0, 0);
        return;
    }
    // The mode is stored in the facts as well as set, because menu_arguments reads it there
    // afterwards.
    f.video_mode = static_cast<int16_t>(logo_mode >= 0 ? logo_mode : 2);
    (void)set_video_mode(f.video_mode, 0, 0);
}

int launcher_main(int argc, const char* const* argv, const std::string& program_dir, bool terminal_colours) {
    if (answer_command_line(argc, argv, launcher_help)) return 0;
    const int logo = logo_mode_of(argc, argv);
    std::string why;
    LauncherDisplay display;
    if (host_pc_display(logo, terminal_colours, &display.hardware, &why) < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    if (enter_installation(program_dir, &why) < 0) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    detect_display(display, logo);
    prepare_screen(display, logo);
    const std::vector<std::string> args = menu_arguments(display, logo);
    (void)host_replace_program(program_dir + "/" + menu_program_name, args);
    return 255;
}
