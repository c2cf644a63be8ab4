#include "timing/printout/chart_printout.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/forms/number_text.h"
#include "common/help/help_viewer.h"
#include "common/host/printer_port.h"
#include "common/host/programs.h"
#include "common/host/settings.h"
#include "common/print/chart_bitmap.h"
#include "common/print/printer.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"
#include "timing/history_loader.h"
#include "timing/printout/print_graphs.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int status_row = 9;

struct GraphStep {
    const char* status;
    int column;
};

constexpr GraphStep steps[6] = {
    {"Plotting Dow Jones Price Activity", 24},    {"Plotting Advance/Decline Oscillator", 23},
    {"Plotting Advance/Decline Line", 26},        {"Plotting Traders Index", 28},
    {"Plotting 21 Day Stochastic", 27},           {"Plotting Volume Accumulation Percentage", 21},
};

struct LegendBlock {
    const char* row_command;
    const char* lines[5];
};

constexpr LegendBlock legend[7] = {
    {"&a4R", {"     DJIA", "   Dow Jones", "   Industrial", "    Average", nullptr}},
    {"&a15R", {"    Advance/", "    Decline", "   Oscillator", nullptr, nullptr}},
    {"&a23R", {"    Advance/", "    Decline", "     Line", nullptr, nullptr}},
    {"&a31R", {"    Traders", "     Index", nullptr, nullptr, nullptr}},
    {"&a39R", {"     21 Day", "   Stochastic", nullptr, nullptr, nullptr}},
    {"&a47R", {"     Volume", "  Accumulation", "   Percentage", nullptr, nullptr}},
    {"&a55R", {"  Accumulation", "  Distribution", "      Line", nullptr, nullptr}},
};

void escape(const char* command) {
    printer_esc();
    printer_text(command);
}

void show_status(const char* text, int column) {
    const ColourPair t = text_colours();
    put_text_at(status_row, column, t.fg, t.bg, text);
}

void blank_status() { blank_cells(status_row, 21, 39); }

void blank_row_in(int row, ColourPair c) {
    set_cursor(row, 0);
    put_cells(80, ' ', c.fg, c.bg);
    set_cursor(row, 0);
}

// The rows above the two lines of the printer error, for the reason the port gives.
constexpr int reason_rows[] = {21, 22};

// 0 when the printer is ready, 1 when the user gave up.  The HP printer's page set-up
// that belongs to the check is sent by the caller once there is a page to print.
int printer_check() {
    for (;;) {
        const int status = printer_status(0);
        if ((status & printer_error_bits) == 0) break;
        beep();
        const ColourPair in = input_colours();
        // Why the port is not ready, where the host can say it (a missing folder, a link
        // in the printer file's place, a command that cannot be found).
        const std::vector<std::string> why = wrap_text(host_printer_problem(0), text_columns - 2);
        const size_t first = std::size(reason_rows) - std::min(why.size(), std::size(reason_rows));  // ends on row 22
        for (size_t k = 0; k < std::size(reason_rows); ++k) {
            blank_row_in(reason_rows[k], k >= first ? in : text_colours());
            if (k >= first) put_text_centred(why[k - first].c_str(), in.fg, in.bg);
        }
        blank_row_in(23, in);
        put_text_centred("Printer error. Check to see if your printer is turned off or out of paper?", in.fg, in.bg);
        blank_row_in(24, in);
        put_text_centred("Press 'Y' to continue or ESCape to exit. ", in.fg, in.bg);
        int answer;
        for (;;) {
            int code = 0;
            const int extended = read_key(&code);
            if (extended != 0) continue;
            if (code == 'Y' || code == 'y' || code == 'N' || code == 'n' || code == key_esc) {
                answer = code;
                break;
            }
        }
        if (answer != 'Y' && answer != 'y') return 1;
    }
    const ColourPair t = text_colours();
    for (int row : reason_rows) blank_row_in(row, t);
    blank_row_in(23, t);
    blank_row_in(24, t);
    return 0;
}

