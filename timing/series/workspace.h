// The series workspace: every day series the engine, the screen and the printout work
// on, as fixed arrays in one record that lives for the whole run.  Nothing in it is
// allocated; a load overwrites the market-data series and the chart bounds, and the
// engine recomputes the window series after every load.
//
// Two index conventions:
//   history index i   0..345, slot 345 the newest loaded day (the printout uses 0..263)
//   window index j    0..165, j = i - 180, so window slot 165 is history slot 345; the
//                     screen shows window slots 20..165 (146 days); slots 0..19, and the
//                     history days before them, only warm up averages and sums.
//
// A loaded slot is a market day with data, or a filler slot: a weekday not after the
// history's first_date, holding its day number and zeros in every other series.
#pragma once

#include <array>
#include <cstdint>

constexpr int history_slots = 346;
constexpr int window_slots = 166;
constexpr int window_offset = 180;      // j = i - window_offset
constexpr int first_shown_slot = 20;    // first window slot on the screen
constexpr int print_slots = 264;
static_assert(window_offset + window_slots == history_slots, "window slot 165 is history slot 345");
static_assert(history_slots - first_shown_slot - window_offset == 146, "146 days are shown");

using HistorySeries = std::array<float, history_slots>;
using HistoryCounts = std::array<int16_t, history_slots>;
using HistoryVolumes = std::array<int32_t, history_slots>;
using WindowSeries = std::array<float, window_slots>;
using WindowStates = std::array<int16_t, window_slots>;
using HistoryReals = std::array<double, history_slots>;

// What the analysis derives from the loaded days alone, once per load, for the
// computations after it that read the same figure (the user-adjustable indicators
// among them): none of it is a series of its own.  From history slot 1 unless said
// otherwise; slot 0 and the slots before a figure's first hold 0.
struct DayFigures {
    // The DJIA's rise of the high and fall of the low from the day before, each at
    // least 0, and its true range.
    HistorySeries up_move{}, down_move{}, true_range{};
    // Advancing less declining volume in millions of shares.
    HistoryReals net_volume{};
    // The day's Traders Index, (advances / declines) / (advancing / declining volume);
    // NaN on a day without one (no declining issues or volume, no advancing volume).
    HistoryReals trin_index{};
    // From slot 141: the DJIA day's volume weighted by where it closed in its range,
    // -1 at the low to +1 at the high (0 on a day without a high and a low); and the
    // on-balance volume of the day in millions, + on a rising close, - on a falling one.
    HistorySeries weighted_volume{};
    HistoryReals balance_volume{};
    // From slot 160: the money flow of the day, its typical price times its volume,
    // counted up on a rising close and down on any other.
    HistoryReals up_flow{}, down_flow{};
};

struct Workspace {
    // -- History series (filled by the loaders) ------------------------------------
    HistoryCounts day_date{};  // day number of the slot
    HistoryCounts advances{}, declines{}, unchanged{}, new_highs{}, new_lows{};
    HistoryVolumes adv_volume{}, dec_volume{}, unch_volume{}, total_volume{};  // thousands of shares
    HistorySeries djia_high{}, djia_low{}, djia_close{};
    HistorySeries nyse_high{}, nyse_low{}, nyse_close{};
    HistorySeries sp_high{}, sp_low{}, sp_close{};
    // The index on the chart: the DJIA after a load; the price pane puts the NYSE or
    // S&P values here when another index is charted.
    HistorySeries chart_high{}, chart_low{}, chart_close{};
    HistorySeries volume_avg{};  // smoothed total volume

    // -- Window series: price averages, bands and cycle phase ----------------------
    WindowSeries ema18{}, ema7{}, ema4{}, close_pct{}, high_pct{}, low_pct{}, upper_band{}, lower_band{};
    WindowSeries djia_ema18{}, djia_ema7{}, djia_ema4{}, djia_close_pct{}, djia_high_pct{}, djia_low_pct{};
    WindowSeries ema_spread{};
    WindowStates cycle_phase{};  // 1 to 6

    // -- Window series: breadth and volume base series -----------------------------
    WindowSeries ad_ema{}, volume_osc{}, breadth_osc{}, acc_dist{};
    WindowSeries va_pct21{}, va21_slope3{}, va21_slope5{}, va21_slope10{};
    WindowSeries stoch21{}, obv{}, mfi14{}, rs_sp{}, rs_nyse{};

    // -- Window series: directional movement and trend state -----------------------
    WindowSeries di_diff{}, adx_fixed{}, adx_slope5{};
    WindowStates trend_state{};  // 1 no trend, 2 weak up, 3 strong up, 4 weak down, 5 strong down
    WindowSeries adx_n{}, adxr_n{}, dm_index{};

    // -- Window series: price and volume oscillators -------------------------------
    WindowSeries phase{}, va_pct{}, obv_pct{}, stoch{}, stoch_sk{}, stoch_sd{}, sk_minus_sd{};
    WindowSeries money_flow{}, macd{}, macd_signal{}, macdi{}, vol_osc{};

    // -- Window series: breadth indicators, volume indexes and ZigZag --------------
    WindowSeries ad_osc{}, ad_line{}, sum_index{}, hi_lo{}, trin{};
    WindowSeries pvi{}, nvi{}, pvi_avg{}, nvi_avg{}, zigzag{};

    // -- Chart bounds (written by the loaders) -------------------------------------
    float djia_floor = 0, djia_ceiling = 0, djia_scale = 0;
    float nyse_floor = 0, nyse_ceiling = 0, nyse_scale = 0;
    float sp_floor = 0, sp_ceiling = 0, sp_scale = 0;
    float chart_floor = 0, chart_ceiling = 0, chart_scale = 0;
    int32_t volume_peak = 0;

    // -- State kept between analyses -----------------------------------------------
    int16_t previous_index = 0;  // index of the last price pane pass that drew: 0 NYSE, 1 S&P, 2 DJIA

    // -- Figures of the loaded days (written by the analysis) ----------------------
    DayFigures figures{};
};

// The module's workspace for the whole run, reached through this accessor as the host's
// video memory is through video().  The tools and the tests make workspaces of their own.
Workspace& workspace();
