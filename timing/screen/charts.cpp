// The charts of the market timing screen: axes, the price chart, the date axis, the
// lower panel's plot styles, the zoomed price view and the tiny digits of their labels.
#include "timing/screen/charts.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/text.h"
#include "common/program_settings.h"
#include "timing/engine/indicator_table.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/series_math.h"
#include "timing/screen/layout.h"

#include <algorithm>
#include <cmath>

namespace {

// The scheme is read at each call, so a changed colour shows with the next drawing.
int fg() { return program().parameters.colour_scheme.screen_fg; }
int bg() { return program().parameters.colour_scheme.screen_bg; }

size_t slot(int j) { return static_cast<size_t>(j); }
// Two index bases run side by side: the loaded series (chart_high, adv_volume, day_date) count
// from the start of the history and take history(j), while the window series (ema7, trin,
// upper_band) take slot(j). Mixing them up reads a different day without any error.
size_t history(int j) { return static_cast<size_t>(j + window_offset); }

// Slots 20 to 165 make 146 days on the screen, three pixels apart.
constexpr int first_day = first_shown_slot;       // 20
constexpr int last_day = window_slots - 1;        // 165
// The axis line stands at column 39 with its ticks to the left, so a box cleared from column 40
// leaves the axis in place.
constexpr int chart_left = 40, chart_right = 480;
constexpr int dash_left = 43;                     // reference lines start at the first bar

// Glyph rows of the tiny digits, bit 3 the leftmost pixel.
constexpr uint8_t tiny_digits[10][5] = {
    {0xF, 0x9, 0x9, 0x9, 0xF}, {0x8, 0x8, 0x8, 0x8, 0x8}, {0xF, 0x1, 0xF, 0x8, 0xF}, {0xF, 0x1, 0xF, 0x1, 0xF},
    {0x9, 0x9, 0xF, 0x1, 0x1}, {0xF, 0x8, 0xF, 0x1, 0xF}, {0xF, 0x8, 0xF, 0x9, 0xF}, {0xF, 0x1, 0x1, 0x1, 0x1},
    {0xF, 0x9, 0xF, 0x9, 0xF}, {0xF, 0x9, 0xF, 0x1, 0x3},
};

// Only the set bits are plotted, so the caller must clear the ground first. The digit indexes the
// table unchecked and has to be 0 to 9. The callers call drawing_done once after their last glyph.
void tiny_glyph(int x, int y, int colour, int digit) {
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            if (tiny_digits[digit][row] & (0x8 >> column)) plot_pixel(x + column, y + row, colour);
}

// A minus or a date's dash: four pixels on the glyphs' middle row.
void tiny_dash(int x, int y, int colour) { draw_line(x, y + 2, x + 3, y + 2, colour); }

// The value comes first, then the limits.
int clamp(int v, int low, int high) { return std::max(low, std::min(high, v)); }

// A real that becomes a pixel coordinate: truncated, kept inside the 16-bit range the
// drawing primitives take.
int pixel(double v) { return truncate_i16(v); }

// A close of zero or less marks a slot without prices. The test uses the DJIA close whichever
// index is charted. Plots that skip such a day keep the last row they drew, so the next day with
// data joins on to that one.
bool has_data(const Workspace& ws, int j) { return ws.djia_close[history(j)] > 0; }

// Rows count downward, so top is the smallest number and the plots subtract a value's height from
// bottom or middle.
struct Panel {
    int top, middle, bottom;
};
Panel panel(const TimingScreen& s) { return {panel_top(s), panel_middle(s), panel_bottom(s)}; }

// The date axis area under the panel, cleared before it is drawn again.
void clear_date_axis_area(TimingScreen& s) {
    // Two boxes, because the area right of column 486 starts a few rows lower. The widest date,
    // such as 10-28-99, is begun at column 470 by draw_date_axis and ends at column 510, the right
    // edge of the second box.
    if (s.display_class == 1) {
        fill_box(0, 178, 486, row_y(s, 24) - 1, bg());
        fill_box(487, 186, 510, row_y(s, 24) - 1, bg());
    } else {
        fill_box(0, 316, 486, s.display_class == 0 ? row_y(s, 24) + 3 : row_y(s, 24) + 1, bg());
        fill_box(487, 322, 510, row_y(s, 24) + 1, bg());
    }
}

void clear_lower_panel(TimingScreen& s) {
    fill_box(chart_left, px(12 * s.chart_unit - 1), chart_right, panel_bottom(s), bg());
}

// One day of a step line: the level of the day before at x - 1 (when there is one), the
// move at x, the new level at x + 1.
void step(int x, int previous, int y, int colour_before, int colour_move, int colour_after) {
    // Row 0 stands for "no day before", which is why the plots start with previous = 0. With days
    // three pixels apart, the columns x - 1, x and x + 1 of neighbouring days join without a gap.
    if (previous > 0) {
        put_pixel(x - 1, previous, colour_before);
        draw_line(x, previous, x, y, colour_move);
    }
    put_pixel(x + 1, y, colour_after);
}

int panel_marker_y_of(const TimingScreen& s) { return px(12 * s.chart_unit + 2 * s.panel_half_height + 1); }

int plot_colour(PlotColour c) { return c == PlotColour::outside ? program().parameters.colour_scheme.plot_outside : program().parameters.colour_scheme.plot_within; }

}  // namespace

