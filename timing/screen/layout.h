// Everything on the market timing screen that is not a chart: the frame and the two
// label sets of the right-hand column, the readouts of the cursor day, the trend word,
// the highlight frame of the selected indicator, the cursor markers, the direction
// arrow, the arrows beside the three price averages and the rating box.
//
// Colours are the colour words of the system parameters: screen_fg (labels, axes,
// frames), screen_bg (background, erasing), plot_data (values and markers) and
// plot_selection (highlight frame, trend word).  Text goes through the graphics text
// of font slot 0 with its baseline at the given y.  A fill (x, y, w, h) covers x to
// x + w and y - h to y inclusive.
#pragma once

#include "timing/screen/screen_state.h"

// Every operation reads what it draws from the screen record: the cursor day (a window
// slot), the view, the selected indicator, the direction and the last rating.
//
// Labels.  first_time draws the whole first-time form (period labels built from the
// constants, both axes, the date-axis line, rows 1 to 22, the DJIA title, the help
// line, the rating box); otherwise only view 1's rows 7 to 18 again.  Both end with
// move_highlight.
void draw_labels(TimingScreen& s, bool first_time);
void draw_view2_labels(TimingScreen& s);
// The three period labels ("21d VA%", ...) from the current constants.
void build_period_labels(TimingScreen& s);

// Readouts of the cursor day.
void draw_price_readouts(TimingScreen& s);  // cursor date, rows 1-6 and 19-21, average arrows
// View 1 rows 7 to 18, and view 2 rows 7 to 18: the values the engine computed (the
// readouts never compute; the screen runs a view's computations first).
void draw_view1_readouts(TimingScreen& s);
void draw_view2_readouts(TimingScreen& s);
// The readout of one indicator row (7 to 18) of the view on screen: what the constants
// editor shows after the engine has recomputed an indicator.
void draw_indicator_readout(TimingScreen& s, int row);
// The averages of the two volume indexes (pvi_avg on row 15, nvi_avg on row 16) in the
// readout cells of view 2, as the constants editor shows them; other rows draw nothing.
void draw_volume_index_average(TimingScreen& s, int row);
void draw_trend(TimingScreen& s);

// The number texts of the readouts: "12.50", "(12.50)", "0.05"; integers "(3)".
// Gives the text in out (at least 24 bytes).
void value_text(float value, char* out);
void integer_text(int32_t value, char* out);
// Clears the cell and draws the text right-aligned so that its last digit stands in
// column + width - 1 (a closing parenthesis one column further right).
void value_cell(TimingScreen& s, int row, int column, int colour, float value, int width);
void integer_cell(TimingScreen& s, int row, int column, int colour, int32_t value, int width);

// The highlight frame: moved from the indicator it was drawn around to the selected
// one; drawn again over the selected one after its readouts; reset_highlight only
// forgets where it was drawn.
void move_highlight(TimingScreen& s);
void refresh_highlight(TimingScreen& s);
void reset_highlight(TimingScreen& s);

// Cursor markers at a day's bar column; y_bottom and y_top are the lowest and highest
// pixels the price chart drew for the day.
void draw_markers(TimingScreen& s, int x, int y_bottom, int y_top);
// draw_markers for the cursor day from its chart position.
void draw_day_markers(TimingScreen& s);
void forget_markers(TimingScreen& s);
// One marker arrow: kind 1 points down, kinds 0 and 2 up (kind 2 short while the
// comparison strip is shown).
void arrow(TimingScreen& s, int y_start, int x, int kind, int colour);

void draw_direction_arrow(TimingScreen& s);
void draw_rating_box(TimingScreen& s);
// The two ratings of the last rating as the screen shows them: integer part of
// (rating + 0.005) x 100.
void draw_rating(TimingScreen& s);

// The cursor date area (column 41 of row 1): cleared and the date text of a day number
// written.
void draw_cursor_date(TimingScreen& s, int16_t day);