// True when an ordinary Esc was typed; other keys are dropped.
bool esc_typed() {
    if (key_waiting() == 0) return false;
    int code = 0;
    const int extended = read_key(&code);
    return extended == 0 && code == key_esc;
}

void text_before_graph(int graph, PrinterKind kind, float last_close) {
    const bool dot_matrix = !is_hp(kind);
    if (graph == 0) {
        if (dot_matrix) {
            const std::string line =
                std::string("  ") + graph_titles[0] + "     " + format_value(last_close) + "\n";
            printer_text(line.c_str());
        }
        printer_cr();
        section_gap();
        return;
    }
    if (graph == 1 ? kind == PrinterKind::oth : kind != PrinterKind::p24) section_gap();
    if (dot_matrix) printer_text((std::string("     ") + graph_titles[static_cast<size_t>(graph)] + "\n").c_str());
}

// What one printout works with: the graphs' series, the bitmap each graph is drawn
// into in turn, and the printer layer's section counter, which starts at 0.
struct Printout {
    PrintGraphs graphs;
    ChartBitmap bitmap;
    int section_counter = 0;
};

void print_graph(Printout& p, int graph, PrinterKind kind) {
    const float last_close = workspace().chart_close[print_slots - 1];
    text_before_graph(graph, kind, last_close);
    draw_print_graph(workspace(), p.graphs, graph, p.bitmap);
    print_chart(p.bitmap, workspace().day_date[first_day_slot], print_graph_bands(graph), last_close, p.section_counter);
}

void print_legend() {
    escape("&l6D");
    const std::string close_line = "    " + format_value(workspace().chart_close[print_slots - 1]);
    for (int block = 0; block < 7; ++block) {
        escape("&a0C");
        escape(legend[block].row_command);
        for (int k = 0; k < 5; ++k) {
            const char* line = legend[block].lines[k];
            if (block == 0 && k == 4) line = close_line.c_str();
            if (line == nullptr) break;
            if (k > 0) printer_bytes("\n\r", 2);
            printer_bytes(line, static_cast<int>(std::char_traits<char>::length(line)));
        }
    }
}

// [SECTION] Where the printout went

std::string with_thousands(long long n) {
    std::string digits = std::to_string(n), out;
    for (size_t k = 0; k < digits.size(); ++k) {
        if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
        out += digits[k];
    }
    return out;
}

// prnview as the user can type it: by its name when it is on the path, else where it is
// installed beside this program.
std::string prnview_command() {
    if (host_program_found("prnview")) return "prnview";
    const std::string beside = host_program_folder() + "/prnview";
    return host_program_found(beside) ? beside : "prnview";
}

// The report under the box: what took the stream, how to look at it, and with the port
// left to its default how to send it to a printer; then a key.
void show_where_it_went(const PrinterOutcome& o, bool stopped) {
    const ColourPair t = text_colours(), data = data_colours(), in = input_colours();
    const bool taken = o.problem.empty();
    const std::string done = taken ? "The printout is sent." : "The printout went wrong.";
    blank_cells(7, 21, 39);
    put_text_at(7, 21 + (39 - static_cast<int>(done.size())) / 2, data.fg, data.bg, done.c_str());

    std::vector<std::string> lines;
    auto say = [&](const std::string& text) {
        for (const std::string& line : wrap_text(text, text_columns - 4)) lines.push_back(line);
    };
    // A path or a command to type stands out by its indent, and is broken only when it
    // cannot fit the row.
    auto show = [&](const std::string& what) {
        for (const std::string& line : wrap_text(what, text_columns - 6)) lines.push_back("  " + line);
    };
    const std::string size = with_thousands(o.bytes) + (o.bytes == 1 ? " byte" : " bytes");
    const char* lead = stopped ? "What was sent before Esc stopped the printout" : "The printout";
    if (o.is_command) {
        say(std::string(lead) + " went to the printer command");
        show(o.where);
        if (taken) say("which took its " + size + " and ended.");
    } else {
        say(std::string(lead) + " went to the file");
        show(o.where + " (" + size + ").");
    }
    if (!taken) {
        lines.emplace_back();
        say(o.problem);
    }
    if (!o.is_command) {
        if (o.bytes > 0) {
            lines.emplace_back();
            say("To see it as a PDF:");
            show(prnview_command() + " " + o.where + " -o chart.pdf");
        }
        if (host_setting("QOR_LPT1").empty()) {
            lines.emplace_back();
            say("To print it, start the system with the port set to a print queue:");
            show("QOR_LPT1='|lp -d QUEUE -o raw' launcher");
        }
    }
    int row = 12;
    for (const std::string& line : lines) {
        if (row > 22) break;
        put_text_at(row++, 2, t.fg, t.bg, line.c_str());
    }
    blank_row_in(message_row, in);
    put_text_centred("Press a key to go on.", in.fg, in.bg);
    set_cursor_shape(1, 0, 0);
    flush_keys();
    int code = 0;
    (void)read_key(&code);
}

}  // namespace

