// The market timing screen's start-up, key loop and shut-down.
//
// Index
//   [SECTION] Keys and texts
//   [SECTION] Cursor and ratings
//   [SECTION] Periods
//   [SECTION] Dialogs over the chart
//   [SECTION] Start-up and shut-down
//   [SECTION] The key loop
//
// The screen owns the graphics mode for its whole run.  Every redraw goes through the
// layout and chart operations over one TimingScreen record; the engine computes, the
// screen draws what it computed.
#include "timing/screen/timing_screen.h"

#include "common/files/calendar.h"
#include "common/files/history_file.h"
#include "common/files/system_parameters.h"
#include "common/forms/colour_roles.h"
#include "common/forms/graphic_field.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/help/help_viewer.h"
#include "common/help/message_browser.h"
#include "common/host/host.h"
#include "common/program_settings.h"
#include "common/tui/text_filter.h"
#include "common/tui/text_screen.h"
#include "timing/engine/indicator_table.h"
#include "timing/engine/indicators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/rating.h"
#include "timing/history_loader.h"
#include "timing/screen/charts.h"
#include "timing/screen/constants_editor.h"
#include "timing/screen/layout.h"
#include "timing/plot_settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// [SECTION] Keys and texts ---------------------------------------------------------------

constexpr int16_t key_help_messages[] = {20, 21, 22, 23, 24};
constexpr int16_t date_help_messages[] = {102, 103};
constexpr int16_t no_history_message[] = {1};
constexpr int16_t earliest_end_date = -3408;  // 1 September 1970

constexpr const char computing_text[] = "Computing .....";
constexpr const char keys_hint[] = "Press F1 for indicator explanation or ESCape to quit.";
constexpr const char pages_hint[] = "Press PgDn or PgUp for next screen, or ESCape to quit.";
constexpr const char rules_hint[] = "Press PgDn or PgUp for next or prior rule, or ESCape to quit.";
constexpr const char exit_hint[] = "Press ESCape key to exit.";

// The keys that open an input over the chart: the end date (D) and the indicator
// constants (Ctrl-Enter).  The keys typed after one belong to that input.
bool opens_input(KeyEvent k) { return k.extended == 0 && (k.code == 'D' || k.code == 'd' || k.code == key_ctrl_enter); }

// The loop's own flags, beside the screen state.
struct LoopFlags {
    bool first_pass = true;
    bool full_redraw = true;
};

int16_t last_loaded_date(const TimingScreen& s) { return s.ws->day_date[history_slots - 1]; }
int16_t window_date(const TimingScreen& s, int j) {
    return s.ws->day_date[static_cast<size_t>(j + window_offset)];
}

void show_computing(const TimingScreen& s) {
    draw_text(0, computing_text, program().parameters.colour_scheme.plot_data, 200, px(11 * s.chart_unit + s.panel_half_height));
}

void clear_computing(const TimingScreen& s) {
    fill_size(200, px(11 * s.chart_unit + s.panel_half_height + 1), 120, px(s.cell_height + 1),
              program().parameters.colour_scheme.screen_bg);
}

// [SECTION] Cursor and ratings -------------------------------------------------------------

bool reaches_90(const DayRating& r) { return shown_percent(r.up) >= 90 || shown_percent(r.down) >= 90; }

void rate_and_show(TimingScreen& s) {
    rate_day(*s.ws, s.cursor_day, &s.rating);
    draw_rating(s);
}

// Ctrl-Left and Ctrl-Right: the next day in the direction whose up or down rating shows
// as 90 or more.  One full circuit without such a day leaves the cursor where it was.
int search_rated_day(const TimingScreen& s) {
    const int start = s.cursor_day;
    int day = start;
    for (int n = 0; n < 146; ++n) {
        day = step_cursor(s, day, 1);
        if (day == start) return start;
        DayRating r;
        rate_day(*s.ws, day, &r);
        if (reaches_90(r)) return day;
    }
    return start;
}

