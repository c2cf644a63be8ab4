#include "menu/menu_main.h"

#include "common/files/calendar.h"
#include "common/files/exchange_holidays.h"
#include "common/files/system_parameters.h"
#include "common/host/dos_files.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "common/program_settings.h"
#include "common/forms/light_bar_menu.h"
#include "common/tui/text_screen.h"

#include <cstdio>
#include <cstring>

namespace {

// The items, padded to one width so that the light bar is as wide as the box.
constexpr const char* item_texts[] = {
    " Market timing screen ", " Chart printout       ", " Data maintenance     ",
    " System parameters    ", " Exchange holidays    ", " Screen colors        ",
    " Leave                ",
};
constexpr int item_count = static_cast<int>(std::size(item_texts));

enum Item { timing_screen, chart_printout, data_maintenance, parameters, holidays, colours, leave };

struct Start {
    bool setup;  // setup, else timing
    int code;    // timing's function, setup's job
};
constexpr Start starts[] = {{false, 5}, {false, 3}, {false, 2}, {true, 1}, {true, 2}, {true, 3}};

constexpr const char* instructions = "Choose with the arrow keys and Enter, or type the first letters.  Esc leaves.";

// The colours every program draws with: those of SYSPARMS.IDX, or the display's defaults.
void load_colours(const MenuStart& s) {
    program().parameters.colour_scheme = s.colour == 1 ? colour_defaults : mono_defaults;
    Block block{};
    if (read_parameter_block(block) <= 0) return;
    program().parameters = decode_parameters(block);
}

void draw_menu_screen(Menu& menu) {
    const ColourScheme& c = program().parameters.colour_scheme;
    clear_screen(c.screen_fg, c.screen_bg);
    set_cursor(2, 0);
    put_text_centred("QOR Market Timing", c.screen_fg, c.screen_bg);
    set_cursor(message_row, 0);
    put_text_centred(instructions, c.screen_fg, c.screen_bg);
    set_cursor_shape(1, 0, 0);
    MenuRect rect;
    run_menu(0, menu, &rect);
}

// A message on the message line, with a beep, until a key is pressed.
void tell(const char* text) { notice_and_wait(text, program().parameters.colour_scheme.text_bold_fg, program().parameters.colour_scheme.text_bold_bg); }

int run(const std::vector<std::string>& args, const ProgramHandOver& hand_over) {
    const int status = host_run_program(args, hand_over);
    if (status < 0) {
        const std::string name = args[0].substr(args[0].rfind('/') + 1);
        const std::string text = "The program " + name + " cannot be started.  Press a key.";
        tell(text.c_str());
    }
    return status;
}

}  // namespace

bool menu_start_of(int argc, const char* const* argv, MenuStart* start) {
    if (argc < 7 || std::strcmp(argv[1], "F") != 0) return false;
    const int video_mode = decimal_value(argv[3]);
    const int adapter = decimal_value(argv[4]);
    const int colour = decimal_value(argv[5]) == 1 ? 1 : 0;
    MenuStart s;
    s.colour = colour;
    s.board = adapter >= 1 ? adapter : 0;
    // A graphics mode handed over (a logo) gives the adapter's text mode back.
    if (is_text_mode(video_mode)) s.text_mode = video_mode;
    else s.text_mode = (adapter <= 1 || colour == 0) ? 7 : 3;
    *start = s;
    return true;
}

std::vector<std::string> timing_arguments(const std::string& path, int end, int function, const MenuStart& s) {
    return {path, "S", std::to_string(end), "0", std::to_string(function),
            std::to_string(s.text_mode), std::to_string(s.board), std::to_string(s.colour)};
}

std::vector<std::string> setup_arguments(const std::string& path, int end, int job, const MenuStart& s) {
    // Argument 3 beginning with 0 asks for the initialisation, whatever argument 4 says.
    return {path, "S", std::to_string(end), job == 0 ? "0" : "1", std::to_string(job),
            std::to_string(s.text_mode), std::to_string(s.board), std::to_string(s.colour)};
}

GraphicsPlace timing_screen_graphics(const MenuStart& s) {
    if (s.board < 1) return GraphicsPlace::nowhere;
    // Without a desktop the terminal is asked (it was asked when the menu opened it).
    return host_graphics_place({.heed_choice = true, .ask_terminal = true});
}

int menu_main(int argc, const char* const* argv, const std::string& program_dir) {
    MenuStart s;
    if (!menu_start_of(argc, argv, &s)) {
        std::printf("The menu is started by the launcher: run launcher.\n");
        return 2;
    }
    const std::string timing = program_dir + "/timing", setup = program_dir + "/setup";
    if (video().mode != s.text_mode) bios_set_mode(s.text_mode);
    load_colours(s);
    if (dos_file_exists("SYSPARMS.IDX") != 1) {
        // No screen of the system may start black on black.
        const int16_t today = today_day_number();
        clear_screen(program().parameters.colour_scheme.screen_fg, program().parameters.colour_scheme.screen_bg);
        (void)run(setup_arguments(setup, today, 0, s), {});
        // The initialisation writes the holidays of 1990; a new installation starts with
        // this year's, so that no program warns about them on its first day.
        (void)store_current_holidays("SYSPARMS.IDX", today);
        load_colours(s);
    }
    Menu menu;
    menu.row = 8;
    menu.column = 28;
    menu.vertical = 1;
    menu.box_style = 3;
    menu.vertical_margin = 0;
    menu.horizontal_margin = 0;
    menu.lines = 1;
    menu.count = item_count;
    menu.current = 0;
    menu.title = " Main Menu ";
    menu.items = item_texts;
    // Once the terminal has answered that it draws sixel images, every program started
    // after is handed them, and the terminal is not asked again.
    ProgramHandOver hand_over;
    for (;;) {
        draw_menu_screen(menu);
        MenuRect rect;
        run_menu(2, menu, &rect);
        const int choice = menu.current;
        if (choice < 0 || choice == leave) return 0;
        const int16_t today = today_day_number();
        const Start& st = starts[choice];
        GraphicsPlace graphics = GraphicsPlace::nowhere;
        if (choice == timing_screen) {
            graphics = hand_over.graphics == GraphicsPlace::sixel ? GraphicsPlace::sixel : timing_screen_graphics(s);
            if (graphics == GraphicsPlace::sixel) hand_over.graphics = graphics;
        }
        if (choice == timing_screen && graphics == GraphicsPlace::nowhere) {
            tell(s.board < 1 ? "The market timing screen needs a graphics board.  Press a key."
                             : "No window display here (sixel terminal: set QOR_GRAPHICS=sixel).  Press a key.");
        } else if (st.setup) {
            (void)run(setup_arguments(setup, today, st.code, s), hand_over);
        } else {
            (void)run(timing_arguments(timing, today, st.code, s), hand_over);
        }
        load_colours(s);
        menu.current = choice;
    }
}
