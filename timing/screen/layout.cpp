// The right-hand column of the market timing screen (labels, readouts, trend word,
// highlight frame, rating box) and the markers and arrows drawn over the charts.
#include "timing/screen/layout.h"

#include "common/files/calendar.h"
#include "common/files/system_parameters.h"
#include "common/graphics/drawing.h"
#include "common/graphics/text.h"
#include "common/program_settings.h"
#include "timing/engine/indicator_table.h"
#include "timing/engine/series_math.h"
#include "timing/engine/trend.h"
#include "timing/screen/charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The four colours are looked up in the program settings at each call and not kept, so a drawing
// uses the scheme in force at that moment.
int fg() { return program().parameters.colour_scheme.screen_fg; }
int bg() { return program().parameters.colour_scheme.screen_bg; }
int data_colour() { return program().parameters.colour_scheme.plot_data; }
int selection_colour() { return program().parameters.colour_scheme.plot_selection; }

// Workspace arrays come in two index ranges. Series such as the bands, averages and trend states
// take the window day d itself, while dates, chart prices and volumes start earlier and take d +
// window_offset. Neither helper checks d: callers first make sure that it lies from 0 to
// window_slots - 1.
size_t slot(int d) { return static_cast<size_t>(d); }
size_t history(int d) { return static_cast<size_t>(d + window_offset); }

void text_at(const char* text, int colour, int x, int y) { draw_text(0, text, colour, x, y); }

// The labels of the rows that do not depend on the view.
constexpr const char* fixed_labels[] = {"Close",   "High",    "Low",     "Up Limit", "Close %", "Dn Limit",
                                        "18% Avg", "07% Avg", "04% Avg", "Trend:"};

// Rows 1 to 6 map to entries 0 to 5 and rows 19 to 22 to entries 6 to 9 (row 19 - 13 = 6, "18%
// Avg"). The indicator rows between them give an empty text.
const char* fixed_label(int row) {
    if (row >= 1 && row <= 6) return fixed_labels[row - 1];
    if (row >= 19 && row <= 22) return fixed_labels[row - 13];
    return "";
}

// The label of an indicator row (7 to 18) of a view: the period labels come from the
// screen's record, built from the constants.
const char* indicator_label(const TimingScreen& s, int view, int row) {
    // Row 7 is indicator 1 of the view. A period label is returned as a pointer into
    // s.period_labels, so build_period_labels must have run before, and a later rebuild changes
    // the text behind the pointer.
    const IndicatorEntry* e = find_indicator(view, row - 6);
    if (e == nullptr) return "";
    if (e->label_days < 0) return e->label;
    switch (row) {
        case 9: return s.period_labels[0].data();
        case 10: return s.period_labels[1].data();
        default: return s.period_labels[2].data();
    }
}

// Labels stand one pixel higher on the 720 x 348 adapter.
int label_y(const TimingScreen& s, int row) { return row_y(s, static_cast<float>(row)) - (s.display_class == 0 ? 1 : 0); }

void draw_label(const TimingScreen& s, const char* text, int row) {
    text_at(text, fg(), col_x(s, 61), label_y(s, row));
}

// The label cells of rows 7 to 18 cleared and one view's labels drawn there.
void draw_indicator_labels(TimingScreen& s, int view) {
    // The last two positions serve as a width and a height here: nine columns by twelve rows,
    // which covers rows 7 to 18.
    fill_size(col_x(s, 61), row_y(s, 18) + 1, col_x(s, 9), row_y(s, 12) - 1, bg());
    for (int row = 7; row <= 18; ++row) draw_label(s, indicator_label(s, view, row), row);
    // Clearing the labels also wipes the parts of the highlight frame that cross them, so the
    // frame is drawn again last.
    move_highlight(s);
}

