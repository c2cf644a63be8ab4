/*
 * Shows numbered messages from a message file in a framed window over the text screen, then puts
 * back the cells it covered. The open file is shared through program().help_handle: show_help sets
 * and clears it, and a message is shown only while it is not negative. show_message does the whole
 * display in one call: read, save the screen, draw, wait for keys, restore. The other functions
 * turn DOS paths into host paths for notes and error lines, and check that message files open and
 * are long enough to use.
 */
#include "common/help/help_viewer.h"

#include "common/files/block_file.h"
#include "common/files/system_parameters.h"
#include "common/help/message_file.h"
#include "common/host/dos_files.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Blanks the whole row before writing, so a short prompt leaves nothing of a longer one before it.
void show_prompt(const char* text) {
    const ColourScheme& c = program().parameters.colour_scheme;
    set_cursor(message_row, 0);
    put_cells(text_columns, ' ', c.help_bold_fg, c.help_bold_bg);
    put_text_centred(text, c.help_bold_fg, c.help_bold_bg);
}

// Both ends are inclusive, so per_page equals bottom - top + 1; it is zero or less when the frame
// has no row inside it.
struct TextArea {
    int top, bottom, first_col, last_col, per_page;
};

// Clears the text area and writes one page from line `first`; lines are not cut.
void show_page(const TextArea& area, const MessageLines& lines, size_t first) {
    const ColourScheme& c = program().parameters.colour_scheme;
    // Clears one column more than the text on each side: with the two-column margin that is the
    // whole inside of the frame, so nothing of the previous page remains.
    scroll_window(0, c.help_text_fg, c.help_text_bg, area.top, area.first_col - 1, area.bottom,
                  area.last_col + 1, 0);
    size_t k = first;
    for (int row = 0; row < area.per_page; ++row) {
        // A line longer than the window (only a damaged file has one) is cut at its edge.
        const std::string text = lines[k].text.substr(0, static_cast<size_t>(std::max(0, area.last_col - area.first_col + 1)));
        put_text_at(area.top + row, area.first_col, c.help_text_fg, c.help_text_bg, text.c_str());
        // The line marked '>' is drawn before the page stops; the rows below it stay blank from
        // the clearing above.
        if (lines[k].mark == '>') break;
        k = (k + 1) % lines.size();
    }
}

// The title goes on the frame's background in a colour that stands out from it.
int title_colour() {
    const ColourScheme& c = program().parameters.colour_scheme;
    return c.help_bold_fg != c.help_border_bg ? c.help_bold_fg : c.help_border_fg;
}

// The rows a note may take above the message line.
constexpr int note_rows = 2;

// Needs an open help_handle, which both callers check. A message that cannot be read returns
// before anything is saved or drawn, so the screen stays untouched.
void show_message(int n, const std::string& note = "") {
    MessageGeometry g;
    MessageLines lines;
    if (read_message(program().help_handle, n, &g, &lines) != 0) return;
    const ColourScheme& c = program().parameters.colour_scheme;

    std::vector<uint8_t> under(static_cast<size_t>(rect_bytes(g.top, g.left, g.bottom, g.right)));
    // The message line and the note's rows above it come back as they were.
    const int bottom_top = message_row - (note.empty() ? 0 : note_rows);
    // Both areas are saved before the first drawing, so each holds the caller's screen even where
    // they overlap. With a note, three rows are saved however few lines it wraps to.
    std::vector<uint8_t> message_line(static_cast<size_t>(rect_bytes(bottom_top, 0, message_row, text_columns - 1)));
    save_rect(g.top, g.left, g.bottom, g.right, under.data());
    save_rect(bottom_top, 0, message_row, text_columns - 1, message_line.data());
    if (!note.empty()) {
        std::vector<std::string> note_lines = wrap_text(note, text_columns - 2);
        note_lines.resize(std::min<size_t>(note_lines.size(), note_rows));
        // The note sits against the message line: one line goes on message_row - 1, two start at
        // message_row - 2. Wrapped lines past the second were dropped above.
        int row = message_row - static_cast<int>(note_lines.size());
        for (const std::string& line : note_lines) {
            set_cursor(row, 0);
            put_cells(text_columns, ' ', c.help_bold_fg, c.help_bold_bg);
            put_text_centred(line.c_str(), c.help_bold_fg, c.help_bold_bg);
            ++row;
        }
    }

    // Normally a blank column separates frame and text: left 10 and right 20 give text columns 12
    // to 18. With two columns or fewer inside, that gap is given up: left 10 and right 13 give 11
    // to 12.
    const int margin = g.right - g.left - 1 <= 2 ? 1 : 2;
    const TextArea area{g.top + 1, g.bottom - 1, g.left + margin, g.right - margin, g.bottom - g.top - 1};
    open_box(g.left, g.top, g.right, g.bottom, g.style, c.help_border_fg, c.help_border_bg, title_colour(),
             g.title.c_str());

    const size_t first_text = lines.size() > 1 ? 1 : 0;
    const size_t last_line = lines.size() - 1;
    size_t first = first_text;
    if (area.per_page > 0) show_page(area, lines, first);

    if (area.per_page <= 0 || g.line_count <= area.per_page) {
        show_prompt("Press any key to exit help message.");
        int code = 0;
        read_key(&code);
    } else {
        // Rounds up: 25 lines at 10 per page give 34 / 10 = 3 pages.
        const int pages = (g.line_count + area.per_page - 1) / area.per_page;
        int page = 1;
        show_prompt("Press PgDn key to go to next page or any other key to exit.");
        for (;;) {
            int code = 0;
            const int extended = read_key(&code);
            // An ordinary key gives extended 0 and ends the display whatever its code; so does an
            // extended key other than PgDn or PgUp.
            if (extended == 0 || (code != key_pgdn && code != key_pgup)) break;
            // Paging past either end is ignored and waits for another key, without redrawing.
            if ((code == key_pgdn && page == pages) || (code == key_pgup && page == 1)) continue;
            const size_t step = static_cast<size_t>(area.per_page);
            if (code == key_pgdn) {
                first = first + step > last_line ? last_line : first + step;
                ++page;
            } else {
                // The index is unsigned, so the test adds step instead of subtracting it. With
                // step 10, first 11 goes back to 1, and first 5 stops at first_text.
                first = first < first_text + step ? first_text : first - step;
                --page;
            }
            show_page(area, lines, first);
            if (page == 1) show_prompt("Press PgDn key to go to next page or any other key to exit.");
            else if (page == pages) show_prompt("Press PgUp key to go to previous page or any other key to exit.");
            else show_prompt("Press PgDn key to go to next page or PgUp to go to previous page.");
        }
    }
    restore_rect(g.top, g.left, g.bottom, g.right, under.data());
    restore_rect(bottom_top, 0, message_row, text_columns - 1, message_line.data());
}

}  // namespace

