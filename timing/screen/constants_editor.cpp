// The indicator constants editor.
//
// [SECTION] The bottom strip: saved, cleared, given back
// [SECTION] Fields: one constant typed on text row 25
// [SECTION] The five dialogs
// [SECTION] Dialog and readout
// [SECTION] edit_constants
#include "timing/screen/constants_editor.h"

#include "common/files/system_parameters.h"
#include "common/forms/graphic_field.h"
#include "common/graphics/drawing.h"
#include "common/graphics/modes.h"
#include "common/graphics/text.h"
#include "common/program_settings.h"
#include "common/tui/text_screen.h"
#include "timing/engine/indicator_table.h"
#include "timing/engine/indicators.h"
#include "timing/screen/layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// [SECTION] The bottom strip: saved, cleared, given back

constexpr int field_row = 25;
constexpr int key_default = 127;  // Ctrl-Backspace: the constant's default

struct Strip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<uint8_t> under;
};

// From the chart's lower edge (one pixel lower under the zoomed view) to the bottom of
// text row 25, 64 columns wide.
Strip strip_of(const TimingScreen& s) {
    Strip st;
    st.y0 = (s.display_class == 1 ? 179 : 317) + (s.zoom_state != zoom_off ? 1 : 0);
    st.x1 = col_x(s, 64);
    st.y1 = row_y(s, 25);
    return st;
}

void save_strip(Strip& st) {
    const int32_t bytes = save_size(current_mode(), st.x0, st.y0, st.x1, st.y1);
    if (bytes > 0) {
        st.under.resize(static_cast<size_t>(bytes));
        save_box(st.x0, st.y0, st.x1, st.y1, st.under.data());
    }
}

void clear_strip(const Strip& st) { fill_box(st.x0, st.y0, st.x1, st.y1, program().parameters.colour_scheme.screen_bg); }

// Dialog texts stand on the strip's line, in the label colour.
int text_y(const TimingScreen& s) { return row_y(s, 25) - 3; }

void say(const TimingScreen& s, int x, const std::string& text, int colour) {
    draw_text(0, text.c_str(), colour, x, text_y(s));
}

std::string number(int v) { return std::to_string(v); }

// [SECTION] Fields: one constant typed on text row 25

const ConstantRule& rule(int constant) { return constant_rules[static_cast<size_t>(constant)]; }

int digits(int v) { return static_cast<int>(number(v).size()); }

// One field of a dialog: the constant it edits, where it stands, the text being typed
// and the last value it accepted.
struct Field {
    int constant = 0;
    int column = 0;
    int length = 4;  // three cells
    char text[8] = "";
    int value = 0;
    const int16_t* help = nullptr;
    int help_count = 0;

    void set(int v) {
        value = v;
        std::snprintf(text, sizeof text, "%d", v);
    }
};

Field field_for(const TimingScreen& s, int constant, int column) {
    Field f;
    f.constant = constant;
    f.column = column;
    f.set(constant_at(*s.k, constant));
    return f;
}

struct Ending {
    int key = 0;
    int extended = 0;
    bool left() const { return extended != 0 && key == key_left; }
    bool esc() const { return extended == 0 && key == key_esc; }
};

// Edits a field until it holds a value from lo to hi; Ctrl-Backspace puts the
// constant's default in.  With left_leaves a Left key leaves the field at once and its
// text is not taken (so that the user can go back and change the field it depends on).
Ending edit_field_value(Field& f, int lo, int hi, bool left_leaves) {
    for (;;) {
        Ending e;
        e.extended = edit_graphic_field(&e.key, field_row, f.column, 0, f.length, 'I', f.text, f.help, f.help_count);
        if (left_leaves && e.left()) return e;
        int v = decimal_value(f.text);
        if (e.extended == 0 && e.key == key_default) {
            v = rule(f.constant).default_value;
            std::snprintf(f.text, sizeof f.text, "%d", v);
            show_graphic_field(f.column, field_row, field_normal, f.length - 1, "", f.text);
        }
        if (v >= lo && v <= hi) {
            f.value = v;
            return e;
        }
        beep();
    }
}

int lowest(const Field& f) { return rule(f.constant).minimum; }
int highest(const Field& f) { return rule(f.constant).maximum; }

// The text of a current value with its closing bracket, and its field right after it.
void draw_value(const TimingScreen& s, int x, int value) { say(s, x, number(value) + "]: ", program().parameters.colour_scheme.screen_fg); }
int value_field_column(int value, int base) { return digits(value) + 3 + base; }

// A paired constant still on the wrong side of its partner when the dialog ends is
// moved next to it.
void repair(Field& f, const Field& partner) {
    const int relation = rule(f.constant).relation;
    if (relation < 0 && f.value >= partner.value) f.value = partner.value - 1;
    if (relation > 0 && f.value <= partner.value) f.value = partner.value + 1;
}

