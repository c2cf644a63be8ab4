// The charts of the market timing screen: the price chart of the charted index, the
// lower panel with its five plot styles, the zoomed price view, the date axis, the two
// vertical axes, and the tiny 4 x 5 digit font of their labels.
//
// Colours: screen_fg (axes, labels), screen_bg (clearing), plot_price (high-low bars),
// plot_close (close ticks), plot_ranges (average and band dashes), plot_bands
// (reference lines), plot_within (the ordinary plot colour) and plot_outside (points
// outside the bands, second lines, zoomed close ticks).
//
// The chart shows window slots 20 to 165, day j at x = 43 + 3 (j - 20); everything is
// drawn between x = 40 and x = 480.  A day has data when its djia_close is above 0.
#pragma once

#include "timing/screen/screen_state.h"

// The tiny digits.  tiny_number writes the digits of n (nothing for 0) with the
// top-left of the first glyph at (x, y) and gives the x after the last one;
// tiny_number_right ends its digits before x (0 writes "0", a negative n a minus left
// of its digits); tiny_date writes month-day-year with the calendar's two-digit year.
int tiny_number(int x, int y, int colour, int32_t n);
int tiny_number_right(int x, int y, int colour, int32_t n);
int tiny_date(int x, int y, int colour, int16_t day);

void draw_price_axis(TimingScreen& s);
void draw_panel_axis(TimingScreen& s);
void draw_price_labels(TimingScreen& s, float min, float max);

// The price chart of the charted index (price_index) from the chart series, ema7 and
// the bands, as the drawing pass of the price pane leaves them; title_before is the
// index whose title the pass found on screen (the charted index's title is drawn when
// it differs).  Writes the chart positions and sets title_index.
void draw_price_chart(TimingScreen& s, int title_before);

void draw_date_axis(TimingScreen& s, int16_t first, int16_t last);
// The date axis of the loaded period (days 20 and 165).
void draw_period_date_axis(TimingScreen& s);

// The lower panel after a change of indicator (the selection moved by step -1, 0 or
// +1), view, period or index, for the cursor day.
void replot_panel(TimingScreen& s, int step);

// The plot styles.
void histogram_plot(TimingScreen& s, const WindowSeries& series);
void volume_plot(TimingScreen& s);
void oscillator_plot(TimingScreen& s, int narrow, const WindowSeries& series);
// One line, or two with series_b; two lines bring the comparison strip under the
// cursor day's marker.
void line_plot(TimingScreen& s, bool with_25_line, int colour_a, int colour_b, const WindowSeries& series_a,
               const WindowSeries* series_b);
void trin_plot(TimingScreen& s);
// The zoomed price view around the cursor day, of the charted index.
void zoom_view(TimingScreen& s);
