// Data maintenance.
//
// Index:
//   [SECTION] Layout       the labels and the table of the eighteen fields
//   [SECTION] Day values   the seventeen texts, the slot limits and the Dow Jones test
//   [SECTION] Field loop   moving through one day's fields
//   [SECTION] Date loop    the date prompt, reading and storing days
#include "timing/maintenance/data_maintenance.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/forms/colour_roles.h"
#include "common/forms/field_editor.h"
#include "common/forms/number_text.h"
#include "common/help/help_viewer.h"
#include "common/host/dos_files.h"
#include "common/host/file_locks.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// [SECTION] Layout

struct Label {
    int row, column;
    const char* text;
};

constexpr Label labels[] = {
    {4, 4, "Date"},
    {5, 43, "high"},
    {5, 55, "low"},
    {5, 67, "close"},
    {6, 4, "Dow Jones Industrial Average"},
    {7, 4, "New York Stock Exchange Index"},
    {8, 4, "Standard & Poor's 500 Index"},
    {11, 4, "New York Stock Exchange:"},
    {11, 43, "number"},
    {11, 55, "volume"},
    {12, 4, "Advancing Issues"},
    {13, 4, "Declining Issues"},
    {14, 4, "Unchanged Issues"},
    {16, 4, "Issues Making New Highs"},
    {17, 4, "Issues Making New Lows"},
};

// One value field: where it sits, what it takes, its neighbours, and the slot of the
// day record it edits.
struct ValueField {
    FieldLayout field;
    int slot;
};

constexpr const char* price_max = "999999.99";
constexpr const char* count_max = "999999";
// The largest volume a record slot holds: today's NYSE volumes run well past a million
// thousand shares, so the limit is the slot's own.
constexpr const char* volume_max = "16777215";

constexpr int value_field_count = 17;
constexpr int last_value_field = 16;
constexpr int date_field = 17;
constexpr int field_count = 18;

constexpr ValueField value_fields[value_field_count] = {
    // {row, column, links up, right, down and left, required, length, type, help, choices, maximum, minimum,
    //  prompt}, slot
    {{6, 40, 0, 1, 3, 0, 0, 10, 'M', 3, "", price_max, "0", "Enter DJIA intraday high, F1 for help, or ESCape to exit."}, 8},
    {{6, 52, 1, 2, 4, 0, 0, 10, 'M', 4, "", price_max, "0", "Enter DJIA intraday low, F1 for help, or ESCape to exit."}, 9},
    {{6, 64, 2, 3, 5, 1, 0, 10, 'M', 5, "", price_max, "0", "Enter DJIA closing value, F1 for help, or ESCape to exit."}, 10},
    {{7, 40, 0, 4, 6, 2, 0, 10, 'M', 6, "", price_max, "0", "Enter NYSE Index intraday high, F1 for help, or ESCape to exit."}, 11},
    {{7, 52, 1, 5, 7, 3, 0, 10, 'M', 7, "", price_max, "0", "Enter NYSE Index intraday low, F1 for help, or ESCape to exit."}, 12},
    {{7, 64, 2, 6, 8, 4, 0, 10, 'M', 8, "", price_max, "0", "Enter NYSE Index closing value, F1 for help, or ESCape to exit."}, 13},
    {{8, 40, 3, 7, 9, 5, 0, 10, 'M', 9, "", price_max, "0", "Enter S&P 500 Index intraday high, F1 for help, or ESCape to exit."}, 14},
    {{8, 52, 4, 8, 10, 6, 0, 10, 'M', 10, "", price_max, "0", "Enter S&P 500 Index intraday low, F1 for help, or ESCape to exit."}, 15},
    {{8, 64, 5, 9, 10, 7, 0, 10, 'M', 11, "", price_max, "0", "Enter S&P 500 Index closing value, F1 for help, or ESCape to exit."}, 16},
    {{12, 43, 6, 10, 11, 8, 0, 6, 'N', 12, "", count_max, "0", "Enter number of NYSE advancing issues, F1 for help, or ESCape to exit."}, 0},
    {{12, 52, 7, 11, 12, 9, 0, 10, 'N', 13, "", volume_max, "0", "Enter advancing volume in thousands, F1 for help, or ESCape to exit."}, 5},
    {{13, 43, 9, 12, 13, 10, 0, 6, 'N', 14, "", count_max, "0", "Enter number of NYSE declining issues, F1 for help, or ESCape to exit."}, 1},
    {{13, 52, 10, 13, 14, 11, 0, 10, 'N', 15, "", volume_max, "0", "Enter declining volume in thousands, F1 for help, or ESCape to exit."}, 6},
    {{14, 43, 11, 14, 15, 12, 0, 6, 'N', 16, "", count_max, "0", "Enter number of NYSE issues unchanged, F1 for help, or ESCape to exit."}, 2},
    {{14, 52, 12, 15, 15, 13, 0, 10, 'N', 17, "", volume_max, "0", "Enter unchanged volume in thousands, F1 for help, or ESCape to exit."}, 7},
    {{16, 43, 13, 16, 16, 14, 0, 6, 'N', 18, "", count_max, "0", "Enter number of securities making new highs on NYSE, or ESCape to exit."}, 3},
    {{17, 43, 15, 16, 16, 15, 0, 6, 'N', 19, "", count_max, "0", "Enter number of securities making new lows on NYSE, or ESCape to exit."}, 4},
};