// Writes the fields' values into the constants: true when one of them changed.
bool store(TimingScreen& s, const Field* fields, int count) {
    bool changed = false;
    for (int k = 0; k < count; ++k) {
        int16_t& c = constant_at(*s.k, fields[k].constant);
        if (c != fields[k].value) {
            c = static_cast<int16_t>(fields[k].value);
            changed = true;
        }
    }
    return changed;
}

// [SECTION] The five dialogs

bool days_dialog(TimingScreen& s, int constant) {
    const ConstantRule& r = rule(constant);
    const int current = constant_at(*s.k, constant);
    const std::string prompt = std::string("Number of days [") + (r.default_value < 10 ? " " : "") +
                               number(r.default_value) + "/" + number(current) + "]:";
    say(s, 152, prompt, program().parameters.colour_scheme.screen_fg);
    Field f = field_for(s, constant, static_cast<int>(prompt.size()) + 20);
    f.length = digits(r.maximum) + 2;
    const int16_t help[] = {static_cast<int16_t>(r.help_number)};
    f.help = help;
    f.help_count = 1;
    edit_field_value(f, r.minimum, r.maximum, false);
    return store(s, &f, 1);
}

bool two_periods_dialog(TimingScreen& s, int short_constant, int long_constant) {
    const int16_t help[] = {static_cast<int16_t>(rule(short_constant).help_number)};
    const std::string line = "Short term days[" + number(rule(short_constant).default_value) +
                             "/        Intermediate term days [" + number(rule(long_constant).default_value) + "/";
    say(s, 16, line, program().parameters.colour_scheme.screen_fg);
    Field f[2] = {field_for(s, short_constant, 0), field_for(s, long_constant, 0)};
    for (Field& x : f) {
        x.help = help;
        x.help_count = 1;
    }
    int shown_short = f[0].value;
    draw_value(s, 168, shown_short);
    f[0].column = value_field_column(shown_short, 21);
    draw_value(s, 448, f[1].value);
    f[1].column = value_field_column(f[1].value, 56);
    show_graphic_field(f[1].column, field_row, field_normal, f[1].length - 1, "", f[1].text);

    for (;;) {
        const Ending first = edit_field_value(f[0], lowest(f[0]), highest(f[0]), false);
        if (first.esc()) break;
        if (f[0].value != shown_short) {
            // The new short period's text, and its field after it.
            fill_box(168, row_y(s, 24) + 1, 168 + 8 * 8 - 1, row_y(s, 25), program().parameters.colour_scheme.screen_bg);
            shown_short = f[0].value;
            draw_value(s, 168, shown_short);
            f[0].column = value_field_column(shown_short, 21);
            show_graphic_field(f[0].column, field_row, field_normal, f[0].length - 1, "", f[0].text);
        }
        const int lo = std::max(lowest(f[1]), f[0].value + 1);
        const Ending second = edit_field_value(f[1], lo, highest(f[1]), true);
        if (!second.left()) break;
    }
    // A short period left with Esc may stand at or above the long one.
    repair(f[0], f[1]);
    return store(s, f, 2);
}

bool macd_dialog(TimingScreen& s) {
    const int help_number = rule(constant::macd_short).help_number;
    // The MACD's explanation runs over two messages.
    const int16_t help[] = {static_cast<int16_t>(help_number), static_cast<int16_t>(help_number + 1)};
    const std::string line = "Sm Cnst#1(dys)[" + number(rule(constant::macd_short).default_value) +
                             "/        Sm Cnst#2(dys)[" + number(rule(constant::macd_long).default_value) +
                             "/        Sm Cnst SgLn(dys)[" +
                             number(rule(constant::macd_signal_days).default_value) + "/";
    say(s, 0, line, program().parameters.colour_scheme.screen_fg);
    Field f[3] = {field_for(s, constant::macd_short, 0), field_for(s, constant::macd_long, 0),
                  field_for(s, constant::macd_signal_days, 0)};
    constexpr int xs[3] = {144, 352, 576};
    constexpr int bases[3] = {18, 44, 72};
    for (int k = 0; k < 3; ++k) {
        f[k].help = help;
        f[k].help_count = 2;
        draw_value(s, xs[k], f[k].value);
        f[k].column = value_field_column(f[k].value, bases[k]);
        show_graphic_field(f[k].column, field_row, field_normal, f[k].length - 1, "", f[k].text);
    }
    int at = 0;
    while (at < 3) {
        if (at == 0) {
            const Ending e = edit_field_value(f[0], lowest(f[0]), highest(f[0]), false);
            at = e.esc() ? 3 : 1;
        } else if (at == 1) {
            const Ending e = edit_field_value(f[1], std::max(lowest(f[1]), f[0].value + 1), highest(f[1]), true);
            at = e.left() ? 0 : e.esc() ? 3 : 2;
        } else {
            const Ending e = edit_field_value(f[2], lowest(f[2]), highest(f[2]), true);
            at = e.left() ? 1 : 3;
        }
    }
    repair(f[0], f[1]);
    return store(s, f, 3);
}