void draw_text_cell(TimingScreen& s, int row, int column, int colour, const char* text, int width) {
    const float H = s.cell_height;
    // One cell more than width is cleared, to make room for the closing parenthesis of a negative
    // value.
    fill_size(col_x(s, static_cast<float>(column)), row_y(s, static_cast<float>(row)), px(static_cast<float>(width + 1) * s.cell_width),
              px(H - 2), bg());
    const int length = static_cast<int>(std::strlen(text));
    // A negative value's text has a closing parenthesis after its last digit.
    const int room = width + (text[0] == '(' ? 1 : 0);
    // Right-aligns the digits whatever the sign. With column 70 and width 9, "123.45" starts at 70
    // + 9 - 6 = 73 and "(123.45)" at 70 + 10 - 8 = 72, so the digits of both begin in column 73
    // and the parenthesis falls in column 79.
    text_at(text, colour, col_x(s, static_cast<float>(column + room - length)), row_y(s, static_cast<float>(row)));
}

// The row is fixed at 18 and not passed in, so the table's entry with the zoom plot style has to
// belong to that row.
void draw_date_cell(TimingScreen& s, int d) {
    fill_size(col_x(s, 71), row_y(s, 18), col_x(s, 8), px(s.cell_height - 2), bg());
    text_at(day_to_text(s.ws->day_date[history(d)]), data_colour(), col_x(s, 71), row_y(s, 18));
}

// The rising or falling arrow beside an average: falling also when it is unchanged.
void average_arrow(TimingScreen& s, int row, bool falling) {
    // The arrow stands in column 70, inside the cell that the average's value clears, so the value
    // must be drawn first.
    const int x = col_x(s, 70);
    const int y0 = row_y(s, static_cast<float>(row - 1)) + 2 + (s.display_class == 0 ? 2 : 0);
    const int y_end = px(s.cell_height + static_cast<float>(y0) - 2);  // exclusive
    const int last = y_end - 1;
    draw_line(x, y0, x, last, data_colour());
    const int rows = s.display_class == 1 ? 2 : 4;
    for (int j = 1; j <= rows; ++j) {
        // Line j of the head reaches j pixels to each side and lies j pixels from the tip, which
        // is the shaft's last pixel when falling and its first when rising.
        const int y = falling ? last - j : y0 + j;
        draw_line(x - j, y, x + j, y, data_colour());
    }
}

struct HighlightFrame {
    int left, right, top, bottom;
};

// k is the indicator number, so k = 1 frames row 7. With a cell height of 14, outside class 0,
// frame 1 runs from y = 85 to 99 and frame 2 begins at 99: neighbouring frames can share an edge.
HighlightFrame highlight_frame(const TimingScreen& s, int k) {
    HighlightFrame f;
    f.left = px(60.5f * s.cell_width);
    f.right = px(80 * s.cell_width) - 1;
    f.top = px(static_cast<float>(k + 5) * s.cell_height + 1) + (s.display_class == 0 ? 2 : 0);
    f.bottom = f.top + px(s.cell_height);
    return f;
}

void draw_frame(const HighlightFrame& f, int colour) {
    draw_line(f.left, f.top, f.left, f.bottom, colour);
    draw_line(f.right, f.top, f.right, f.bottom, colour);
    draw_line(f.left + 1, f.top, f.right - 1, f.top, colour);
    draw_line(f.left + 1, f.bottom, f.right - 1, f.bottom, colour);
}

void rectangle(int x0, int y0, int x1, int y1, int colour) {
    draw_line(x0, y0, x1, y0, colour);
    draw_line(x1, y0, x1, y1, colour);
    draw_line(x1, y1, x0, y1, colour);
    draw_line(x0, y1, x0, y0, colour);
}

// The lower marker arrow points up; it is the short kind in the lower part of the
// chart, where the comparison strip may lie under it.
int lower_arrow_kind(const TimingScreen& s, int y) { return y > (s.display_class == 1 ? 107 : 195) ? 2 : 0; }

int panel_marker_y(const TimingScreen& s) { return px(12 * s.chart_unit + 2 * s.panel_half_height + 1); }

