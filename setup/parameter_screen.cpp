#include "setup/parameter_screen.h"

#include "common/forms/colour_roles.h"
#include "common/help/help_viewer.h"
#include "common/help/parameter_loader.h"
#include "common/host/dos_files.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"
#include "setup/form_steps.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int value_column = 47;

struct ParameterField {
    const char* label;  // nullptr: the unlabelled flags
    FieldLayout field;    // the two passwords are masked
};

// The data path takes the file's fourteen characters, so a path the file holds is
// never cut short by a save from this screen; its prompt names the folder it stands for
// on this computer.
constexpr ParameterField parameter_fields[parameter_field_count] = {
    // label, {row, column, links up, right, down and left, required, length, type, help,
    //         choices, maximum, minimum, prompt, masked}
    {"data path", {3, value_column, 0, 1, 1, 0, 1, 15, 'A', 8, "", "", "", "Enter path where data is located.  Press F1 for Help.", 0, 1}},
    {"graphics board type", {4, value_column, 0, 2, 2, 0, 0, 4, 'U', 4, "", "", "", "Enter code for your graphics board.  Press F1 for details."}},
    {"printer type", {5, value_column, 1, 3, 3, 1, 0, 4, 'U', 9, "", "", "", "Enter code for your printer.  Press F1 for details."}},
    {"communications port", {9, value_column, 2, 4, 4, 2, 0, 5, 'U', 5, "", "", "", "Enter COM1 or COM2 for your communication port."}},
    {"modem baud rate", {10, value_column, 3, 5, 5, 3, 0, 5, 'I', 6, "", "2400", "300", "Enter your baud rate."}},
    {"phone number", {11, value_column, 4, 6, 6, 4, 0, 15, 'U', 10, "", "", "", "Enter local network phone number.  Press F1 for Help."}},
    {"Dial/Data user I.D.", {12, value_column, 5, 7, 7, 5, 0, 7, 'U', 11, "", "", "", "Enter your Hale Systems User I.D.  Press F1 for details."}},
    {"Dial/Data password", {13, value_column, 6, 8, 8, 6, 0, 7, 'U', 12, "", "", "", "Enter your Hale Systems Password.", 1}},
    {"Dial/Data charge code", {14, value_column, 7, 9, 9, 7, 0, 3, 'U', 13, "", "", "", "Enter your Hale Systems Charge Code."}},
    {"Dow Jones password", {15, value_column, 8, 10, 10, 8, 0, 11, 'U', 14, "", "", "", "Enter your Dow Jones Password.  Press F1 for details.", 1}},
    {"network code", {16, value_column, 9, 11, 11, 9, 0, 2, 'C', 7, "ABCDEFG", "", "", "Enter network code.  Press F1 for explanation."}},
    {nullptr, {20, value_column, 10, 12, 12, 10, 0, 2, 'C', 15, "YNyn", "", "", "Enter 'Y' to modify screen colors. For use with color systems only."}},
    {nullptr, {21, value_column, 11, 12, 12, 11, 0, 2, 'C', 16, "YNyn", "", "", "Enter 'Y' to modify holiday dates."}},
};

constexpr int last_shown = 10;

bool is_password(int entry) { return parameter_fields[entry].field.masked != 0; }

void set_text(char* buffer, const std::string& text, int length) {
    const size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

bool one_of(const std::string& value, std::initializer_list<const char*> accepted) {
    for (const char* a : accepted)
        if (value == a) return true;
    return false;
}

// A data path is refused only when its folder does not exist; a path that names a
// folder with no "temp.x" in it is as good as one where the file is found.
bool data_path_exists(const std::string& path) {
    std::string probe = path;
    if (probe.empty() || probe.back() != '\\') probe += '\\';
    probe += "temp.x";
    return dos_find_first(probe.c_str()) != dos_path_not_found;
}

// The help message refusing the value of entry k, or 0 when it is accepted.  An empty
// value is always accepted.
int refusal(int k, const std::string& value) {
    if (value.empty()) return 0;
    switch (k) {
        case 0: return data_path_exists(value) ? 0 : 3;
        case 1: return one_of(value, {"HER", "CGA", "EGA", "MCA", "VGA"}) ? 0 : 4;
        case 2: return one_of(value, {"P24", "HPD", "HPL", "OTH"}) ? 0 : 9;
        case 3: return one_of(value, {"COM1", "COM2"}) ? 0 : 5;
        case 4: return one_of(value, {"300", "1200", "2400"}) ? 0 : 6;
        case 10: return value.size() == 1 && std::strchr("AFECG", value[0]) != nullptr ? 0 : 7;
        default: return 0;
    }
}

}  // namespace

