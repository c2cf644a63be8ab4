#include "menu/menu_main.h"

#include "common/command_line.h"
#include "common/files/calendar.h"
#include "common/files/exchange_holidays.h"
#include "common/files/history_file.h"
#include "common/files/new_history.h"
#include "common/files/system_parameters.h"
#include "common/help/help_viewer.h"
#include "common/host/dos_files.h"
#include "common/host/host.h"
#include "common/host/programs.h"
#include "common/host/settings.h"
#include "common/program_settings.h"
#include "common/forms/light_bar_menu.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The items, padded to one width so that the light bar is as wide as the box.
constexpr const char* item_texts[] = {
    " Market timing screen  ", " Chart printout        ", " Chart printout as PDF ",
    " Data maintenance      ", " System parameters     ", " Exchange holidays     ",
    " Screen colors         ", " Leave                 ",
};
constexpr int item_count = static_cast<int>(std::size(item_texts));

enum Item { timing_screen, chart_printout, chart_pdf, data_maintenance, parameters, holidays, colours, leave };

struct Start {
    bool setup;  // setup, else timing
    int code;    // timing's function, setup's job
};
constexpr Start starts[] = {{false, 5}, {false, 3}, {false, 3}, {false, 2}, {true, 1}, {true, 2}, {true, 3}};

// The functions that read the market history.
bool reads_history(int item) {
    return item == timing_screen || item == chart_printout || item == chart_pdf || item == data_maintenance;
}

// The first start's welcome in the library help file, shown before the parameter form.
constexpr int welcome_message = 31;

constexpr ProgramHelp menu_help{"menu",
    "menu: the menu of the QOR market timing advisor.  It starts each function\n"
    "of the system (the market timing screen, the chart printout, on the printer\n"
    "port or as a PDF, data maintenance, and the set-up program's parameters,\n"
    "holidays and colours) and comes back when it ends.  At the first start it\n"
    "runs the initialisation.\n"
    "\n"
    "The launcher starts it (start the system with launcher), handing over the\n"
    "display:\n"
    "\n"
    "  menu F LOGO_MODE VIDEO_MODE ADAPTER COLOUR FIXED\n"
    "\n"
    "  F           the hand-over's mark\n"
    "  LOGO_MODE   the graphics mode of a logo shown at the start, -1 without one\n"
    "  VIDEO_MODE  the video mode in effect\n"
    "  ADAPTER     -1 no display memory, 0 MDA, 1 Hercules, 2 CGA, 3 EGA, 5 VGA\n"
    "  COLOUR      1 a colour display, 0 a monochrome one\n"
    "  FIXED       the installation's fixed number\n"
    "\n"
    "  --help      this text\n"
    "  --version   the version\n"};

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

// Lines that explain a notice or a question, on the rows above the message line (the
// last on row 23, the menu's box ending above them).
void explain(const std::vector<std::string>& texts) {
    const ColourScheme& c = program().parameters.colour_scheme;
    std::vector<std::string> lines;
    for (const std::string& t : texts)
        for (const std::string& line : wrap_text(t, text_columns - 4)) lines.push_back(line);
    constexpr int first_free_row = 18;
    const int room = message_row - first_free_row;
    if (static_cast<int>(lines.size()) > room) lines.resize(static_cast<size_t>(room));
    int row = message_row - static_cast<int>(lines.size());
    for (const std::string& line : lines) {
        set_cursor(row, 0);
        put_cells(text_columns, ' ', c.screen_fg, c.screen_bg);
        put_text_at(row++, 2, c.screen_fg, c.screen_bg, line.c_str());
    }
}

// A question on the message line, answered Y or N (Esc is N; other keys beep).
bool ask(const char* question) {
    const ColourScheme& c = program().parameters.colour_scheme;
    set_cursor(message_row, 0);
    put_cells(text_columns, ' ', c.text_bold_fg, c.text_bold_bg);
    put_text_centred(question, c.text_bold_fg, c.text_bold_bg);
    beep();
    flush_keys();
    for (;;) {
        int code = 0;
        if (read_key(&code) == 0) {
            if (code == 'Y' || code == 'y') return true;
            if (code == 'N' || code == 'n' || code == key_esc) return false;
        }
        beep();
    }
}

// The welcome of a first start, over a cleared screen: what the parameter form is for
// and what of it matters here; the note under it names the data folder on this computer.
void welcome() {
    const ColourScheme& c = program().parameters.colour_scheme;
    clear_screen(c.screen_fg, c.screen_bg);
    const std::string data_path = std::string(1, static_cast<char>('A' + dos_current_drive() - 1)) + ":\\QOR\\DATA";
    program().help_file_name = "QORLIB.MSG";
    show_help(0);
    show_help_noted(welcome_message, location_note(data_path.c_str()));
    show_help(-1);
    program().help_file_name.clear();
}

// Why the market timing screen cannot be shown here, and what would show it.
void refuse_timing_screen(const MenuStart& s) {
    if (s.board < 1) {
        tell("The market timing screen needs a graphics board.  Press a key.");
        return;
    }
    const std::string choice = host_setting("QOR_GRAPHICS");
    if (!choice.empty()) {
        explain({"QOR_GRAPHICS=" + choice + " leaves the chart nowhere to be shown here: there is no desktop for a "
                 "window (DISPLAY and WAYLAND_DISPLAY are unset), or the setting says none."});
    } else {
        explain({"No window display here (DISPLAY and WAYLAND_DISPLAY are unset), and this terminal did not answer "
                 "that it draws sixel images.",
                 "Terminals that draw them: xterm -ti vt340, foot, mlterm, WezTerm."});
    }
    tell("The market timing screen cannot be shown here.  Press a key.");
}