// "123.45" for a non-negative value: the decimals rounded, a rounding to 100 carried.
void positive_value_text(double v, char* out, size_t size) {
    if (!(v == v)) v = 0;  // a value without a meaning shows as 0
    // For 123.456 the whole part is 123 and (0.456 + 0.005) * 100 truncates to 46. For 2.996 the
    // same step gives 100, which is carried to "3.00". The carry stops at INT32_MAX, where one
    // more would overflow.
    int32_t whole = truncate_i32(v);
    int decimals = static_cast<int>(truncate_i32((v - whole + 0.005) * 100));
    if (decimals >= 100) {
        decimals -= 100;
        if (whole < INT32_MAX) ++whole;
    }
    if (decimals < 0) decimals = 0;
    std::snprintf(out, size, "%d.%02d", static_cast<int>(whole), decimals);
}

// The readout of indicator row (7 to 18) of a view for the cursor day.
void view_readout(TimingScreen& s, int view, int row) {
    // A row without a table entry, or a cursor day outside the window, leaves the cell as it
    // stands: nothing is drawn and nothing cleared.
    const int d = s.cursor_day;
    const IndicatorEntry* e = find_indicator(view, row - 6);
    if (e == nullptr || d < 0 || d >= window_slots) return;
    const Workspace& ws = *s.ws;
    if (e->plot == PlotStyle::zoom) {
        draw_date_cell(s, d);
    } else if (e->plot == PlotStyle::volume) {
        // Thousands of shares shown as millions.
        value_cell(s, row, 70, data_colour(), static_cast<float>(ws.total_volume[history(d)]) / 1000.0f, 9);
    } else if (e->readout.member != nullptr) {
        // The table entry holds a pointer to a workspace member, so the table alone decides which
        // series a row shows. Integer readouts drop the decimals and do not round them.
        const float v = (ws.*(e->readout.member))[slot(d)];
        if (e->integer_readout) integer_cell(s, row, 70, data_colour(), truncate_i32(v), 9);
        else value_cell(s, row, 70, data_colour(), v, 9);
    }
}

}  // namespace

// [SECTION] Number texts and cells

void value_text(float value, char* out) {
    // out must hold 24 characters. The sign is tested before rounding, so -0.001 is written as
    // "(0.00)".
    if (value < 0) {
        char digits[16];  // at most ten digits, a point and two decimals
        positive_value_text(-static_cast<double>(value), digits, sizeof digits);
        std::snprintf(out, 24, "(%s)", digits);
    } else {
        positive_value_text(value, out, 24);
    }
}

void integer_text(int32_t value, char* out) {
    // Negated as a long long because the lowest int32_t has no positive counterpart in 32 bits.
    if (value < 0) std::snprintf(out, 24, "(%lld)", -static_cast<long long>(value));
    else std::snprintf(out, 24, "%d", static_cast<int>(value));
}

void value_cell(TimingScreen& s, int row, int column, int colour, float value, int width) {
    char text[24];
    value_text(value, text);
    draw_text_cell(s, row, column, colour, text, width);
}

void integer_cell(TimingScreen& s, int row, int column, int colour, int32_t value, int width) {
    char text[24];
    integer_text(value, text);
    draw_text_cell(s, row, column, colour, text, width);
}

// [SECTION] Labels

void build_period_labels(TimingScreen& s) {
    // The order must match indicator_label: entry 0 is read for row 9, entry 1 for row 10 and
    // entry 2 for the remaining period row. A stochastic constant of 14 gives "14d Stoc".
    const int constants[3] = {constant::va_days, constant::obv_days, constant::stoch_days};
    const char* names[3] = {"d VA%", "d OBV%", "d Stoc"};
    for (size_t n = 0; n < 3; ++n)
        std::snprintf(s.period_labels[n].data(), s.period_labels[n].size(), "%d%s",
                      constant_or_default(*s.k, constants[n]), names[n]);
}

