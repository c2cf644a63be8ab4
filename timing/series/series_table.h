// Every series of the workspace by its name, and the chart bounds: the one list that the
// kel tool's JSON and CSV writers and the tests walk.  History series have 346 slots,
// window series 166 (window slot j is history slot j + 180).
#pragma once

#include "timing/series/workspace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct SeriesEntry {
    const char* name = nullptr;
    // Exactly one member pointer is set.
    HistoryCounts Workspace::*history_counts = nullptr;
    HistoryVolumes Workspace::*history_volumes = nullptr;
    HistorySeries Workspace::*history_reals = nullptr;
    WindowSeries Workspace::*window_reals = nullptr;
    WindowStates Workspace::*window_states = nullptr;
};

namespace series_table_detail {
constexpr SeriesEntry counts(const char* n, HistoryCounts Workspace::*m) {
    SeriesEntry e;
    e.name = n;
    e.history_counts = m;
    return e;
}
constexpr SeriesEntry volumes(const char* n, HistoryVolumes Workspace::*m) {
    SeriesEntry e;
    e.name = n;
    e.history_volumes = m;
    return e;
}
constexpr SeriesEntry reals(const char* n, HistorySeries Workspace::*m) {
    SeriesEntry e;
    e.name = n;
    e.history_reals = m;
    return e;
}
constexpr SeriesEntry window(const char* n, WindowSeries Workspace::*m) {
    SeriesEntry e;
    e.name = n;
    e.window_reals = m;
    return e;
}
constexpr SeriesEntry states(const char* n, WindowStates Workspace::*m) {
    SeriesEntry e;
    e.name = n;
    e.window_states = m;
    return e;
}
}  // namespace series_table_detail

#define QOR_COUNTS(n) series_table_detail::counts(#n, &Workspace::n)
#define QOR_VOLUMES(n) series_table_detail::volumes(#n, &Workspace::n)
#define QOR_REALS(n) series_table_detail::reals(#n, &Workspace::n)
#define QOR_WINDOW(n) series_table_detail::window(#n, &Workspace::n)
#define QOR_STATES(n) series_table_detail::states(#n, &Workspace::n)

// History series, in workspace order.
constexpr std::array<SeriesEntry, 23> history_series_table = {{
    QOR_COUNTS(day_date),     QOR_COUNTS(advances),     QOR_COUNTS(declines),    QOR_COUNTS(unchanged),
    QOR_COUNTS(new_highs),    QOR_COUNTS(new_lows),     QOR_VOLUMES(adv_volume), QOR_VOLUMES(dec_volume),
    QOR_VOLUMES(unch_volume), QOR_VOLUMES(total_volume), QOR_REALS(djia_high),   QOR_REALS(djia_low),
    QOR_REALS(djia_close),    QOR_REALS(nyse_high),     QOR_REALS(nyse_low),     QOR_REALS(nyse_close),
    QOR_REALS(sp_high),       QOR_REALS(sp_low),        QOR_REALS(sp_close),     QOR_REALS(chart_high),
    QOR_REALS(chart_low),     QOR_REALS(chart_close),   QOR_REALS(volume_avg),
}};