constexpr const char* date_prompt = "Enter data date, F1 for Help, or ESCape to exit.";
constexpr FieldLayout date_layout{4, 12, 0, 0, 0, 0, 0, 9, 'D', 2, "", "", "", date_prompt};

// The rows whose value cells are cleared between days; row 11 holds only the column
// headings, which stay.
constexpr int value_rows[] = {17, 16, 15, 14, 13, 12, 8, 7, 6};

// The first day before which no date is taken: Monday 5 January 1970.
constexpr int16_t earliest_day = -3647;

void build_fields(field_def* fields) {
    for (int k = 0; k < value_field_count; ++k) fields[k] = make_field(value_fields[k].field);
    fields[date_field] = make_field(date_layout);
}

void draw_screen() {
    const ColourPair text = text_colours(), frame = frame_colours();
    clear_screen(text.fg, text.bg);
    draw_box(3, 19, 1, 78, 3, frame.fg, frame.bg, title_colour(), " Data Maintenance ");
    draw_divider(10, 1, 77, frame.fg, frame.bg);
    for (const Label& l : labels) put_text_at(l.row, l.column, text.fg, text.bg, l.text);
}

// [SECTION] Day values

using DayTexts = std::array<std::string, value_field_count>;  // in record-slot order

// The texts of a stored day.  A price shows the hundredths the file holds, as they are.
DayTexts texts_of(const DaySlot& slot) {
    DayTexts texts;
    for (int k = 0; k < value_field_count; ++k) {
        const int32_t v = slot_field(slot, k);
        char text[16];
        if (day_fields[static_cast<size_t>(k)].kind == DayFieldKind::price) std::snprintf(text, sizeof text, "%d.%02d", v / 100, v % 100);
        else std::snprintf(text, sizeof text, "%d", v);
        texts[static_cast<size_t>(k)] = text;
    }
    return texts;
}

// The slot of the day the texts describe: counts and volumes as their numbers, whole
// parts held to their fields; prices to the cent of what was typed, rounded on its
// decimal digits, so 2012.335 is stored as 2012.34 and no price passes through a float.
DaySlot slot_of(const DayTexts& texts) {
    DayRecord record;
    for (int k = 0; k < value_field_count; ++k) set_day_field(record, k, number_value(texts[static_cast<size_t>(k)].c_str()));
    DaySlot slot{};
    encode_day(slot, 0, record);
    for (int k = 0; k < value_field_count; ++k)
        if (day_fields[static_cast<size_t>(k)].kind == DayFieldKind::price)
            set_slot_field(slot, k, static_cast<int32_t>(hundredths_of_text(texts[static_cast<size_t>(k)].c_str())));
    return slot;
}

// A text right-aligned in its field's cells, in the data colours.
void show_value(const field_def& f, const std::string& text) {
    const ColourPair data = data_colours();
    const size_t cells = static_cast<size_t>(f.length - 1);
    const std::string shown = text.size() > cells ? text.substr(text.size() - cells) : text;
    put_text_at(f.row, f.column + static_cast<int>(cells - shown.size()), data.fg, data.bg, shown.c_str());
}

// Why a value cannot be stored in its record slot, or nullptr when it can.  A value
// beyond the slot would come back wrapped or cut, so it is never stored.
const char* slot_refusal(int slot, const std::string& text) {
    const double v = number_value(text.c_str());
    switch (day_fields[static_cast<size_t>(slot)].kind) {
        case DayFieldKind::count:
            if (v > day_count_max) return "At most 32767 issues fit in KEL.HST: type a smaller number, or ESCape to undo.";
            return nullptr;
        case DayFieldKind::volume:
            if (v > day_volume_max) return "At most 16777215 thousand shares fit in KEL.HST: type less, or ESCape to undo.";
            return nullptr;
        case DayFieldKind::price:
            // The hundredths the file would hold, rounded on the typed digits.
            if (hundredths_of_text(text.c_str()) > day_hundredths_max)
                return "At most 167772.15 fits in KEL.HST: type a smaller value, or ESCape to undo.";
            return nullptr;
    }
    return nullptr;
}