// [SECTION] Tiny digits

int tiny_number(int x, int y, int colour, int32_t n) {
    // Zero and negative numbers draw nothing and leave x where it was; tiny_date relies on its own
    // code for a year of 00.
    if (n <= 0) return x;
    char digits[12];
    int count = 0;
    // The digits are split off lowest first and then read back from the end of the array, so that
    // they are drawn from left to right.
    for (int64_t v = n; v > 0; v /= 10) digits[count++] = static_cast<char>(v % 10);
    while (count > 0) {
        const int digit = digits[--count];
        tiny_glyph(x, y, colour, digit);
        // A 1 is a single column and moves on 3 pixels, the other digits are four columns wide and
        // move on 6: two blank columns follow in both cases.
        x += digit == 1 ? 3 : 6;
    }
    drawing_done();
    return x;
}

// Draws leftward from x, lowest digit first, and returns the x where a further glyph to the left
// would go. For 21 at x = 34 the 1 lands in column 32, x becomes 29, the 2 fills columns 25 to 28
// and 23 is returned.
int tiny_number_right(int x, int y, int colour, int32_t n) {
    // Widened before the sign is dropped, since the lowest 32-bit number has no positive
    // counterpart in 32 bits. The loop below tests at its end, so a 0 is drawn as one digit.
    int64_t v = n < 0 ? -static_cast<int64_t>(n) : n;
    do {
        const int digit = static_cast<int>(v % 10);
        if (digit == 1) {
            tiny_glyph(x - 2, y, colour, 1);
            x -= 5;
        } else {
            tiny_glyph(x - 4, y, colour, digit);
            x -= 6;
        }
        v /= 10;
    } while (v > 0);
    if (n < 0) {
        tiny_dash(x - 4, y, colour);
        x -= 6;
    }
    drawing_done();
    return x;
}

int tiny_date(int x, int y, int colour, int16_t day) {
    int month = 0, day_of_month = 0, year = 0;
    day_to_date(day, &month, &day_of_month, &year);
    // Adding 100 before the second remainder keeps the result in 0 to 99 even for a negative year.
    const int two_digit_year = (year % 100 + 100) % 100;  // the calendar's year text: 2026 shows 26
    // Each part returns the x for the next one. With month 3 begun at x the digit takes 6 pixels,
    // the dash covers x + 6 to x + 9, and the day starts at x + 11.
    x = tiny_number(x, y, colour, month);
    tiny_dash(x, y, colour);
    x = tiny_number(x + 5, y, colour, day_of_month);
    tiny_dash(x, y, colour);
    // Two digits, as the calendar writes the year: 2000 shows 00, 2005 05.
    x += 5;
    if (two_digit_year < 10) {
        tiny_glyph(x, y, colour, 0);
        x += 6;
        // tiny_number would draw nothing for 0, so the second zero is set here and the function
        // ends early.
        if (two_digit_year == 0) {
            tiny_glyph(x, y, colour, 0);
            drawing_done();
            return x + 6;
        }
    }
    return tiny_number(x, y, colour, two_digit_year);
}

// [SECTION] Axes and the price chart