// A later call redraws only the indicator labels of view 1 and uses the period labels as they are,
// so after a change of constants build_period_labels has to be called first, as the constants
// editor does. The first call draws the whole frame of the screen: axes, all labels, title, help
// line and rating box.
void draw_labels(TimingScreen& s, bool first_time) {
    if (!first_time) {
        draw_indicator_labels(s, 1);
        return;
    }
    build_period_labels(s);
    draw_price_axis(s);
    draw_panel_axis(s);
    // Sets the remembered frame to 0, so that move_highlight at the end does not erase at a
    // position left from an earlier screen.
    reset_highlight(s);
    draw_line(42, date_axis_y(s), 480, date_axis_y(s), fg());
    for (int row = 1; row <= 22; ++row)
        draw_label(s, row >= 7 && row <= 18 ? indicator_label(s, 1, row) : fixed_label(row), row);
    text_at("Dow Jones Industrial Average ", data_colour(), col_x(s, 4), row_y(s, 1) - 1);
    text_at("Press F1 for description of key functions.", fg(), col_x(s, 5), row_y(s, 25) - 2);
    draw_rating_box(s);
    move_highlight(s);
}

void draw_view2_labels(TimingScreen& s) { draw_indicator_labels(s, 2); }

// [SECTION] Readouts

void draw_cursor_date(TimingScreen& s, int16_t day) {
    fill_size(col_x(s, 41), row_y(s, 1), col_x(s, 10), row_y(s, 1), bg());
    text_at(day_to_text(day), data_colour(), col_x(s, 41), row_y(s, 1) - 1);
}

void draw_price_readouts(TimingScreen& s) {
    const int d = s.cursor_day;
    if (d < 0 || d >= window_slots) return;
    const Workspace& ws = *s.ws;
    draw_cursor_date(s, ws.day_date[history(d)]);
    const float upper[6] = {ws.chart_close[history(d)], ws.chart_high[history(d)], ws.chart_low[history(d)],
                            ws.upper_band[slot(d)],     ws.close_pct[slot(d)],     ws.lower_band[slot(d)]};
    for (int row = 1; row <= 6; ++row) value_cell(s, row, 70, data_colour(), upper[row - 1], 9);
    const WindowSeries* averages[3] = {&ws.ema18, &ws.ema7, &ws.ema4};
    // Column 69 with width 10 ends where column 70 with width 9 does, so the averages line up with
    // the prices above them.
    for (int n = 0; n < 3; ++n) value_cell(s, 19 + n, 69, data_colour(), (*averages[n])[slot(d)], 10);
    // The first window day has no day before it and is compared with itself; being equal, it gets
    // the falling arrow.
    const int before = d > 0 ? d - 1 : d;
    for (int n = 0; n < 3; ++n)
        average_arrow(s, 19 + n, (*averages[n])[slot(before)] >= (*averages[n])[slot(d)]);
}

void draw_indicator_readout(TimingScreen& s, int row) { view_readout(s, s.view, row); }

// Shows the average of a volume index in the cell that otherwise holds the indicator's own
// readout. Only rows 15 and 16 have one; other rows draw nothing.
void draw_volume_index_average(TimingScreen& s, int row) {
    const int d = s.cursor_day;
    if (d < 0 || d >= window_slots) return;
    if (row == 15) value_cell(s, row, 70, data_colour(), s.ws->pvi_avg[slot(d)], 9);
    if (row == 16) value_cell(s, row, 70, data_colour(), s.ws->nvi_avg[slot(d)], 9);
}

void draw_view1_readouts(TimingScreen& s) {
    for (int row = 7; row <= 18; ++row) view_readout(s, 1, row);
}

void draw_view2_readouts(TimingScreen& s) {
    for (int row = 7; row <= 18; ++row) view_readout(s, 2, row);
}

