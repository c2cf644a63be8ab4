// The analysis of a loaded period and its first piece, the price pane: three
// exponential averages of the charted index's close, the close, high and low as
// percentages of the middle average, the band of 3.5 % around it, and for the Dow Jones
// Industrial Average the spread of the fast and slow average and the six-state cycle
// phase.
//
// The pane only computes.  A pass that "draws" is the pass of the charted index; it
// writes the bands and records the index in previous_index, and price_pane reports it
// so that the screen then draws the price chart of that index from chart_high,
// chart_low, chart_close, ema7, upper_band and lower_band with price_bounds(index).
#pragma once

#include "timing/series/workspace.h"

// Price indexes, as the screen numbers them.
constexpr int nyse_index = 0;
constexpr int sp_index = 1;
constexpr int djia_index = 2;

// The high, low and close history series of a price index (any index other than 0 and
// 1 is the Dow Jones Industrial Average).
struct PriceSeries {
    const HistorySeries* high;
    const HistorySeries* low;
    const HistorySeries* close;
};
PriceSeries price_series(const Workspace& ws, int index);

// The chart bounds of a price index, as the loader left them.
struct PriceBounds {
    float floor, scale, ceiling;
};
PriceBounds price_bounds(const Workspace& ws, int index);

// Runs after every load, index 0 NYSE Composite, 1 S&P 500, 2 DJIA (the charted index):
// the DJIA pass of the price pane, the pass of the charted index when it is not the
// DJIA, the breadth and volume base series, the trend classification and the relative
// strength.  The pass of the charted index draws.
void analyse_period(Workspace& ws, int index);

// The part of the analysis that the rating reads, for rating the window days from
// first_day to 165 (the backtest rates 165 alone, the screen 20 to 165): the DJIA pass
// of the price pane, the base series and the trend classification, their window
// series from window slot first_day - 20 on (the rules look 20 days back).  After it
// rate_day gives those days what it gives them after analyse_period, on any loaded
// period.  It leaves the series of the charted index, the bands, the chart copies,
// previous_index, the relative strength and the day figures of the indicators as they
// were: compute_indicators and the screen need analyse_period.
void analyse_for_rating(Workspace& ws, int first_day);

// One pass of the price pane.  With djia_pass the pass reads the DJIA series and also
// writes the DJIA copies, the spread and the cycle phase; otherwise it reads the series
// of index.  Returns true when the pass draws: every pass with djia_pass false, and the
// DJIA pass when the DJIA is the charted index.  A drawing pass writes the bands and
// sets previous_index to index.
bool price_pane(Workspace& ws, int index, bool djia_pass);

// The next cycle phase (1 to 6) from the velocity and the smoothed acceleration of the
// middle average, in hundredths of a percent, and the previous phase.
int phase_step(int velocity, int acceleration, int previous);