void draw_price_axis(TimingScreen& s) {
    // The unit is turned into whole pixels before it is multiplied, which keeps the ticks evenly
    // spaced. Units 1, 6 and 11 get the long ticks, level with the three numbers of
    // draw_price_labels.
    const int u = px(s.chart_unit);
    draw_line(39, u, 39, 11 * u, fg());
    for (int n = 2; n <= 10; ++n) draw_line(36, n * u, 38, n * u, fg());
    for (int n : {1, 6, 11}) draw_line(34, n * u, 38, n * u, fg());
}

void draw_panel_axis(TimingScreen& s) {
    const int a = panel_top(s);
    const int height = px(2 * s.panel_half_height);
    const int c = a + height;
    draw_line(39, a, 39, c, fg());
    draw_line(34, a, 38, a, fg());
    const int d = height / 8;
    // A panel lower than 8 rows would give a step of 0 and a loop without end. When the height
    // does not divide by 8 the ticks start one row further down: a height of 50 gives d = 6 and
    // ticks at a + 7, a + 13 and so on to a + 43, seven in all.
    if (d > 0) {
        for (int y = a + d + (height % 8 == 0 ? 0 : 1); y < c - 1; y += d) draw_line(36, y, 38, y, fg());
    }
    draw_line(34, c, 38, c, fg());
}

void draw_price_labels(TimingScreen& s, float min, float max) {
    const int rows[3] = {px(s.chart_unit - 1), px(6 * s.chart_unit - 1), px(11 * s.chart_unit - 1)};
    // Each old number is wiped first, because a glyph plots only its own pixels and a shorter
    // number would leave digits of the longer one standing.
    for (int y : rows) fill_box(0, y, 34, y + 4, bg());
    const int32_t top = truncate_i32(static_cast<double>(max) + 0.5);
    const int32_t bottom = truncate_i32(static_cast<double>(min) + 0.5);
    // The middle label is the mean of the two rounded labels, added in 64 bits so that the sum
    // cannot overflow. The division drops a half: 10500 and 10001 give 10250.
    const int32_t mean = static_cast<int32_t>((static_cast<int64_t>(top) + bottom) / 2);
    tiny_number_right(34, rows[0], fg(), top);
    tiny_number_right(34, rows[1], fg(), mean);
    tiny_number_right(34, rows[2], fg(), bottom);
}

// title_before is the index whose title is already on the screen; a value outside 0 to 2 forces
// the title to be drawn. The chosen index decides the bounds and the title only: the bars come
// from the chart_ series of the workspace whatever the index is.
void draw_price_chart(TimingScreen& s, int title_before) {
    // Padded to equal length.
    static const char* const titles[3] = {"New York Stock Exchange Index", "Standard & Poor's 500 Index  ",
                                          "Dow Jones Industrial Average "};
    const Workspace& ws = *s.ws;
    const float U = s.chart_unit;
    int price_index = s.price_index;
    if (price_index < 0 || price_index > 2) price_index = djia_index;
    const PriceBounds b = price_bounds(ws, price_index);

    // The comparison strip below the chart stays while it is shown.
    fill_box(chart_left, px(s.cell_height + 1), chart_right, s.strip_shown ? px(11.5f * U) : px(12 * U - 1), bg());
    if (price_index != title_before) {
        fill_size(col_x(s, 4), row_y(s, 1), col_x(s, 30), row_y(s, 1), bg());
        draw_text(0, titles[price_index], program().parameters.colour_scheme.plot_data, col_x(s, 4), row_y(s, 1) - 1);
    }

    const int chart_top = px(U), chart_bottom = px(11 * U);
    // Without a scale there is nothing to draw the days against.
    const bool scaled = b.scale != 0 && std::isfinite(b.scale);
    // The floor falls on row 11 U and a value one b.scale higher on row U, matching the axis. A
    // value half a scale above the floor gives 11 U - 5 U = 6 U, the long middle tick.
    auto Y = [&](float v) { return pixel(11.0 * U - 10.0 * (static_cast<double>(v) - b.floor) / b.scale); };
    // The bands and the average may lie beyond the price bounds; a dash on or outside the chart's
    // edge rows is dropped rather than moved to the edge.
    auto range_dash = [&](int x, int y) {
        if (chart_top < y && y < chart_bottom) {
            put_pixel(x - 1, y, program().parameters.colour_scheme.plot_ranges);
            put_pixel(x, y, program().parameters.colour_scheme.plot_ranges);
        }
    };
    for (int j = first_day; j <= last_day; ++j) {
        // The positions stored here are read again by line_plot and zoom_view to place or erase
        // the arrows, so the price chart has to be drawn before them.
        ChartPosition& p = s.chart[slot(j)];
        const int x = day_x(j);
        p.x = static_cast<int16_t>(x);
        // Every day still gets a valid position, on the chart's bottom row, so that the code
        // placing arrows never meets a stale one.
        if (!scaled) {
            p.y_top = p.y_bottom = static_cast<int16_t>(chart_bottom);
            continue;
        }
        int y_top = Y(ws.chart_high[history(j)]);
        int y_bottom = Y(ws.chart_low[history(j)]);
        draw_line(x, y_top, x, y_bottom, program().parameters.colour_scheme.plot_price);
        const int up = Y(ws.upper_band[slot(j)]);
        // The stored extent takes in the bands as well as the bar, even where the band's dash was
        // dropped.
        y_top = std::min(y_top, up);
        range_dash(x, up);
        range_dash(x, Y(ws.ema7[slot(j)]));
        const int dn = Y(ws.lower_band[slot(j)]);
        y_bottom = std::max(y_bottom, dn);
        range_dash(x, dn);
        // The close is set last: on a row shared with a band or the average it replaces their
        // pixel at x - 1.
        put_pixel(x - 1, Y(ws.chart_close[history(j)]), program().parameters.colour_scheme.plot_close);
        p.y_top = static_cast<int16_t>(y_top);
        p.y_bottom = static_cast<int16_t>(y_bottom);
    }
    draw_price_labels(s, b.floor, b.ceiling);
    s.title_index = static_cast<int16_t>(price_index);
}