void draw_trend(TimingScreen& s) {
    const int d = s.cursor_day;
    // Cleared before the day is checked, so the old word goes even when the cursor day has no
    // state to show.
    fill_size(col_x(s, 68), row_y(s, 22) + 1, col_x(s, 11), px(s.cell_height - 1), bg());
    if (d < 0 || d >= window_slots) return;
    // The word right-aligned in its eleven cells; no word for a state outside the five.
    const char* word = trend_word(s.ws->trend_state[slot(d)]);
    // Eleven characters and the terminating zero; snprintf cuts a longer word to fit.
    char text[12];
    std::snprintf(text, sizeof text, word[0] != '\0' ? "%11s" : "%s", word);
    text_at(text, selection_colour(), col_x(s, 68), row_y(s, 22));
}

// [SECTION] Highlight frame

void move_highlight(TimingScreen& s) {
    // The old frame must be erased before the new one is drawn: the two may share an edge, or be
    // the same frame, and the reverse order would wipe part of the new one.
    draw_frame(highlight_frame(s, s.highlighted), bg());
    draw_frame(highlight_frame(s, s.selected), selection_colour());
    s.highlighted = s.selected;
}

void refresh_highlight(TimingScreen& s) {
    // Redraws the selected frame without its left edge and leaves s.highlighted alone, so it
    // relies on move_highlight having placed the frame already.
    const HighlightFrame f = highlight_frame(s, s.selected);
    const int left = px(60.75f * s.cell_width) + 1;
    draw_line(f.right, f.top, f.right, f.bottom, selection_colour());
    draw_line(left, f.top, f.right - 1, f.top, selection_colour());
    draw_line(left, f.bottom, f.right - 1, f.bottom, selection_colour());
}

// Only forgets the frame and draws nothing. Frame 0 lies one row above the first indicator, and
// that is the place the next move_highlight clears.
void reset_highlight(TimingScreen& s) { s.highlighted = 0; }

// [SECTION] Cursor markers and arrows

void arrow(TimingScreen& s, int y_start, int x, int kind, int colour) {
    // y_start is the top pixel for each kind. Kind 1 has its tip at the bottom and points down,
    // the others have it at the top. Kind 2 over a shown strip is three pixels high, just the
    // head. Arrows are erased by drawing them again in the background colour, which hits the same
    // pixels only while strip_shown is unchanged.
    const int y_end = kind == 2 && s.strip_shown ? y_start + 2 : y_start + (s.display_class == 1 ? 6 : 8);
    draw_line(x, y_start, x, y_end, colour);
    if (kind == 1) {
        draw_line(x - 1, y_end - 1, x + 1, y_end - 1, colour);
        draw_line(x - 2, y_end - 2, x + 2, y_end - 2, colour);
    } else {
        draw_line(x - 1, y_start + 1, x + 1, y_start + 1, colour);
        draw_line(x - 2, y_start + 2, x + 2, y_start + 2, colour);
    }
}

void draw_markers(TimingScreen& s, int x, int y_bottom, int y_top) {
    // The old arrows go first, at the positions remembered from the last call, since the new ones
    // may overlap them. A remembered 0 means that there is no such arrow.
    if (s.marker_upper_y > 0) arrow(s, s.marker_upper_y, s.marker_x, 1, bg());
    if (s.marker_x > 0) arrow(s, s.marker_lower_y, s.marker_x, lower_arrow_kind(s, s.marker_lower_y), bg());
    if (s.zoom_state == zoom_off) arrow(s, panel_marker_y(s), s.marker_x, 0, bg());

    // The tip stands three pixels below the day's bar, but no lower than two pixels past 11 chart
    // units.
    const int lower = std::min(y_bottom + 3, px(11 * s.chart_unit + 2));
    arrow(s, lower, x, lower_arrow_kind(s, lower), data_colour());
    s.marker_x = static_cast<int16_t>(x);
    s.marker_lower_y = static_cast<int16_t>(lower);
    // Set to 0 before the test below, so that an upper arrow left out for lack of room is not
    // erased by the next call.
    s.marker_upper_y = 0;

    // Leaves the same three pixels above the bar: for y_top = 100 the arrow starts at 91 in class
    // 1 and is 6 long, otherwise at 89 and 8 long, and both tips stand at 97.
    const int upper = y_top - (s.display_class == 1 ? 9 : 11);
    if (px(s.chart_unit - 1) < upper) {
        arrow(s, upper, x, 1, data_colour());
        s.marker_upper_y = static_cast<int16_t>(upper);
    }
    if (s.zoom_state == zoom_off) arrow(s, panel_marker_y(s), x, 0, data_colour());
}