// Window series, in workspace order.
constexpr std::array<SeriesEntry, 58> window_series_table = {{
    QOR_WINDOW(ema18),        QOR_WINDOW(ema7),          QOR_WINDOW(ema4),         QOR_WINDOW(close_pct),
    QOR_WINDOW(high_pct),     QOR_WINDOW(low_pct),       QOR_WINDOW(upper_band),   QOR_WINDOW(lower_band),
    QOR_WINDOW(djia_ema18),   QOR_WINDOW(djia_ema7),     QOR_WINDOW(djia_ema4),    QOR_WINDOW(djia_close_pct),
    QOR_WINDOW(djia_high_pct), QOR_WINDOW(djia_low_pct), QOR_WINDOW(ema_spread),   QOR_STATES(cycle_phase),
    QOR_WINDOW(ad_ema),       QOR_WINDOW(volume_osc),    QOR_WINDOW(breadth_osc),  QOR_WINDOW(acc_dist),
    QOR_WINDOW(va_pct21),     QOR_WINDOW(va21_slope3),   QOR_WINDOW(va21_slope5),  QOR_WINDOW(va21_slope10),
    QOR_WINDOW(stoch21),      QOR_WINDOW(obv),           QOR_WINDOW(mfi14),        QOR_WINDOW(rs_sp),
    QOR_WINDOW(rs_nyse),      QOR_WINDOW(di_diff),       QOR_WINDOW(adx_fixed),    QOR_WINDOW(adx_slope5),
    QOR_STATES(trend_state),  QOR_WINDOW(adx_n),         QOR_WINDOW(adxr_n),       QOR_WINDOW(dm_index),
    QOR_WINDOW(phase),        QOR_WINDOW(va_pct),        QOR_WINDOW(obv_pct),      QOR_WINDOW(stoch),
    QOR_WINDOW(stoch_sk),     QOR_WINDOW(stoch_sd),      QOR_WINDOW(sk_minus_sd),  QOR_WINDOW(money_flow),
    QOR_WINDOW(macd),         QOR_WINDOW(macd_signal),   QOR_WINDOW(macdi),        QOR_WINDOW(vol_osc),
    QOR_WINDOW(ad_osc),       QOR_WINDOW(ad_line),       QOR_WINDOW(sum_index),    QOR_WINDOW(hi_lo),
    QOR_WINDOW(trin),         QOR_WINDOW(pvi),           QOR_WINDOW(nvi),          QOR_WINDOW(pvi_avg),
    QOR_WINDOW(nvi_avg),      QOR_WINDOW(zigzag),
}};

#undef QOR_COUNTS
#undef QOR_VOLUMES
#undef QOR_REALS
#undef QOR_WINDOW
#undef QOR_STATES

namespace series_table_detail {
template <size_t N>
constexpr bool all_named(const std::array<SeriesEntry, N>& table) {
    for (const SeriesEntry& e : table)
        if (e.name == nullptr) return false;
    return true;
}
}  // namespace series_table_detail
static_assert(series_table_detail::all_named(history_series_table), "every history slot of the table is named");
static_assert(series_table_detail::all_named(window_series_table), "every window slot of the table is named");

// The real chart bounds, in workspace order; volume_peak is the one integer bound.
struct BoundEntry {
    const char* name;
    float Workspace::*member;
};
constexpr std::array<BoundEntry, 12> bound_table = {{
    {"djia_floor", &Workspace::djia_floor},   {"djia_ceiling", &Workspace::djia_ceiling},
    {"djia_scale", &Workspace::djia_scale},   {"nyse_floor", &Workspace::nyse_floor},
    {"nyse_ceiling", &Workspace::nyse_ceiling}, {"nyse_scale", &Workspace::nyse_scale},
    {"sp_floor", &Workspace::sp_floor},       {"sp_ceiling", &Workspace::sp_ceiling},
    {"sp_scale", &Workspace::sp_scale},       {"chart_floor", &Workspace::chart_floor},
    {"chart_ceiling", &Workspace::chart_ceiling}, {"chart_scale", &Workspace::chart_scale},
}};

// 346 for a history series, 166 for a window series.
int series_length(const SeriesEntry& e);
bool series_is_window(const SeriesEntry& e);
// True for the integer series (counts, volumes, states).
bool series_is_integer(const SeriesEntry& e);
// Slot values; a slot outside the series reads as 0.
int32_t series_integer(const Workspace& ws, const SeriesEntry& e, int slot);
float series_real(const Workspace& ws, const SeriesEntry& e, int slot);
// Either kind as a real.
double series_value(const Workspace& ws, const SeriesEntry& e, int slot);
// The entry of that name in either table, or nullptr.
const SeriesEntry* find_series(std::string_view name);