// [SECTION] Date axis

void draw_date_axis(TimingScreen& s, int16_t first, int16_t last) {
    const int y0 = date_axis_y(s);
    draw_line(42, y0, 480, y0, fg());
    // A tick on every Monday: day 20 stands at x = 43, the next Monday 5 - c days later.
    const int c = weekday_of(first);
    // Weekday 0 is Monday, and a week is five slots of three pixels. With c = 2 (Wednesday) the
    // first tick is at 58 - 6 = 52, three days right of 43; on Monday, or for a value outside 1 to
    // 4, it is at 43 itself.
    for (int x = c >= 1 && c <= 4 ? 58 - 3 * c : 43; x <= 480; x += 15) {
        put_pixel(x, y0 + 1, fg());
        put_pixel(x, y0 + 2, fg());
    }
    tiny_date(1, y0 + 9, fg(), first);
    tiny_date(470, y0 + 9, fg(), last);

    // Starting from the month of the first day means the left edge gets no mark; only a change of
    // month does.
    int month = 0, day = 0, year = 0;
    day_to_date(first, &month, &day, &year);
    for (int j = first_day; j <= last_day; ++j) {
        int m = 0;
        day_to_date(s.ws->day_date[history(j)], &m, &day, &year);
        if (m == month) continue;
        const int x = 3 * j - 14;
        draw_line(x, y0 + 1, x, y0 + 4, fg());
        tiny_number(x + 2, y0 + 4, fg(), m);
        month = m;
        // With the loop's own increment the search resumes 16 days, or 48 pixels, further on.
        j += 15;  // a month mark needs room for its number
    }
}

void draw_period_date_axis(TimingScreen& s) {
    draw_date_axis(s, s.ws->day_date[history(first_day)], s.ws->day_date[history(last_day)]);
}

// [SECTION] Panel replot