constexpr int dow_jones_pass = -1;

// The Dow Jones high, low and close must agree: the field to correct (0 the high,
// 1 the low), or dow_jones_pass.  The other indexes and the counts are not tested.
int dow_jones_test(const DayTexts& texts) {
    const double high = number_value(texts[8].c_str());
    const double low = number_value(texts[9].c_str());
    const double close = number_value(texts[10].c_str());
    if (high < low || high < close) return 0;
    if (low > close) return 1;
    return dow_jones_pass;
}

void set_initial(field_def& f, const std::string& text) {
    const size_t n = std::min(text.size(), static_cast<size_t>(f.length - 1));
    std::memcpy(f.initial, text.data(), n);
    f.initial[n] = '\0';
}

// [SECTION] Field loop

// Edits one value field until its text fits the record slot.  A refused value is
// edited again with the reason as the prompt; Esc on a value still refused brings back
// the text the field had before.
int edit_value(field_def& f, std::string& text, int slot, int* key) {
    const std::string before = text;
    const char* prompt = f.prompt;
    bool refused = false;
    int extended = 0;
    for (;;) {
        set_initial(f, text);
        extended = edit_field(f, key);
        text = f.result;
        const char* reason = slot_refusal(slot, text);
        if (reason == nullptr) break;
        if (refused && extended == 0 && *key == key_esc) {
            text = before;
            const ColourPair data = data_colours();
            set_cursor(f.row, f.column);
            put_cells(f.length - 1, ' ', data.fg, data.bg);
            show_value(f, text);
            break;
        }
        beep();
        f.prompt = reason;
        refused = true;
    }
    f.prompt = prompt;
    set_initial(f, text);
    return extended;
}

// Moves through the fields of one day, starting at the DJIA high, until a key ends the
// day: Up on the first row's fields, Down, Enter or a full field on the last field, or
// Esc anywhere.
void field_loop(field_def* fields, DayTexts& texts) {
    int current = 0;
    for (bool ended = false; !ended;) {
        field_def& f = fields[current];
        const int slot = value_fields[current].slot;
        int key = 0;
        const int extended = edit_value(f, texts[static_cast<size_t>(slot)], slot, &key);
        const bool esc = extended == 0 && key == key_esc;
        int next = current;
        if (extended != 0) {
            switch (key) {
                case key_up:
                    next = f.link_up;
                    if (next == current) ended = true;
                    break;
                case key_pgup: next = 0; break;
                case key_left: next = f.link_left; break;
                case key_right: next = f.link_right; break;
                case key_down:
                    if (current == last_value_field) ended = true;
                    else next = f.link_down;
                    break;
                case key_pgdn: next = last_value_field; break;
                default: break;  // the same field again
            }
        } else if (esc) {
            ended = true;
        } else if (current == last_value_field) {
            ended = true;
        } else {
            next = f.link_right;
        }
        // Nothing past the Dow Jones row is reached while its values disagree.
        if (next > 2) {
            const int named = dow_jones_test(texts);
            if (named != dow_jones_pass) {
                if (!esc) beep();
                next = named;
            }
        }
        current = next;
    }
}

// [SECTION] Date loop

int16_t next_market_day(int16_t d) {
    int32_t next = d;
    do ++next;
    while (next < 32767 && !is_trading_day(static_cast<int16_t>(next), program().parameters.holidays));
    return static_cast<int16_t>(std::min<int32_t>(next, 32767));
}

// A date field's text that holds a whole date: two digits in each group.
bool whole_date(const char* text) {
    if (std::strlen(text) != 8) return false;
    for (int k = 0; k < 8; ++k) {
        const bool separator = k == 2 || k == 5;
        if (separator ? text[k] != program().date_format[3] : (text[k] < '0' || text[k] > '9')) return false;
    }
    return true;
}

void blank_values() {
    for (int row : value_rows) blank_cells(row, 40, 36);
}

// While a tool finishes writing the history, the message line says whom the screen waits for.
void tell_waiting(const LockHolder& holder, void*) {
    const ColourPair in = input_colours();
    (void)show_notice(lock_waiting(history_path().c_str(), holder).c_str(), in.fg, in.bg);
}

}  // namespace