void build_parameter_fields(field_def* fields) {
    for (int k = 0; k < parameter_field_count; ++k) fields[k] = make_field(parameter_fields[k].field);
}

void draw_parameter_screen() {
    const ColourPair text = text_colours(), frame = frame_colours();
    clear_screen(text.fg, text.bg);
    draw_box(1, 18, 18, 62, 3, frame.fg, frame.bg, title_colour(), " System Parameters ");
    draw_divider(7, 18, 44, frame.fg, frame.bg);
    for (const ParameterField& p : parameter_fields)
        if (p.label != nullptr) put_text_at(p.field.row, 20, text.fg, text.bg, p.label);
}

void show_parameter_values(const ParameterStrings& strings) {
    const ColourPair data = data_colours();
    for (int k = 0; k <= last_shown; ++k) {
        const std::string& s = strings[static_cast<size_t>(k)];
        const std::string shown = is_password(k) ? std::string(s.size(), '*') : s;
        put_text_at(parameter_fields[k].field.row, value_column, data.fg, data.bg, shown.c_str());
    }
}

void edit_system_parameters(bool made_now) {
    if (!take_parameter_lock(FileWriter::parameter_screen)) return;
    if (program().help_file_name != "QORLIB.MSG") use_library_help();
    field_def fields[parameter_field_count];
    build_parameter_fields(fields);
    allocate_field_buffers(fields, parameter_field_count);
    ParameterStrings strings;
    draw_parameter_screen();

    Block block{};
    if (read_parameter_block(block) >= 0) {
        strings = parameter_strings(decode_parameters(block));
        show_parameter_values(strings);
    }

    int k = 0;
    for (bool finished = false; !finished;) {
        field_def& f = fields[k];
        std::string& value = strings[static_cast<size_t>(k)];
        set_text(f.initial, value, f.length);
        int key = 0;
        const int extended = edit_field(f, &key);
        value = remove_blanks(f.result);
        if (value != f.result) {
            // The field shows what is kept: the text without its blanks.
            const ColourPair data = data_colours();
            set_cursor(f.row, f.column);
            put_cells(f.length - 1, ' ', data.fg, data.bg);
            const std::string shown = f.masked != 0 ? std::string(value.size(), '*') : value;
            put_text_at(f.row, f.column, data.fg, data.bg, shown.c_str());
        }
        set_text(f.result, value, f.length);
        set_text(f.initial, value, f.length);

        const int message = refusal(k, value);
        if (message != 0) {
            // A data path that names no folder: which folder that is here, under the window.
            if (k == 0) show_help_noted(message, location_note(value.c_str()));
            else show_help(message);
            if (k != 2) continue;  // the same field again
            // An unknown printer is taken as "another printer".
            value = "OTH";
            set_text(f.result, value, f.length);
            set_text(f.initial, value, f.length);
            const ColourPair data = data_colours();
            put_text_at(f.row, f.column, data.fg, data.bg, "OTH");
        }

        k = next_field(k, key, extended, f, last_shown, &finished);
    }

    // The texts as edited into the file as it is now: its colours and holidays stay.
    SystemParameters& p = program().parameters;
    set_parameter_strings(p, strings);
    Block now = current_parameter_block(block);
    SystemParameters saved = decode_parameters(now);
    set_parameter_strings(saved, strings);
    saved.init_mark = init_mark_value;
    encode_parameters(saved, now);
    (void)save_or_report(now, made_now ? "it keeps the defaults just made" : "nothing was saved");
    restore_module_help();
    free_field_buffers(fields, parameter_field_count);
}