void replot_panel(TimingScreen& s, int step_by) {
    // A step of 0 draws the current indicator again; other steps wrap within 1 to 12, so 12 + 1
    // selects 1 and 1 - 1 selects 12. What the previous plot left behind is cleared first, and how
    // much depends on whether it had a comparison strip or was the zoomed view.
    const int view = s.view;
    const int old = s.selected;
    int now = old + step_by;
    while (now < 1) now += 12;
    while (now > 12) now -= 12;
    s.selected = static_cast<int16_t>(now);
    if (now != old) move_highlight(s);

    // On the two-colour 640 x 200 board the frame's erasure cuts into these labels.
    if (s.board == 2) {
        if (view == 1 && ((old == 9 && step_by == -1) || (old == 10 && step_by == 1)))
            draw_text(0, "Money FLW", fg(), col_x(s, 61), row_y(s, 15));
        if (view == 2 && old == 12 && step_by != 0) draw_text(0, "ZigZag", fg(), col_x(s, 61), row_y(s, 18));
    }

    if (s.strip_shown) {
        // The strip of a two-line plot begins above the panel, so the clearing starts at 11.5
        // units instead of 12. The flag is changed before the day markers are drawn, the same
        // order as in line_plot.
        fill_box(chart_left, px(11.5f * s.chart_unit), chart_right, panel_bottom(s), bg());
        s.strip_shown = false;
        draw_day_markers(s);
    } else if (s.zoom_state == zoom_off) {
        clear_lower_panel(s);
    } else if (!(view == 1 && now == 12)) {
        // Leaving the zoomed view: it had replaced the date axis and the marker, so the box
        // reaches below the panel to take in the arrow's row, and the axis of the whole period is
        // put back. If the zoom stays selected nothing is cleared here, because zoom_view may keep
        // its picture and move only the arrow.
        s.zoom_state = zoom_off;
        fill_box(chart_left, px(12 * s.chart_unit - 1), chart_right,
                 px(13 * s.chart_unit + 2 * s.panel_half_height), bg());
        clear_date_axis_area(s);
        draw_period_date_axis(s);
        draw_day_markers(s);
    }

    const IndicatorEntry* e = find_indicator(view, now);
    // A selection without a table entry leaves the panel empty.
    if (e == nullptr) return;
    const Workspace& ws = *s.ws;
    switch (e->plot) {
        // The table holds pointers to members of Workspace, so one branch serves every series of
        // the same plot style.
        case PlotStyle::histogram: histogram_plot(s, ws.*(e->line_a.member)); break;
        case PlotStyle::volume: volume_plot(s); break;
        case PlotStyle::oscillator: oscillator_plot(s, 0, ws.*(e->line_a.member)); break;
        case PlotStyle::line:
        case PlotStyle::line_25: {
            // Without a second member the plot gets a null pointer and draws a single line.
            const WindowSeries* b = e->line_b.member != nullptr ? &(ws.*(e->line_b.member)) : nullptr;
            line_plot(s, e->plot == PlotStyle::line_25, plot_colour(e->colour_a), plot_colour(e->colour_b),
                      ws.*(e->line_a.member), b);
            break;
        }
        case PlotStyle::trin: trin_plot(s); break;
        case PlotStyle::zoom: zoom_view(s); break;
    }
}

// [SECTION] Plot styles

void histogram_plot(TimingScreen& s, const WindowSeries& series) {
    const Panel p = panel(s);
    const double V = s.panel_half_height;
    double m = 0;
    for (int j = first_day; j <= last_day; ++j) m = std::max(m, std::fabs(static_cast<double>(series[slot(j)])));
    dashed_line(dash_left, p.middle, chart_right, p.middle, program().parameters.colour_scheme.plot_bands);
    // A series that is zero on every day shown has no scale: the zero line alone.
    if (!(m > 0) || !std::isfinite(m)) return;
    for (int j = first_day; j <= last_day; ++j) {
        if (!has_data(*s.ws, j)) continue;
        // The largest magnitude fills half the panel. With V = 40 and m = 8 a value of 4 gives
        // 20.5, truncated to 20 rows above the middle; negative values hang below it.
        const int h = clamp(p.middle - pixel(V * series[slot(j)] / m + 0.5), p.top, p.bottom);
        draw_line(day_x(j), h, day_x(j), p.middle, program().parameters.colour_scheme.plot_within);
    }
}

void volume_plot(TimingScreen& s) {
    const Panel p = panel(s);
    const Workspace& ws = *s.ws;
    const double V = s.panel_half_height;
    // Both volumes share one scale, so the two halves of a bar can be compared directly.
    const double S = ws.volume_peak;
    for (int j = first_day; j <= last_day; ++j) {
        const int x = day_x(j);
        if (S > 0) {
            // Advancing volume goes up and declining volume down, each one row longer than its
            // share, so a day with neither still shows three rows. With V = 40 and S = 200 an
            // advancing volume of 50 reaches 11 rows above the middle.
            const int y_up = std::max(p.top, pixel(p.middle - V * ws.adv_volume[history(j)] / S - 1));
            const int y_dn = std::min(p.bottom, pixel(p.middle + V * ws.dec_volume[history(j)] / S + 1));
            draw_line(x, y_up, x, y_dn, program().parameters.colour_scheme.plot_within);
        }
        put_pixel(x - 1, p.middle, program().parameters.colour_scheme.plot_bands);
    }
}