void data_maintenance() {
    draw_screen();
    // The history is this session's to write from before its header is read until the
    // screen ends; a tool writing it is waited for a moment, any other writer refuses
    // the session.  A history the user may only read needs no lock: nothing is stored.
    const std::string path = history_path();
    LockHolder holder;
    const int locked = host_lock_file(path.c_str(), FileWriter::data_maintenance, &holder, tell_waiting, nullptr);
    if (locked == lock_held) {
        const ColourPair in = input_colours();
        (void)notice_and_wait(lock_refusal(path.c_str(), holder).c_str(), in.fg, in.bg);
        return;
    }
    int16_t first_date = 0, last_date = 0, block_count = 0;
    const int handle = open_history(&first_date, &last_date, &block_count);
    if (handle < 0 && !history_open_problem().empty()) {
        // The file is there but is no history that can be read: say what is wrong with it.
        const ColourPair in = input_colours();
        notice_and_wait(history_open_problem().c_str(), in.fg, in.bg);
        host_unlock_file(path.c_str());
        return;
    }
    if (handle < 0) {
        show_help_noted(1, location_note(history_path().c_str()));
        host_unlock_file(path.c_str());
        return;
    }

    DayTexts texts;
    field_def fields[field_count];
    build_fields(fields);
    allocate_field_buffers(fields, field_count);
    field_def& date = fields[date_field];
    const ColourPair data = data_colours();

    bool have_day = false;        // a date has been typed and converted
    int16_t day_last_used = 0;
    bool move_on = false;         // the offer moves on from the day last used
    bool raise_known = false;     // a day was accepted: the history's last date may rise
    bool raise_follows = false;   // the offer after an accepted day counts as entered
    int16_t raise_to = 0;
    std::string notice;           // shown instead of the date prompt at its next edit

    for (;;) {
        if (have_day && move_on && day_last_used < program().end_date) {
            day_last_used = next_market_day(day_last_used);
            if (raise_follows) raise_to = day_last_used;
        }
        move_on = true;
        set_initial(date, day_to_text(have_day ? day_last_used : program().end_date));
        date.prompt = notice.empty() ? date_prompt : notice.c_str();
        int key = 0;
        const int extended = edit_field(date, &key);
        date.prompt = date_prompt;
        notice.clear();
        if (extended == 0 && key == key_esc) break;

        if (!whole_date(date.result)) {
            beep();
            notice = std::string("Type the date as ") + field_mask(date) + ", F1 for Help, or ESCape to exit.";
            move_on = false;  // the same date is offered again
            continue;
        }
        int16_t day = date_to_day(date.result);
        day_last_used = day;
        have_day = true;
        if (day > first_date && day <= program().end_date) {
            if (day < earliest_day) day = earliest_day;
            // A weekend or a holiday means the market day before it.
            while (day > first_date && !is_trading_day(day, program().parameters.holidays)) --day;
        }
        if (day <= first_date || day > program().end_date) {
            // The history's first date holds the file's header: no day is stored there.
            beep();
            const std::string from = day_to_text(history_day_of_slot(first_date, 1));
            notice = "Dates from " + from + " to " + day_to_text(program().end_date) + " can be entered, F1 for Help, or ESCape to exit.";
            raise_follows = false;
            continue;
        }
        raise_known = true;
        raise_follows = true;
        raise_to = day_last_used;

        put_text_at(4, 12, data.fg, data.bg, day_to_text(day));
        DaySlot stored{};
        if (read_day_slot(handle, first_date, day, &stored, &block_count) < 0) {
            beep();
            notice = "The day could not be read from KEL.HST; enter another date, or ESCape to exit.";
            continue;
        }
        texts = texts_of(stored);
        for (int k = 0; k < value_field_count; ++k)
            show_value(fields[k], texts[static_cast<size_t>(value_fields[k].slot)]);

        field_loop(fields, texts);

        if (dow_jones_test(texts) != dow_jones_pass) {
            notice = "The day was not stored: its DJIA high, low and close do not agree.";
        } else if (write_day_slot(handle, first_date, day, slot_of(texts)) < 0 || dos_commit(handle) != 0) {
            // A day is on the disk before the next date is asked for: stored means kept.
            beep();
            notice = "The day was NOT stored: KEL.HST could not be written (disk full or read-only?).";
        }
        blank_values();
    }

    if (close_history(handle, last_date, raise_known ? raise_to : last_date) < 0) {
        const ColourPair in = input_colours();
        notice_and_wait("KEL.HST could not be updated with the last date entered. Press any key.", in.fg, in.bg);
    }
    host_unlock_file(path.c_str());
    free_field_buffers(fields, field_count);
}
