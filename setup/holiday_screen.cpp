#include "setup/holiday_screen.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/forms/field_editor.h"
#include "common/help/parameter_loader.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "setup/setup_main.h"

#include <cstring>

namespace {

struct HolidayField {
    const char* label;
    int16_t up, right, down, left;  // holiday entries 0 to 9
    uint16_t help_number;
    const char* prompt;
};

constexpr int holiday_count = 10;
constexpr int last_holiday = 9;
constexpr int value_column = 47;
constexpr int first_row = 3;

constexpr HolidayField holiday_fields[holiday_count] = {
    {"New Year's Day", 0, 1, 1, 0, 17, "Enter date the Exchanges are closed for New Year's Day."},
    {"Washington's Birthday", 0, 2, 2, 0, 17, "Enter date the Exchanges are closed for Washington's Birthday."},
    {"Good Friday", 1, 3, 3, 1, 17, "Enter date the Exchanges are closed for Good Friday."},
    {"Memorial Day", 2, 4, 4, 2, 17, "Enter date the Exchanges are closed for Memorial Day."},
    {"Independence Day", 3, 5, 5, 3, 17, "Enter date the Exchanges are closed for Independence Day."},
    {"Labor Day", 4, 6, 6, 4, 17, "Enter date the Exchanges are closed for Labor Day."},
    {"Thanksgiving Day", 5, 7, 7, 5, 17, "Enter date the Exchanges are closed for Thanksgiving Day."},
    {"Christmas Day", 6, 8, 8, 6, 17, "Enter date the Exchanges are closed for Christmas Day."},
    {"Other", 7, 9, 9, 7, 18, "Enter date the Exchanges are closed if other than those above."},
    {"Other", 8, 9, 9, 8, 18, "Enter date the Exchanges are closed if other than those above."},
};

void build_fields(field_def* fields) {
    for (int e = 0; e < holiday_count; ++e) {
        const HolidayField& h = holiday_fields[e];
        field_def& f = fields[e];
        f = field_def{};
        f.row = static_cast<int16_t>(first_row + e);
        f.column = value_column;
        f.link_up = h.up;
        f.link_right = h.right;
        f.link_down = h.down;
        f.link_left = h.left;
        f.length = 9;
        f.type = 'D';
        f.help_number = h.help_number;
        f.prompt = h.prompt;
    }
}

// The date text of a holiday entry, or "" for no date.
const char* entry_text(int e) {
    const int16_t day = program().parameters.holidays.day[static_cast<size_t>(e)];
    return day > 0 ? day_to_text(day) : "";
}

}  // namespace

void edit_holidays() {
    use_library_help();
    const ColourPair text = text_colours(), frame = frame_colours(), data = data_colours();
    clear_screen(text.fg, text.bg);
    draw_box(1, 14, 15, 63, 3, frame.fg, frame.bg, title_colour(), " Holiday Designation ");
    for (int e = 0; e < holiday_count; ++e) {
        put_text_at(first_row + e, 23, text.fg, text.bg, holiday_fields[e].label);
        put_text_at(first_row + e, value_column, data.fg, data.bg, entry_text(e));
    }
    field_def fields[holiday_count];
    build_fields(fields);
    allocate_field_buffers(fields, holiday_count);

    int k = 0;
    for (bool finished = false; !finished;) {
        field_def& f = fields[k];
        std::strncpy(f.initial, entry_text(k), f.length - 1);
        f.initial[f.length - 1] = '\0';
        int key = 0;
        const int extended = edit_field(f, &key);
        std::memcpy(f.initial, f.result, f.length);
        // An emptied field converts as the date 0/0/0, to a negative day: no date.
        program().parameters.holidays.day[static_cast<size_t>(k)] = date_to_day(f.result);

        k = next_field(k, key, extended, f, last_holiday, &finished);
    }
    free_field_buffers(fields, holiday_count);
    restore_module_help();
}