void oscillator_plot(TimingScreen& s, int narrow, const WindowSeries& series) {
    const Panel p = panel(s);
    const float U = s.chart_unit;
    const double two_v = 2.0 * s.panel_half_height;
    // The two dashed lines sit a fixed distance inside the panel's edges, one chart unit or one
    // and a half; they are not computed from the series.
    const float inset = narrow != 0 ? 1.5f * U : U;
    const int upper = px(static_cast<float>(p.top) + inset), lower = px(static_cast<float>(p.bottom) - inset);
    dashed_line(dash_left, upper, chart_right, upper, program().parameters.colour_scheme.plot_bands);
    dashed_line(dash_left, lower, chart_right, lower, program().parameters.colour_scheme.plot_bands);
    auto y_of = [&](float v) {
        if (two_v == 0) return p.bottom;
        // The panel stands for 0 to 100. With 80 rows a row is worth 1.25, so 50 gives 40.5,
        // truncated to 40 rows above the bottom; values beyond the range stop at the edge.
        return clamp(p.bottom - pixel(v / (100.0 / two_v) + 0.5), p.top, p.bottom);
    };
    auto band_colour = [&](int y) {
        // A point exactly on a dashed line still counts as within.
        return y < upper || y > lower ? program().parameters.colour_scheme.plot_outside : program().parameters.colour_scheme.plot_within;
    };
    int previous = 0;
    for (int j = first_day; j <= last_day; ++j) {
        if (!has_data(*s.ws, j)) continue;
        const int y = y_of(series[slot(j)]);
        // The pixel at x - 1 repeats the colour of the previous day's level, while the move itself
        // keeps the inner colour even when it crosses a dashed line.
        step(day_x(j), previous, y, band_colour(previous), program().parameters.colour_scheme.plot_within, band_colour(y));
        previous = y;
    }
}

void trin_plot(TimingScreen& s) {
    const Panel p = panel(s);
    const double two_v = 2.0 * s.panel_half_height;
    dashed_line(dash_left, p.top, chart_right, p.top, program().parameters.colour_scheme.plot_bands);
    dashed_line(dash_left, p.bottom, chart_right, p.bottom, program().parameters.colour_scheme.plot_bands);
    const int colour = program().parameters.colour_scheme.plot_within;
    int previous = 0;
    for (int j = first_day; j <= last_day; ++j) {
        const double v = s.ws->trin[slot(j)];
        // The panel shows 0.75 at the bottom to 1.20 at the top and cuts off the rest. With 90
        // rows a row is worth 0.005, so 1.0 lies 50 rows above the bottom.
        const int y = two_v == 0 ? p.bottom : clamp(p.bottom - pixel((v - 0.75) / (0.45 / two_v) + 0.5), p.top, p.bottom);
        step(day_x(j), previous, y, colour, colour, colour);
        previous = y;
    }
}