void draw_day_markers(TimingScreen& s) {
    const int d = s.cursor_day;
    if (d < 0 || d >= window_slots) return;
    // The positions are those written by draw_price_chart, which must have run for the present
    // chart.
    const ChartPosition& p = s.chart[slot(d)];
    draw_markers(s, p.x, p.y_bottom, p.y_top);
}

// Draws nothing. With the positions at 0 the next draw_markers skips erasing the two chart arrows,
// which suits a chart area that has been drawn afresh.
void forget_markers(TimingScreen& s) {
    s.marker_upper_y = 0;
    s.marker_lower_y = 0;
    s.marker_x = 0;
}

void draw_direction_arrow(TimingScreen& s) {
    const int direction = s.direction;
    const int c = px(61 * s.cell_width);
    const int e = px(22.75f * s.cell_height);
    // Both heads are painted each time, the unused one in the background colour, so a change of
    // direction needs no clearing. Direction 0 points left; any other value points right. The
    // shaft is common to both and is drawn last.
    const int left = direction == 0 ? data_colour() : bg();
    const int right = direction == 0 ? bg() : data_colour();
    put_pixel(c + 5, e - 3, left);
    draw_line(c + 3, e - 2, c + 5, e - 2, left);
    draw_line(c + 1, e - 1, c + 5, e - 1, left);
    draw_line(c + 1, e + 1, c + 5, e + 1, left);
    draw_line(c + 3, e + 2, c + 5, e + 2, left);
    put_pixel(c + 5, e + 3, left);
    put_pixel(c + 14, e - 3, right);
    draw_line(c + 14, e - 2, c + 16, e - 2, right);
    draw_line(c + 14, e - 1, c + 18, e - 1, right);
    draw_line(c + 14, e + 1, c + 18, e + 1, right);
    draw_line(c + 14, e + 2, c + 16, e + 2, right);
    put_pixel(c + 14, e + 3, right);
    draw_line(c - 1, e, c + 20, e, data_colour());
}

// [SECTION] Rating box

void draw_rating_box(TimingScreen& s) {
    const float W = s.cell_width, H = s.cell_height;
    const int lower = s.display_class == 0 ? 4 : 0;
    const int yA = px(22.5f * H + 1) + lower, yB = px(24.5f * H + 1) + lower;
    const int yC = px(22.75f * H + 1) + lower, yD = px(24.25f * H + 1) + lower;
    const int xA = px(64.5f * W + 1), xB = px(78.5f * W + 1), xC = px(65 * W + 1), xD = px(78 * W + 1);
    rectangle(xA, yA, xB, yB, fg());
    rectangle(xC, yC, xD, yD, fg());
    // Opens a gap four columns wide in the upper edges of both rectangles for the title, so it has
    // to come after them and before the text.
    fill_size(col_x(s, 70), row_y(s, 23) + 2, col_x(s, 4), px(H + 1), bg());
    text_at("ER", data_colour(), col_x(s, 71), row_y(s, 23));
}

void draw_rating(TimingScreen& s) {
    // Three cells hold values up to 100, and the fourth cleared cell still lies within the inner
    // rectangle, so the numbers can be redrawn without the box.
    integer_cell(s, 24, 66, data_colour(), shown_percent(s.rating.up), 3);
    integer_cell(s, 24, 74, data_colour(), shown_percent(s.rating.down), 3);
}