// [SECTION] Periods ----------------------------------------------------------------------------

// The view not on screen is computed again before it is next shown.
void mark_other_view(TimingScreen& s) {
    if (s.view == 1) s.refresh_view2 = true;
    else s.refresh_view1 = true;
}

// The readouts of the view on screen; a view due for it has its indicators computed
// first (the ZigZag from the charted index).
void draw_current_readouts(TimingScreen& s) {
    bool& due = s.view == 1 ? s.refresh_view1 : s.refresh_view2;
    if (due) {
        run_computations(*s.ws, *s.k, view_computations(s.view), s.price_index);
        due = false;
    }
    if (s.view == 1) draw_view1_readouts(s);
    else draw_view2_readouts(s);
}

// The analysis of a freshly loaded period and the upper chart it draws.
void analyse_and_draw(TimingScreen& s) {
    show_computing(s);
    analyse_period(*s.ws, s.price_index);
    // The analysis' DJIA pass finds the DJIA title on screen first.
    draw_price_chart(s, djia_index);
    draw_price_readouts(s);
    draw_trend(s);
}

void enter_end_date(TimingScreen& s) {
    char text[9];
    std::snprintf(text, sizeof text, "%s", day_to_text(window_date(s, s.cursor_day)));
    for (;;) {
        int key = 0;
        const int extended = edit_graphic_field(&key, 1, 41, 0, sizeof text, 'D', text, date_help_messages, 2);
        if (extended == 0 && key == key_esc) {
            draw_cursor_date(s, window_date(s, s.cursor_day));
            return;
        }
        const int16_t day = date_to_day(text);
        if (day == last_loaded_date(s)) return;
        program().end_date = day;
        mark_other_view(s);
        if (load_period(s, 2) == 1) return;
        if (program().end_date > last_loaded_date(s)) {
            program().end_date = last_loaded_date(s);
            draw_cursor_date(s, last_loaded_date(s));
        }
    }
}

// [SECTION] Dialogs over the chart ----------------------------------------------------------

void show_help_pages(TimingScreen& s) {
    if (browse_messages(key_help_messages, 5, browse_pick, keys_hint) != 1) return;
    const IndicatorEntry* entry = find_indicator(s.view, s.selected);
    if (entry == nullptr) return;
    int16_t pages[16] = {};
    const int count = std::min<int>(entry->help_count, 16);
    for (int n = 0; n < count; ++n) pages[n] = static_cast<int16_t>(entry->help_first + n);
    browse_messages(pages, count, browse_after_pick, pages_hint);
}

void open_constants_editor(TimingScreen& s) {
    const int changed = edit_constants(s);
    if (s.selected == 1 && s.view == 2) {
        // The MACD dialog runs under the rating box: it comes back whole.
        fill_size(col_x(s, 64), row_y(s, 25), col_x(s, 15), px(3 * s.cell_height - 2), program().parameters.colour_scheme.screen_bg);
        draw_rating_box(s);
        draw_rating(s);
    }
    if (changed != 0) {
        s.constants_changed = true;
        replot_panel(s, 0);
        refresh_highlight(s);
        draw_direction_arrow(s);
    }
}

void switch_view(TimingScreen& s) {
    s.view = static_cast<int16_t>(3 - s.view);
    if (s.view == 1) draw_labels(s, false);
    else draw_view2_labels(s);
    draw_current_readouts(s);
    refresh_highlight(s);
    replot_panel(s, 0);
}

// '+': DJIA, then NYSE Composite, then S&P 500, then the DJIA again.
void next_price_index(TimingScreen& s) {
    forget_markers(s);  // the chart redraw below erases them
    s.price_index = static_cast<int16_t>((s.price_index + 1) % 3);
    const int title_before = s.ws->previous_index;
    price_pane(*s.ws, s.price_index, false);
    draw_price_chart(s, title_before);
    run_computations(*s.ws, *s.k, computation_bit(Computation::zigzag), s.price_index);
    if (s.zoom_state != zoom_off || (s.selected == 12 && s.view == 2)) replot_panel(s, 0);
}