void line_plot(TimingScreen& s, bool with_25_line, int colour_a, int colour_b, const WindowSeries& series_a,
               const WindowSeries* series_b) {
    const Panel p = panel(s);
    const int count = series_b != nullptr ? 2 : 1;
    const int day = s.cursor_day;
    // The day indexes s.chart, hence the range test.
    if (count == 2 && day >= 0 && day < window_slots) {
        // The strip lies under the lower marker: it comes back short.
        const ChartPosition& c = s.chart[slot(day)];
        // This must give the row where the arrow was drawn, since drawing it again in the
        // background colour is what erases it. It therefore comes before strip_shown is set and
        // the markers are redrawn.
        const int y = std::min(c.y_bottom + 3, px(11 * s.chart_unit + 2));
        arrow(s, y, c.x, y > (s.display_class == 1 ? 107 : 195) ? 2 : 0, bg());
        s.strip_shown = true;
        draw_day_markers(s);
    }

    // Both series share one range, so that their crossings on the screen are real ones.
    double max = -1e10, min = 1e10;
    for (int j = first_day; j <= last_day; ++j) {
        max = std::max(max, static_cast<double>(series_a[slot(j)]));
        min = std::min(min, static_cast<double>(series_a[slot(j)]));
        if (count == 2) {
            max = std::max(max, static_cast<double>((*series_b)[slot(j)]));
            min = std::min(min, static_cast<double>((*series_b)[slot(j)]));
        }
    }
    if (with_25_line) {
        // The range is widened to hold 25, which keeps the dashed line inside the panel at its
        // true height.
        max = std::max(max, 25.0);
        min = std::min(min, 25.0);
    }
    const double two_v = 2.0 * s.panel_half_height;
    const double scale = two_v == 0 ? 0 : (max - min) / two_v;
    auto y_of = [&](double v) {
        // A flat range cannot be divided by: every value then lies one row above the bottom.
        if (!(scale > 0) || !std::isfinite(scale)) return clamp(p.bottom - 1, p.top, p.bottom);
        return clamp(p.bottom - pixel((v - min) / scale + 0.5) - 1, p.top, p.bottom);
    };
    if (with_25_line) dashed_line(dash_left, y_of(25), chart_right, y_of(25), program().parameters.colour_scheme.plot_bands);

    const int strip_top = px(11.5f * s.chart_unit + 1), strip_bottom = px(11.5f * s.chart_unit + 3);
    // On a screen without colours the strip is filled only where the second line is higher and
    // blank elsewhere.
    const int other = s.colour_screen ? colour_a : bg();
    auto strip = [&](int x, bool b_higher) {
        draw_line(x, strip_top, x, strip_bottom, b_higher ? colour_b : other);
    };
    int prev_a = 0, prev_b = 0;
    for (int j = first_day; j <= last_day; ++j) {
        if (!has_data(*s.ws, j)) continue;
        const int x = day_x(j);
        const int ya = y_of(series_a[slot(j)]);
        step(x, prev_a, ya, colour_a, colour_a, colour_a);
        if (count == 2) {
            const int yb = y_of((*series_b)[slot(j)]);
            step(x, prev_b, yb, colour_b, colour_b, colour_b);
            if (prev_b > 0) {
                // A larger row number is lower on the screen, so a's row being greater means b is
                // higher: rows 200 and 190 give colour_b. Column x - 1 repeats the previous day's
                // order, x compares the lowest points of both moves, x + 1 gives the new day;
                // equal rows count as b not higher.
                strip(x - 1, prev_a > prev_b);
                strip(x, std::max(prev_a, ya) > std::max(prev_b, yb));
            }
            strip(x + 1, ya > yb);
            prev_b = yb;
        }
        prev_a = ya;
    }
}

// [SECTION] Zoomed price view