bool volume_oscillator_dialog(TimingScreen& s) {
    const int16_t help[] = {static_cast<int16_t>(rule(constant::volosc_fast_pct).help_number)};
    const std::string line = "Sm Const#1 (%) [" + number(rule(constant::volosc_fast_pct).default_value) +
                             "/           Sm Const#2 (%) [" +
                             number(rule(constant::volosc_slow_pct).default_value) + "/";
    say(s, 16, line, program().parameters.colour_scheme.screen_fg);
    Field f[2] = {field_for(s, constant::volosc_fast_pct, 0), field_for(s, constant::volosc_slow_pct, 0)};
    constexpr int xs[2] = {168, 408};
    constexpr int bases[2] = {21, 51};
    for (int k = 0; k < 2; ++k) {
        f[k].help = help;
        f[k].help_count = 1;
        draw_value(s, xs[k], f[k].value);
        f[k].column = value_field_column(f[k].value, bases[k]);
        show_graphic_field(f[k].column, field_row, field_normal, f[k].length - 1, "", f[k].text);
    }
    for (;;) {
        const Ending first = edit_field_value(f[0], lowest(f[0]), highest(f[0]), false);
        if (first.esc()) break;
        const Ending second = edit_field_value(f[1], lowest(f[1]), std::min(highest(f[1]), f[0].value - 1), true);
        if (!second.left()) break;
    }
    repair(f[0], f[1]);
    return store(s, f, 2);
}

bool zigzag_dialog(TimingScreen& s) {
    const ConstantRule& r = rule(constant::zigzag_pct);
    const std::string text = "Zigzag constant (%) [" + number(r.default_value) + "/" +
                             number(constant_at(*s.k, constant::zigzag_pct)) + "]: ";
    say(s, 128, text, program().parameters.colour_scheme.screen_fg);
    Field f = field_for(s, constant::zigzag_pct, static_cast<int>(text.size()) + 16);
    const int16_t help[] = {static_cast<int16_t>(r.help_number)};
    f.help = help;
    f.help_count = 1;
    edit_field_value(f, r.minimum, r.maximum, false);
    return store(s, &f, 1);
}

// [SECTION] Dialog and readout

// The dialog of an indicator, from the constants its table entry names.
bool run_dialog(TimingScreen& s, const IndicatorEntry& e) {
    const int first = e.constants[0], second = e.constants[1];
    if (first < 0) return false;
    if (first == constant::macd_short) return macd_dialog(s);
    if (first == constant::volosc_fast_pct) return volume_oscillator_dialog(s);
    if (first == constant::zigzag_pct) return zigzag_dialog(s);
    if (second >= 0) return two_periods_dialog(s, first, second);
    return days_dialog(s, first);
}

// The new readout of the selected indicator, e, for the cursor day.
void show_readout(TimingScreen& s, const IndicatorEntry& e) {
    if (e.constants[0] == constant::zoom_days) return;
    const int row = e.number + 6;
    // The labels of VA%, OBV% and Stoc carry their day counts.
    if (e.label_days >= 0) {
        build_period_labels(s);
        draw_labels(s, false);
    }
    if (e.constants[0] == constant::volidx_days) draw_volume_index_average(s, row);
    else draw_indicator_readout(s, row);
}

}  // namespace

// [SECTION] edit_constants

int edit_constants(TimingScreen& s) {
    Strip strip = strip_of(s);
    save_strip(strip);
    clear_strip(strip);

    const IndicatorEntry* e = find_indicator(s.view, s.selected);
    bool changed = false;
    if (e == nullptr || e->constants[0] < 0) {
        say(s, 16, "This indicator has no constants. Press any key to continue.", program().parameters.colour_scheme.screen_fg);
        int code = 0;
        read_key(&code);
    } else {
        changed = run_dialog(s, *e);
    }

    if (changed) {
        say(s, 224, "Computing ......", program().parameters.colour_scheme.plot_data);
        // What the constants feed; the zoomed view takes its constant when it is next drawn.
        run_computations(*s.ws, *s.k, computation_bit(e->computation), s.price_index);
        show_readout(s, *e);
    }

    if (changed && s.zoom_state != zoom_off) {
        clear_strip(strip);
        draw_text(0, "Press F1 for description of key functions.", program().parameters.colour_scheme.screen_fg, col_x(s, 5),
                  row_y(s, 25) - 2);
    } else if (!strip.under.empty()) {
        restore_box(strip.x0, strip.y0, strip.under.data(), 1);
    }
    draw_direction_arrow(s);
    return changed ? 1 : 0;
}
