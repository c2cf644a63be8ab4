#include "setup/holiday_screen.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/forms/field_editor.h"
#include "common/help/parameter_loader.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "setup/form_steps.h"

#include <cstring>

namespace {

struct HolidayField {
    const char* label;
    FieldLayout field;  // entry e stands on row 3 + e; its links name entries 0 to 9
};

constexpr int holiday_count = 10;
constexpr int last_holiday = 9;
constexpr int value_column = 47;

// The date field of a holiday entry: nine cells in the value column.
constexpr FieldLayout date_of(int16_t row, int16_t up, int16_t right, int16_t down, int16_t left, uint16_t help,
                            const char* prompt) {
    return {row, value_column, up, right, down, left, 0, 9, 'D', help, "", "", "", prompt};
}

constexpr HolidayField holiday_fields[holiday_count] = {
    // label, date_of(row, links up, right, down and left, help, prompt)
    {"New Year's Day", date_of(3, 0, 1, 1, 0, 17, "Enter date the Exchanges are closed for New Year's Day.")},
    {"Washington's Birthday",
     date_of(4, 0, 2, 2, 0, 17, "Enter date the Exchanges are closed for Washington's Birthday.")},
    {"Good Friday", date_of(5, 1, 3, 3, 1, 17, "Enter date the Exchanges are closed for Good Friday.")},
    {"Memorial Day", date_of(6, 2, 4, 4, 2, 17, "Enter date the Exchanges are closed for Memorial Day.")},
    {"Independence Day", date_of(7, 3, 5, 5, 3, 17, "Enter date the Exchanges are closed for Independence Day.")},
    {"Labor Day", date_of(8, 4, 6, 6, 4, 17, "Enter date the Exchanges are closed for Labor Day.")},
    {"Thanksgiving Day", date_of(9, 5, 7, 7, 5, 17, "Enter date the Exchanges are closed for Thanksgiving Day.")},
    {"Christmas Day", date_of(10, 6, 8, 8, 6, 17, "Enter date the Exchanges are closed for Christmas Day.")},
    {"Other", date_of(11, 7, 9, 9, 7, 18, "Enter date the Exchanges are closed if other than those above.")},
    {"Other", date_of(12, 8, 9, 9, 8, 18, "Enter date the Exchanges are closed if other than those above.")},
};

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
        const HolidayField& h = holiday_fields[e];
        put_text_at(h.field.row, 23, text.fg, text.bg, h.label);
        put_text_at(h.field.row, value_column, data.fg, data.bg, entry_text(e));
    }
    field_def fields[holiday_count];
    for (int e = 0; e < holiday_count; ++e) fields[e] = make_field(holiday_fields[e].field);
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