void zoom_view(TimingScreen& s) {
    const int price_index = s.price_index;
    const Workspace& ws = *s.ws;
    const Panel p = panel(s);
    const int n = constant_or_default(*s.k, constant::zoom_days);
    // Entering the view, or coming back after a reload, forgets the remembered window and so
    // forces a full drawing. Data that changed under an unchanged window must arrive as
    // zoom_reloaded, or the old bars stay.
    if (s.zoom_state == zoom_off || s.zoom_state == zoom_reloaded) {
        s.zoom_state = zoom_shown;
        s.zoom_first = -1;
        s.zoom_index = -1;
        s.zoom_marker_x = 0;
    }
    const int day = clamp(s.cursor_day, first_day, last_day);

    // The window is centred on the cursor day and pushed inward at the ends. With n = 11, day 100
    // shows 95 to 105, day 163 shows 155 to 165 and day 22 shows 20 to 30.
    const int half = n / 2;
    int first, last;
    if (day + half > last_day) {
        first = last_day + 1 - n;
        last = last_day;
    } else if (day - half < first_day) {
        first = first_day;
        last = n + first_day - 1;
    } else {
        first = day - half;
        last = day + half;
    }

    const int marker_y = panel_marker_y_of(s);
    // Erases the arrow wherever it may stand: at its last place in the zoom, at the whole-period
    // marker, and under the cursor day of the price chart. An x of 0 means that none was drawn.
    if (s.zoom_marker_x > 0) arrow(s, marker_y, s.zoom_marker_x, 0, bg());
    if (s.marker_x > 0) arrow(s, marker_y, s.marker_x, 0, bg());
    arrow(s, marker_y, s.chart[slot(day)].x, 0, bg());

    // Each day takes 15 pixels, 7 for the bar and 8 for the gap before it. With n = 11, x0 is 170,
    // the first bar covers columns 178 to 184 and the last begins at 328.
    const int x0 = 245 - (15 * n - 15) / 2;
    auto bar_x = [&](int j) { return x0 + 8 + 15 * (j - first); };
    // The same days of the same index are already on the screen, so only the arrow moves, to the
    // middle column of the day's bar. This has to come before the clearing below.
    if (first == s.zoom_first && price_index == s.zoom_index) {
        s.zoom_marker_x = static_cast<int16_t>(x0 + 11 + 15 * (day - first));
        arrow(s, marker_y, s.zoom_marker_x, 0, program().parameters.colour_scheme.plot_data);
        return;
    }

    clear_lower_panel(s);
    clear_date_axis_area(s);
    double hi = -1e30, lo = 1e30;
    for (int j = first; j <= last; ++j) {
        hi = std::max(hi, static_cast<double>(ws.chart_high[history(j)]));
        // A day without prices has a low of 0, which would stretch the scale down to zero. If no
        // day has a low, lo stays above hi and the scale becomes 0, so no bars are drawn.
        if (ws.chart_low[history(j)] > 0) lo = std::min(lo, static_cast<double>(ws.chart_low[history(j)]));
    }
    const double two_v = 2.0 * s.panel_half_height;
    const double scale = two_v == 0 || lo > hi ? 0 : (hi - lo) / two_v;
    const bool scaled = scale > 0 && std::isfinite(scale);
    auto y_of = [&](double v) {
        if (!scaled) return clamp(p.bottom - 1, p.top, p.bottom);
        return clamp(p.bottom - pixel((v - lo) / scale + 0.5) - 1, p.top, p.bottom);
    };

    const int y0 = date_axis_y(s);
    for (int j = first; j <= last; ++j) {
        const int bx = bar_x(j);
        // The axis is built piece by piece, first the gap and then the seven columns under the
        // bar, with a tick below the middle column.
        draw_line(bx - 8, y0 + 1, bx - 1, y0 + 1, fg());
        const bool data = ws.chart_close[history(j)] > 0;
        for (int c = bx; c < bx + 7; ++c) {
            if (data && scaled)
                draw_line(c, y_of(ws.chart_high[history(j)]), c, y_of(ws.chart_low[history(j)]),
                          program().parameters.colour_scheme.plot_within);
            put_pixel(c, y0 + 1, fg());
        }
        draw_line(bx + 3, y0 + 1, bx + 3, y0 + 5, fg());
        if (j == day) {
            s.zoom_marker_x = static_cast<int16_t>(bx + 3);
            arrow(s, marker_y, bx + 3, 0, program().parameters.colour_scheme.plot_data);
        }
    }
    if (n == 1) {
        tiny_date(bar_x(first) - 10, y0 + 7, fg(), ws.day_date[history(day)]);
    } else {
        const bool first_has_data = ws.chart_close[history(first)] > 0;
        // Without data on the first day its date is replaced by the last day's date less n.
        const int16_t left = first_has_data ? ws.day_date[history(first)]
                                            : static_cast<int16_t>(ws.day_date[history(last)] - n);
        tiny_date(bar_x(first) - 35, y0 + 7, fg(), left);
        tiny_date(bar_x(last) + 10, y0 + 7, fg(), ws.day_date[history(last)]);
    }
    for (int j = first; j <= last; ++j) {
        if (!(ws.chart_close[history(j)] > 0)) continue;
        const int y = y_of(ws.chart_close[history(j)]);
        // Drawn after the bars so that the dash lies on top, reaching two columns past the bar on
        // either side.
        draw_line(bar_x(j) - 2, y, bar_x(j) + 8, y, program().parameters.colour_scheme.plot_outside);
    }
    // Remembered for the next call, which compares them to decide whether moving the arrow is
    // enough.
    s.zoom_first = static_cast<int16_t>(first);
    s.zoom_index = static_cast<int16_t>(price_index);
}