// The data folder of the parameters, on this computer.
std::string data_folder() {
    std::string folder = host_path_shown(data_directory(program().parameters).c_str());
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// With no history in the data folder the menu offers to make an empty one, for data
// maintenance to store the first day into.  True when the chosen function is to start:
// while there is a history, and data maintenance right after making one.
bool offer_history(int item) {
    if (dos_file_exists(history_path().c_str()) == 1) return true;
    explain({"There is no market history in " + data_folder() + " yet.",
             "Data maintenance stores a history's days one by one; kel import makes one from CSV files of your own "
             "(the README: \"Using your own data\")."});
    if (!ask("Make an empty history there now, for data maintenance?  (Y/N)")) return false;
    std::string path, why;
    if (create_empty_history(data_folder(), new_history_first_date(today_day_number()), &path, &why) != 0) {
        explain({why});
        tell("No history was made.  Press a key.");
        return false;
    }
    if (item == data_maintenance) return true;
    explain({"The empty history is " + path + ".", "Type its first day in Data maintenance."});
    tell("The history is made.  Press a key.");
    return false;
}

// The user's documents folder: xdg-user-dir's answer when it names a folder, else the
// home folder.
std::string documents_folder() {
    std::string answer;
    if (host_program_output({"xdg-user-dir", "DOCUMENTS"}, &answer) == 0) {
        while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
        std::error_code ec;
        if (!answer.empty() && answer[0] == '/' && std::filesystem::is_directory(answer, ec)) return answer;
    }
    return host_setting("HOME");
}

// A word of a printer command line as split_command reads it back.
std::string command_word(const std::string& text) {
    std::string word;
    for (char ch : text) {
        if (ch == ' ' || ch == '\t' || ch == '\\') word += '\\';
        word += ch;
    }
    return word;
}

// The printout as a PDF: where it goes, and the printer port's setting that sends it
// there through prnview.
struct PdfPrintout {
    std::string path;
    std::string setting;
};

PdfPrintout pdf_printout(const std::string& program_dir, int16_t today) {
    std::string date = day_to_text(today);  // MM/DD/YY
    date.erase(std::remove(date.begin(), date.end(), '/'), date.end());
    PdfPrintout p;
    p.path = documents_folder() + "/qor-chart-" + date + ".pdf";
    p.setting = "QOR_LPT1=|" + command_word(program_dir + "/prnview") + " - -o " + command_word(p.path);
    return p;
}

// The time a file was last written, or 0 when there is none.
std::filesystem::file_time_type written_at(const std::string& path) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(path, ec);
    return ec ? std::filesystem::file_time_type{} : t;
}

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

// Every graphics route of this host shows a colour VGA (the window and the terminal's
// images alike), so that is what the first start records, wherever it runs.
MenuStart first_start_display(const MenuStart& s) {
    if (!host_setting("QOR_ADAPTER").empty() || !host_setting("QOR_COLOUR").empty()) return s;
    return MenuStart{3, 5, 1};
}

// A sixel picture shows the colour VGA's; the text screens keep the terminal's facts.
MenuStart sixel_display(const MenuStart& s) {
    MenuStart shown = s;
    if (!host_setting("QOR_ADAPTER").empty() || !host_setting("QOR_COLOUR").empty()) return shown;
    shown.board = 5;
    shown.colour = 1;
    return shown;
}

GraphicsPlace timing_screen_graphics(const MenuStart& s) {
    if (s.board < 1) return GraphicsPlace::nowhere;
    // Without a desktop the terminal is asked (it was asked when the menu opened it).
    return host_graphics_place({.heed_choice = true, .ask_terminal = true});
}

int menu_main(int argc, const char* const* argv, const std::string& program_dir) {
    if (answer_command_line(argc, argv, menu_help)) return 0;
    MenuStart s;
    if (!menu_start_of(argc, argv, &s)) {
        std::printf("The menu is started by the launcher: run launcher.\n");
        std::fflush(stdout);
        print_start_hint();
        return 2;
    }
    const std::string timing = program_dir + "/timing", setup = program_dir + "/setup";
    if (video().mode != s.text_mode) bios_set_mode(s.text_mode);
    load_colours(s);
    if (dos_file_exists("SYSPARMS.IDX") != 1) {
        // No screen of the system may start black on black.
        const int16_t today = today_day_number();
        welcome();
        clear_screen(program().parameters.colour_scheme.screen_fg, program().parameters.colour_scheme.screen_bg);
        (void)run(setup_arguments(setup, today, 0, first_start_display(s)), {});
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
            refuse_timing_screen(s);
        } else if (st.setup) {
            (void)run(setup_arguments(setup, today, st.code, s), hand_over);
        } else if (!reads_history(choice) || offer_history(choice)) {
            const MenuStart shown = graphics == GraphicsPlace::sixel ? sixel_display(s) : s;
            if (choice == chart_pdf) {
                const PdfPrintout pdf = pdf_printout(program_dir, today);
                const auto before = written_at(pdf.path);
                ProgramHandOver to_pdf = hand_over;
                to_pdf.settings.push_back(pdf.setting);
                if (run(timing_arguments(timing, today, st.code, shown), to_pdf) >= 0) {
                    if (written_at(pdf.path) != before && std::filesystem::file_time_type{} != written_at(pdf.path)) {
                        explain({"The chart printout is in " + pdf.path + "."});
                        tell("The PDF is made.  Press a key.");
                    } else {
                        explain({"No PDF was made at " + pdf.path + ": the printout sent nothing, or prnview could "
                                 "not write the file (the printout's last screen said which)."});
                        tell("No PDF was made.  Press a key.");
                    }
                }
            } else {
                (void)run(timing_arguments(timing, today, st.code, shown), hand_over);
            }
        }
        load_colours(s);
        menu.current = choice;
    }
}
