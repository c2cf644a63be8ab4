// The 24 plottable indicators of the market timing screen, twelve per view, as data:
// the label of the readout column, the explanation messages, the computation that feeds
// the indicator, the readout series, the plot and its series, and the constants the
// indicator's dialog edits.  The screen's selector, readouts and panel replot, the
// constants editor, compute_indicators and the engine tests all read this one table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "timing/series/workspace.h"

// How the lower panel draws an indicator.
enum class PlotStyle : int8_t {
    histogram,    // bars from the middle line, scaled to the largest absolute value
    volume,       // advancing volume up, declining volume down, from the loaded series
    oscillator,   // a 0 to 100 step line with dashed bands at 80 and 20
    line,         // one or two step lines scaled to their range (line_b may be empty)
    line_25,      // as line, the scale always holding 25, with a dashed line at 25
    trin,         // the Traders Index on the fixed scale 0.75 to 1.20
    zoom,         // the zoomed price view of the charted index, from the chart series
};

// The engine computation that feeds an indicator's series (run_computations in
// indicators.h runs it).  The constants editor runs it again when one of the
// indicator's constants changes, the screen runs a view's computations before that
// view's readouts are first drawn for a period, and compute_indicators runs them all.
// The order here is the order they run in.
enum class Computation : int8_t {
    with_period,  // nothing to run: the analysis of the period computed it, or it is
                  // drawn from the loaded or chart series
    phase,
    va_pct,
    obv_pct,
    ad_osc,       // the A/D oscillator, the A/D line and the Sum-Index
    stochastics,  // the stochastic, then SK and SD smoothed from it
    adx,          // "ADX-ADXR": directional movement with adx_days
    dm_index,     // "DM Index": directional movement with dmi_days
    money_flow,
    hi_lo,
    macd,
    vol_osc,
    trin,
    pvi_nvi,      // both volume indexes and their averages
    zigzag,       // on the closes of the charted index
};

// A set of computations, one bit each.
using ComputationSet = uint32_t;
constexpr ComputationSet computation_bit(Computation c) { return ComputationSet{1} << static_cast<int>(c); }

// The plot colour words a line is drawn in.
enum class PlotColour : int8_t { within, outside };

struct SeriesRef {
    const char* name;                 // the series' name in the workspace
    WindowSeries Workspace::*member;  // nullptr when the value is not a window series
};

constexpr SeriesRef no_series{nullptr, nullptr};

struct IndicatorEntry {
    int8_t view;     // 1 or 2
    int8_t number;   // 1 to 12 within the view; its label stands on text row number + 6
    const char* label;
    // -1, or the constant (k0 to k20) whose current value is written in decimal right
    // before the label: 21 and "d VA%" show as "21d VA%".
    int8_t label_days;
    int16_t help_first, help_count;  // the explanation pages in "ZADERE1.DAZ"
    Computation computation;
    // The readout of the cursor day.  Volume reads total_volume / 1000 (a history
    // series) and Zoom shows the cursor date, so neither has a window series here;
    // A/D Line shows its value truncated to an integer.
    SeriesRef readout;
    bool integer_readout;
    PlotStyle plot;
    SeriesRef line_a, line_b;
    PlotColour colour_a, colour_b;
    std::array<int8_t, 3> constants;  // constants the dialog edits, -1 for none
};

constexpr int indicator_count = 24;

#define QOR_SERIES(name) SeriesRef{#name, &Workspace::name}