int chart_printout() {
    const ColourPair t = text_colours(), frame = frame_colours(), data = data_colours();
    clear_screen(t.fg, t.bg);
    draw_box(4, 10, 20, 60, 3, frame.fg, frame.bg, title_colour(), " Market Timing Chart ");
    put_text_at(7, 34, data.fg + 16, data.bg, "Printing...");

    // Any code but the three named prints as "OTH" (printer_kind_of): the parameters stay
    // as the file has them.
    const PrinterKind kind = printer_kind();
    if (printer_check() == 1) {
        host_printer_close(0);
        return 0;
    }

    const int loaded = load_print_history(workspace(), program().end_date);
    if (loaded < 0) {
        if (loaded == load_no_file) show_help_noted(1, location_note(history_path().c_str()));
        host_printer_close(0);  // nothing was sent: no file is made, no command started
        return loaded;
    }

    // The LaserJet's page length of the printer check, sent only now that there is a page.
    if (kind == PrinterKind::hpl) escape("&l60fl2E");
    if (is_hp(kind)) {
        escape("E");
    } else {
        printer_si();
    }
    switch (kind) {
        case PrinterKind::hpl: escape("&l68fl2E"); break;
        case PrinterKind::hpd: escape("&l68fl1E"); break;
        case PrinterKind::p24: printer_esc(); p24_setup(); break;
        case PrinterKind::oth: escape("1"); break;
    }

    set_cursor_shape(1, 6, 7);
    std::string title = is_hp(kind) ? "   " : std::string(26, ' ');
    title += "QOR Brasquillion  M A R K E T   T I M I N G   C H A R T";
    title += "  ";
    title += day_to_text(workspace().day_date[first_day_slot]);
    title += " to ";
    title += day_to_text(workspace().day_date[print_slots - 1]);
    printer_text(title.c_str());
    if (kind == PrinterKind::p24) printer_lf();
    printer_cr();
    if (!is_hp(kind)) {
        printer_cr();
        printer_lf();
        printer_lf();
    }

    Printout printout;
    compute_print_graphs(workspace(), printout.graphs);
    const std::span<const int16_t> dates(workspace().day_date.data(), print_slots);
    bool stopped = false;
    for (int step = 0; step <= 6; ++step) {
        if (esc_typed()) {
            stopped = true;
            break;
        }
        if (step == 6) {
            if (kind == PrinterKind::hpl) print_legend();
            break;
        }
        show_status(steps[step].status, steps[step].column);
        print_graph(printout, step, kind);
        if (step == 5) {
            blank_status();
            show_status("Plotting Accumulation Dist. Line", 24);
            print_graph(printout, 6, kind);
        }
        blank_status();
        if (step == 0 || step == 5) print_month_letters(workspace().day_date[first_day_slot], dates);
    }

    printer_ff();
    if (is_hp(kind)) {
        escape("E");
    } else {
        printer_dc2();
        printer_esc2();
    }
    show_where_it_went(host_printer_finish(0), stopped);
    return 0;
}