// [SECTION] Start-up and shut-down ---------------------------------------------------------------

struct SavedSettings {
    int16_t board_code, colour_display;
    bool colours_forced;
    uint16_t screen_fg, screen_bg, plot_data, plot_selection;
};

SavedSettings start_screen(TimingScreen& s) {
    SavedSettings saved{program().board_code, program().colour_display, false, 0, 0, 0, 0};
    close_history_reader(&s.history);  // the last run closed it; the reset below must never lose an open file
    s = TimingScreen{};
    s.start_end_date = program().end_date;
    // A CGA named in the parameters limits an EGA or VGA board code to the CGA.
    if (program().parameters.graphics_board == "CGA" && program().board_code > 2) {
        program().board_code = 2;
        program().colour_display = 0;
    }
    s.board = program().board_code;
    s.colour_screen = program().colour_display == 1 && (program().board_code == 3 || program().board_code == 5);
    if (!s.colour_screen) {
        // Monochrome: every label, value and highlight in colour 7 on 0 for this run only.
        ColourScheme& c = program().parameters.colour_scheme;
        saved.colours_forced = true;
        saved.screen_fg = c.screen_fg;
        saved.screen_bg = c.screen_bg;
        saved.plot_data = c.plot_data;
        saved.plot_selection = c.plot_selection;
        c.screen_fg = 7;
        c.screen_bg = 0;
        c.plot_data = 7;
        c.plot_selection = 7;
    }
    int display_class = 0;
    start_graphics(program().board_code, program().colour_display, 0, &display_class, program().parameters.colour_scheme.screen_bg);
    set_screen_geometry(s, display_class);
    (void)load_plot_settings(program().parameters.data_path, *s.k);
    return saved;
}

void end_screen(TimingScreen& s, const SavedSettings& saved) {
    close_history_reader(&s.history);
    std::string not_saved;
    if (s.constants_changed && save_plot_settings(program().parameters.data_path, *s.k, &not_saved) != 0 &&
        not_saved.empty())
        not_saved = "KEL.PLT cannot be written";
    if (saved.colours_forced) {
        ColourScheme& c = program().parameters.colour_scheme;
        c.screen_fg = saved.screen_fg;
        c.screen_bg = saved.screen_bg;
        c.plot_data = saved.plot_data;
        c.plot_selection = saved.plot_selection;
    }
    if (program().board_code == 1) install_hercules_driver(0);
    set_video_mode(program().text_mode, 0, program().parameters.colour_scheme.screen_bg);
    program().board_code = saved.board_code;
    program().colour_display = saved.colour_display;
    // Constants that could not be saved are not lost without a word: the text screen says
    // so, and why, until a key is pressed.
    if (!not_saved.empty()) {
        const std::string text = not_saved + ": the changed constants were not saved. Press any key.";
        ColourPair in = input_colours();
        if (in.fg == in.bg) in = {0, 7};  // no parameter file: the notice is shown all the same
        (void)notice_and_wait(text.c_str(), in.fg, in.bg);
    }
}