int open_help_file() {
    const int handle = dos_open(program().help_file_name.c_str(), dos_read_only);
    if (handle == dos_too_many_open_files) {
        show_prompt("Help not available. Too many open files.");
        int code = 0;
        read_key(&code);
    }
    // Every DOS error becomes -1, so callers need only test the sign. The handle is not stored
    // here; the caller must keep and close it.
    return handle < 0 ? -1 : handle;
}

// Unlike show_help, 0 and -1 do not open or close the file here. The result is 0 even when nothing
// was shown.
int show_help_noted(int n, const std::string& note) {
    if (n > 0 && program().help_handle >= 0) show_message(n, note);
    return 0;
}

std::string host_path_shown(const char* dos_path) {
    const std::filesystem::path host(host_path_of(dos_path));
    std::error_code ec;
    // A relative host path is taken from the current directory. The path need not exist, since "."
    // and ".." are then removed from the text alone.
    const std::filesystem::path whole = host.is_absolute() ? host : std::filesystem::current_path(ec) / host;
    return whole.lexically_normal().string();
}

std::string location_note(const char* dos_path) {
    return std::string("On this computer ") + dos_path + " is " + host_path_shown(dos_path) + ".";
}

std::string message_file_problem(const char* dos_path) {
    const int handle = dos_open(dos_path, dos_read_only);
    // The two not-found codes are negative too, so they must be tested before the general failure
    // below.
    if (handle == dos_file_not_found || handle == dos_path_not_found) return "there is no such file";
    if (handle < 0) return "it cannot be read";
    const long size = dos_file_size(handle);
    (void)dos_close(handle);
    // Every message file begins with a whole index block.
    if (size < block_bytes) return "it is damaged: shorter than its index block";
    return "";
}

// Stops at the first file with a problem, leaving later ones unchecked; an empty list gives true.
// The parameter hides the program() function inside this body.
bool message_files_usable(const char* program, std::initializer_list<const char*> files) {
    for (const char* file : files) {
        const std::string problem = message_file_problem(file);
        if (problem.empty()) continue;
        const std::string folder = std::filesystem::path(host_path_shown(file)).parent_path().string();
        std::fprintf(stderr, "%s: the message file %s in %s cannot be used: %s.\n", program, file, folder.c_str(),
                     problem.c_str());
        return false;
    }
    return true;
}

int show_help(int n) {
    int& handle = program().help_handle;
    if (n == 0) return handle = open_help_file();
    if (n == -1) {
        const int result = handle >= 0 ? dos_close(handle) : -1;
        // Cleared whatever dos_close returned, so a second close request returns -1 and does not
        // reuse the old number.
        handle = -1;
        return result;
    }
    if (n > 0 && handle >= 0) show_message(n);
    return 0;
}