constexpr std::array<IndicatorEntry, indicator_count> indicator_table = {{
    // view 1
    {1, 1, "Phase", -1, 25, 4, Computation::phase, QOR_SERIES(phase), false, PlotStyle::histogram, QOR_SERIES(phase),
     no_series, PlotColour::within, PlotColour::within, {0, 1, -1}},
    {1, 2, "Volume", -1, 29, 3, Computation::with_period, {"total_volume", nullptr}, false, PlotStyle::volume,
     no_series, no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {1, 3, "d VA%", 2, 32, 5, Computation::va_pct, QOR_SERIES(va_pct), false, PlotStyle::histogram, QOR_SERIES(va_pct),
     no_series, PlotColour::within, PlotColour::within, {2, -1, -1}},
    {1, 4, "d OBV%", 3, 37, 2, Computation::obv_pct, QOR_SERIES(obv_pct), false, PlotStyle::histogram,
     QOR_SERIES(obv_pct), no_series, PlotColour::within, PlotColour::within, {3, -1, -1}},
    {1, 5, "A/D Osc", -1, 39, 2, Computation::ad_osc, QOR_SERIES(ad_osc), false, PlotStyle::histogram,
     QOR_SERIES(ad_osc), no_series, PlotColour::within, PlotColour::within, {4, 5, -1}},
    {1, 6, "A/D Line", -1, 41, 2, Computation::ad_osc, QOR_SERIES(ad_line), true, PlotStyle::line, QOR_SERIES(ad_line),
     no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {1, 7, "d Stoc", 6, 43, 4, Computation::stochastics, QOR_SERIES(stoch), false, PlotStyle::oscillator,
     QOR_SERIES(stoch), no_series, PlotColour::within, PlotColour::within, {6, -1, -1}},
    {1, 8, "ADX-ADXR", -1, 47, 6, Computation::adx, QOR_SERIES(adx_n), false, PlotStyle::line_25, QOR_SERIES(adx_n),
     QOR_SERIES(adxr_n), PlotColour::within, PlotColour::outside, {8, -1, -1}},
    {1, 9, "Money FLW", -1, 53, 4, Computation::money_flow, QOR_SERIES(money_flow), false, PlotStyle::oscillator,
     QOR_SERIES(money_flow), no_series, PlotColour::within, PlotColour::within, {9, -1, -1}},
    {1, 10, "Hi/Lo", -1, 57, 2, Computation::hi_lo, QOR_SERIES(hi_lo), false, PlotStyle::line, QOR_SERIES(hi_lo),
     no_series, PlotColour::within, PlotColour::within, {10, -1, -1}},
    {1, 11, "RS S&P", -1, 59, 3, Computation::with_period, QOR_SERIES(rs_sp), false, PlotStyle::line,
     QOR_SERIES(rs_sp), no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {1, 12, "Zoom", -1, 62, 1, Computation::with_period, {"day_date", nullptr}, false, PlotStyle::zoom, no_series,
     no_series, PlotColour::within, PlotColour::outside, {11, -1, -1}},
    // view 2
    {2, 1, "MACDI", -1, 63, 5, Computation::macd, QOR_SERIES(macdi), false, PlotStyle::line, QOR_SERIES(macd),
     QOR_SERIES(macd_signal), PlotColour::within, PlotColour::outside, {12, 13, 14}},
    {2, 2, "Vol Osc", -1, 68, 2, Computation::vol_osc, QOR_SERIES(vol_osc), false, PlotStyle::histogram,
     QOR_SERIES(vol_osc), no_series, PlotColour::within, PlotColour::within, {15, 16, -1}},
    {2, 3, "Acm/Dis", -1, 70, 3, Computation::with_period, QOR_SERIES(acc_dist), false, PlotStyle::line,
     QOR_SERIES(acc_dist), no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {2, 4, "OBV", -1, 73, 3, Computation::with_period, QOR_SERIES(obv), false, PlotStyle::line, QOR_SERIES(obv),
     no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {2, 5, "Sum-Index", -1, 76, 2, Computation::ad_osc, QOR_SERIES(sum_index), false, PlotStyle::line,
     QOR_SERIES(sum_index), no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {2, 6, "Trin", -1, 78, 7, Computation::trin, QOR_SERIES(trin), false, PlotStyle::trin, QOR_SERIES(trin), no_series,
     PlotColour::within, PlotColour::within, {17, -1, -1}},
    {2, 7, "SK - SD", -1, 85, 4, Computation::stochastics, QOR_SERIES(sk_minus_sd), false, PlotStyle::line,
     QOR_SERIES(stoch_sk), QOR_SERIES(stoch_sd), PlotColour::within, PlotColour::outside, {7, -1, -1}},
    {2, 8, "DM Index", -1, 89, 3, Computation::dm_index, QOR_SERIES(dm_index), false, PlotStyle::histogram,
     QOR_SERIES(dm_index), no_series, PlotColour::within, PlotColour::within, {18, -1, -1}},
    // The two volume indexes draw their average as line A and the index as line B.
    {2, 9, "P Vol Ind", -1, 92, 3, Computation::pvi_nvi, QOR_SERIES(pvi), false, PlotStyle::line, QOR_SERIES(pvi_avg),
     QOR_SERIES(pvi), PlotColour::outside, PlotColour::within, {19, -1, -1}},
    {2, 10, "N Vol Ind", -1, 95, 3, Computation::pvi_nvi, QOR_SERIES(nvi), false, PlotStyle::line, QOR_SERIES(nvi_avg),
     QOR_SERIES(nvi), PlotColour::outside, PlotColour::within, {19, -1, -1}},
    {2, 11, "RS NYSE", -1, 98, 2, Computation::with_period, QOR_SERIES(rs_nyse), false, PlotStyle::line,
     QOR_SERIES(rs_nyse), no_series, PlotColour::within, PlotColour::within, {-1, -1, -1}},
    {2, 12, "ZigZag", -1, 100, 2, Computation::zigzag, QOR_SERIES(zigzag), false, PlotStyle::line, QOR_SERIES(zigzag),
     no_series, PlotColour::within, PlotColour::within, {20, -1, -1}},
}};

#undef QOR_SERIES

// The entry of indicator number (1 to 12) of view (1 or 2); view and number outside
// those ranges give nullptr.
constexpr const IndicatorEntry* find_indicator(int view, int number) {
    if (view < 1 || view > 2 || number < 1 || number > 12) return nullptr;
    return &indicator_table[static_cast<size_t>((view - 1) * 12 + number - 1)];
}

// The table is laid out view by view, in the order of the screen's label rows.
constexpr bool table_in_screen_order() {
    for (int n = 0; n < indicator_count; ++n)
        if (indicator_table[static_cast<size_t>(n)].view != n / 12 + 1 ||
            indicator_table[static_cast<size_t>(n)].number != n % 12 + 1)
            return false;
    return true;
}
static_assert(table_in_screen_order(), "indicator_table rows follow view and number");

// The computations that feed the indicators of a view (1 or 2); none for another view.
constexpr ComputationSet view_computations(int view) {
    ComputationSet set = 0;
    for (const IndicatorEntry& e : indicator_table)
        if (e.view == view && e.computation != Computation::with_period) set |= computation_bit(e.computation);
    return set;
}

// Every computation of the table.
constexpr ComputationSet all_computations = view_computations(1) | view_computations(2);