// The first period: gives false when the history cannot be shown.
bool show_first_period(TimingScreen& s) {
    draw_labels(s, true);
    const int loaded = load_history_open(*s.ws, s.history, history_slots, program().end_date, s.chart_unit);
    if (loaded < 0) {
        if (loaded == load_no_file && !history_open_problem().empty()) {
            // The file is there but cut short: say so on the strip under the chart.
            const ColourScheme& c = program().parameters.colour_scheme;
            beep();
            // Two lines of 80 characters at most, broken at a blank, above the key's hint.
            const std::string& why = history_open_problem();
            size_t cut = why.size() <= 80 ? why.size() : why.rfind(' ', 80);
            if (cut == std::string::npos || cut == 0) cut = std::min<size_t>(why.size(), 80);
            const std::string first = why.substr(0, cut);
            const std::string second = cut < why.size() ? why.substr(cut + 1, 80) : "";
            const int y = row_y(s, 25) - 2;
            fill_box(0, y - 3 * px(s.cell_height) + 2, video().surface.width - 1, row_y(s, 25), c.screen_bg);
            draw_text(0, first.c_str(), c.plot_data, 0, y - 2 * px(s.cell_height));
            draw_text(0, second.c_str(), c.plot_data, 0, y - px(s.cell_height));
            draw_text(0, exit_hint, c.screen_fg, col_x(s, 5), y);
            int code = 0;
            read_key(&code);
        } else if (loaded == load_no_file) {
            // Where the message's data path is on this computer, on two rows above the
            // hint's strip, as wide as the charts (the labels stand to their right): the
            // screen holds no chart yet, and ends after the message.
            const ColourScheme& c = program().parameters.colour_scheme;
            const std::vector<std::string> note = wrap_text(location_note(history_path().c_str()), 60);
            for (size_t k = 0; k < std::min<size_t>(note.size(), 2); ++k)
                draw_text(0, note[k].c_str(), c.plot_data, 0, row_y(s, 21 + static_cast<float>(k)) - 2);
            browse_messages(no_history_message, 1, browse_plain, exit_hint);
        }
        return false;
    }
    analyse_and_draw(s);
    draw_current_readouts(s);
    refresh_highlight(s);
    clear_computing(s);
    histogram_plot(s, s.ws->phase);
    draw_period_date_axis(s);
    forget_markers(s);
    draw_direction_arrow(s);
    return true;
}

// [SECTION] The key loop ---------------------------------------------------------------------------

enum class KeyResult { stay, move, redraw_without_rating, leave };

KeyResult handle_key(TimingScreen& s, int code, int extended) {
    if (extended != 0) {
        switch (code) {
            case key_f1: show_help_pages(s); return KeyResult::stay;
            case key_up:
            case key_down:
                replot_panel(s, code == key_up ? -1 : 1);
                return KeyResult::stay;
            case key_left:
            case key_right:
                s.direction = code == key_right ? 1 : 0;
                draw_direction_arrow(s);
                s.cursor_day = static_cast<int16_t>(step_cursor(s, s.cursor_day, 1));
                return KeyResult::move;
            case key_ctrl_left:
            case key_ctrl_right:
                s.direction = code == key_ctrl_right ? 1 : 0;
                draw_direction_arrow(s);
                s.cursor_day = static_cast<int16_t>(search_rated_day(s));
                return KeyResult::move;
            default: return KeyResult::stay;
        }
    }
    switch (code) {
        case key_ctrl_enter: open_constants_editor(s); return KeyResult::stay;
        case key_enter: switch_view(s); return KeyResult::stay;
        case key_esc: return KeyResult::leave;
        case key_plus: next_price_index(s); return KeyResult::redraw_without_rating;
        case '?':
            browse_messages(s.rating.fired.data(), rating_slots, browse_plain, rules_hint);
            return KeyResult::stay;
        case 'D':
        case 'd': enter_end_date(s); return KeyResult::stay;
        case 'L':
        case 'l':
        case 'R':
        case 'r': {
            mark_other_view(s);
            (void)load_period(s, code == 'L' || code == 'l' ? 1 : 0);
            return KeyResult::stay;
        }
        default: break;
    }
    if (code >= '0' && code <= '9') {
        const int n = code == '0' ? 9 : code - '0';  // 0 moves as far as 9
        s.cursor_day = static_cast<int16_t>(step_cursor(s, s.cursor_day, n));
        return KeyResult::move;
    }
    return KeyResult::stay;
}

