#include "setup/holiday_screen.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/forms/field_editor.h"
#include "common/help/parameter_loader.h"
#include "common/tui/text_screen.h"
#include "setup/form_steps.h"

#include <cstring>

namespace {

struct HolidayField {
    const char* label;
    FieldSpec field;  // holiday entry e on row 3 + e, linked to entries 0 to 9
};

constexpr int holiday_count = 10;
constexpr int last_holiday = 9;
constexpr int value_column = 47;

constexpr HolidayField holiday_fields[holiday_count] = {
    // label, {row, column, links up, right, down and left, required, length, type, help,
    //         choices, maximum, minimum, prompt}
    {"New Year's Day", {3, value_column, 0, 1, 1, 0, 0, 9, 'D', 17, "", "", "",
                        "Enter date the Exchanges are closed for New Year's Day."}},
    {"Washington's Birthday", {4, value_column, 0, 2, 2, 0, 0, 9, 'D', 17, "", "", "",
                               "Enter date the Exchanges are closed for Washington's Birthday."}},
    {"Good Friday", {5, value_column, 1, 3, 3, 1, 0, 9, 'D', 17, "", "", "",
                     "Enter date the Exchanges are closed for Good Friday."}},
    {"Memorial Day", {6, value_column, 2, 4, 4, 2, 0, 9, 'D', 17, "", "", "",
                      "Enter date the Exchanges are closed for Memorial Day."}},
    {"Independence Day", {7, value_column, 3, 5, 5, 3, 0, 9, 'D', 17, "", "", "",
                          "Enter date the Exchanges are closed for Independence Day."}},
    {"Labor Day", {8, value_column, 4, 6, 6, 4, 0, 9, 'D', 17, "", "", "",
                   "Enter date the Exchanges are closed for Labor Day."}},
    {"Thanksgiving Day", {9, value_column, 5, 7, 7, 5, 0, 9, 'D', 17, "", "", "",
                          "Enter date the Exchanges are closed for Thanksgiving Day."}},
    {"Christmas Day", {10, value_column, 6, 8, 8, 6, 0, 9, 'D', 17, "", "", "",
                       "Enter date the Exchanges are closed for Christmas Day."}},
    {"Other", {11, value_column, 7, 9, 9, 7, 0, 9, 'D', 18, "", "", "",
               "Enter date the Exchanges are closed if other than those above."}},
    {"Other", {12, value_column, 8, 9, 9, 8, 0, 9, 'D', 18, "", "", "",
               "Enter date the Exchanges are closed if other than those above."}},
};

// The date text of a holiday entry, or "" for no date.
const char* entry_text(int e) {
    const int16_t day = holiday_table.day[static_cast<size_t>(e)];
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
        holiday_table.day[static_cast<size_t>(k)] = date_to_day(f.result);

        k = next_field(k, key, extended, f, last_holiday, &finished);
    }
    free_field_buffers(fields, holiday_count);
    restore_module_help();
}