void run_key_loop(TimingScreen& s) {
    LoopFlags flags;
    for (;;) {
        if (!flags.first_pass) {
            draw_price_readouts(s);
            draw_trend(s);
            if (flags.full_redraw) {
                draw_current_readouts(s);
                refresh_highlight(s);
            } else if (s.view == 2) {
                // Only the ZigZag follows the charted index.
                draw_indicator_readout(s, 18);
                if (s.selected == 12) refresh_highlight(s);
            }
        }
        flags.first_pass = false;
        draw_day_markers(s);
        if (flags.full_redraw) rate_and_show(s);
        flags.full_redraw = true;

        for (;;) {
            // A held key does not run the screen away: what was typed while it drew is
            // dropped, up to a key that opens an input, which keeps its own keys.
            host_flush_keys_until(opens_input);
            int code = 0;
            const int extended = read_key(&code);
            const KeyResult result = handle_key(s, code, extended);
            if (result == KeyResult::leave) return;
            if (result == KeyResult::stay) continue;
            if (result == KeyResult::redraw_without_rating) {
                flags.full_redraw = false;
                break;
            }
            if (s.zoom_state != zoom_off) replot_panel(s, 0);
            break;
        }
    }
}

}  // namespace

int step_cursor(const TimingScreen& s, int day, int n) {
    const int step = s.direction == 1 ? 1 : -1;
    day += n * step;
    if (day < 20) day += 146;
    if (day > 165) day -= 146;
    // Filler slots before the history's first date carry no close: the cursor passes
    // over them.  A window without any close leaves the cursor on the day reached.
    for (int tries = 0; tries < 146 && !(s.ws->chart_close[static_cast<size_t>(day + window_offset)] > 0); ++tries) {
        day += step;
        if (day == 19) day = 165;
        if (day == 166) day = 20;
    }
    return day;
}

int load_period(TimingScreen& s, int how) {
    const int16_t last_loaded = last_loaded_date(s);
    int end = 0;
    if (how == 1) {
        end = std::min(last_loaded, program().end_date) - 120;
        while (end < 32767 && day_of_week(static_cast<int16_t>(end), program().parameters.holidays) > day_friday) ++end;
    } else {
        if (how == 0) {
            if (program().end_date == s.start_end_date) {
                beep();
                return 0;
            }
            end = program().end_date + 120;
        } else {
            end = program().end_date;
        }
        end = std::min<int>(end, s.start_end_date);
        while (end > earliest_end_date && !is_trading_day(static_cast<int16_t>(end), program().parameters.holidays)) --end;
    }
    program().end_date = static_cast<int16_t>(std::max<int>(end, earliest_end_date));

    if (load_history_open(*s.ws, s.history, history_slots, program().end_date, s.chart_unit) < 0) {
        program().end_date = last_loaded;
        beep();
        return 0;
    }
    // A new period starts on its last day, moving left.
    s.cursor_day = 165;
    s.direction = 0;
    const int bg = program().parameters.colour_scheme.screen_bg;
    fill_size(328, row_y(s, 1), 80, px(s.cell_height), bg);
    fill_box(40, px(s.chart_unit - 1), 480, s.display_class == 1 ? 177 : 314, bg);
    if (s.display_class == 1) fill_box(0, 179, 510, row_y(s, 24) - 1, bg);
    else fill_box(0, 315, 510, row_y(s, 24) + (s.display_class == 0 ? 3 : 1), bg);

    analyse_and_draw(s);
    (s.view == 1 ? s.refresh_view1 : s.refresh_view2) = true;  // the period is new to the view on screen
    draw_current_readouts(s);
    if (s.zoom_state != zoom_off) s.zoom_state = zoom_reloaded;
    else draw_period_date_axis(s);

    clear_computing(s);
    replot_panel(s, 0);
    refresh_highlight(s);
    draw_direction_arrow(s);
    forget_markers(s);
    draw_day_markers(s);
    rate_and_show(s);
    return 1;
}

void run_timing_screen() {
    static TimingScreen screen;
    const SavedSettings saved = start_screen(screen);
    if (show_first_period(screen)) run_key_loop(screen);
    end_screen(screen, saved);
}
