// Price pane and the analysis of a loaded period.
//
// Reads:   the high, low and close of the pass's index, history slots 1 to 345 (the
//          DJIA pass reads djia_high, djia_low, djia_close whatever index is charted).
// Writes:  chart_high, chart_low, chart_close (history slots 1 to 345);
//          ema18, ema7, ema4, close_pct, high_pct, low_pct (window slots of days with
//          data, and of the leading days without data);
//          upper_band, lower_band (window slots 20 to 165, drawing pass only);
//          DJIA pass only: djia_ema18, djia_ema7, djia_ema4, djia_close_pct,
//          djia_high_pct, djia_low_pct, ema_spread, cycle_phase.
//          analyse_period: all of the above and what base_series.cpp and trend.cpp
//          write, and every day figure (day_figures.h); analyse_for_rating: the DJIA
//          pass without the chart copies and bands, the base series and the trend
//          classification, and the day figures they read.
// First valid window slot: 0 (180 days warm the averages up before it); the bands from
//          slot 20, the first day shown.
// Fixed weights: 0.18, 0.0725 and 0.04 ("18% Avg", "07% Avg", "04% Avg"); the band is
//          the middle average +/- 3.5 %; the acceleration keeps 0.9 of itself.
#include "timing/engine/price_pane.h"

#include "timing/engine/analysis_steps.h"
#include "timing/engine/base_series.h"
#include "timing/engine/day_figures.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"
#include "timing/engine/trend.h"

namespace {

constexpr int first_banded_slot = window_offset + first_shown_slot;  // history slot 200

// Two slots of a series: the new values where mask is set, the old ones elsewhere.
void keep_or_store(float* to, PairMask mask, SinglePair values) {
    SinglePair old;
    std::memcpy(&old, to, sizeof old);
    store_pair(to, pick(mask, values, old));
}

int normal_index(int index) { return index == nyse_index || index == sp_index ? index : djia_index; }

// The chart copies of a price pass: the high, low and close of its index, slots 1 to 345.
void copy_chart(Workspace& ws, const PriceSeries& series) {
    for (size_t s = 1; s < history_slots; ++s) {
        ws.chart_high[s] = (*series.high)[s];
        ws.chart_low[s] = (*series.low)[s];
        ws.chart_close[s] = (*series.close)[s];
    }
}

}  // namespace

PriceSeries price_series(const Workspace& ws, int index) {
    switch (normal_index(index)) {
        case nyse_index: return {&ws.nyse_high, &ws.nyse_low, &ws.nyse_close};
        case sp_index: return {&ws.sp_high, &ws.sp_low, &ws.sp_close};
        default: return {&ws.djia_high, &ws.djia_low, &ws.djia_close};
    }
}

PriceBounds price_bounds(const Workspace& ws, int index) {
    switch (normal_index(index)) {
        case nyse_index: return {ws.nyse_floor, ws.nyse_scale, ws.nyse_ceiling};
        case sp_index: return {ws.sp_floor, ws.sp_scale, ws.sp_ceiling};
        default: return {ws.djia_floor, ws.djia_scale, ws.djia_ceiling};
    }
}

namespace {

// The phase a raw state r (1 to 6) gives after the previous phase p (column p, 1 to 6;
// column 0 any other value): a raw state that contradicts the phase before it is taken
// as the phase between.
constexpr int8_t adjusted_phase[7][7] = {
    {},
    {1, 1, 1, 1, 1, 1, 1},  // 1
    {2, 2, 2, 2, 6, 6, 1},  // 2
    {3, 3, 3, 3, 5, 5, 4},  // 3
    {4, 4, 4, 4, 4, 4, 4},  // 4
    {5, 4, 4, 4, 5, 5, 5},  // 5
    {6, 2, 2, 1, 6, 6, 6},  // 6
};

}  // namespace

int phase_step(int velocity, int acceleration, int previous) {
    const int v = velocity;
    const int a = acceleration;
    // Both raw states are worked out and one taken: the signs change from day to day,
    // and selecting costs less than a branch that guesses wrong.
    const int falling = a < v ? 4 : a < 0 ? 5 : a < -v ? 6 : 1;
    const int rising = a > v ? 1 : a > 0 ? 2 : -a >= v ? 4 : -a >= 0.3 * v ? 3 : 2;
    const int r = v < 0 ? falling : rising;
    const int column = previous >= 1 && previous <= 6 ? previous : 0;
    return adjusted_phase[r][column];
}

void finish_price_pass(Workspace& ws, int index, bool djia_pass, bool draws, const std::array<bool, window_slots>& data,
                       int from, std::array<int16_t, window_slots>* velocity, std::array<double, window_slots>* change) {
    const PriceSeries series = price_series(ws, djia_pass ? djia_index : index);
    const HistorySeries& high = *series.high;
    const HistorySeries& low = *series.low;
    const HistorySeries& close = *series.close;
    // The percentages of the days with data, two days at a time; a day without data
    // keeps the values it had.
    const bool bands = draws;
    for (auto w = static_cast<size_t>(std::max(from, 0)) & ~size_t{1}; w < window_slots; w += 2) {
        const size_t s = w + window_offset;
        const PairMask d = mask_of(&data[w]);
        const Pair e = pick(d, load_pair(&ws.ema7[w]), pair_of(1));
        const SinglePair c = to_singles(load_pair(&close[s]) / e * 100.0);
        const SinglePair h = to_singles(load_pair(&high[s]) / e * 100.0);
        const SinglePair l = to_singles(load_pair(&low[s]) / e * 100.0);
        keep_or_store(&ws.close_pct[w], d, c);
        keep_or_store(&ws.high_pct[w], d, h);
        keep_or_store(&ws.low_pct[w], d, l);
        if (djia_pass) {
            keep_or_store(&ws.djia_close_pct[w], d, c);
            keep_or_store(&ws.djia_high_pct[w], d, h);
            keep_or_store(&ws.djia_low_pct[w], d, l);
            const Pair e4 = pick(d, load_pair(&ws.ema4[w]), pair_of(1));
            keep_or_store(&ws.ema_spread[w], d, to_singles((load_pair(&ws.ema18[w]) / e4 - 1.0) * 100.0));
        }
        if (bands && s >= first_banded_slot) {
            const Pair e7 = load_pair(&ws.ema7[w]);
            keep_or_store(&ws.upper_band[w], d, to_singles(e7 * 1.035));
            keep_or_store(&ws.lower_band[w], d, to_singles(e7 * 0.965));
        }
    }
    if (!djia_pass) return;
    // The velocity of the middle average on each day with data after window slot 0, from
    // the average of the slot before as the window holds it, and its change against the
    // velocity of the day with data before (0 before the first), over the average.
    int v_prev = 0;
    for (size_t w = 1; w < window_slots; ++w) {
        if (!data[w]) continue;
        const double e = ws.ema7[w];
        const int v = truncate_i16((e - ws.ema7[w - 1]) / e * 10000.0);
        (*velocity)[w] = static_cast<int16_t>(v);
        (*change)[w] = (v - v_prev) / e * 1000.0;
        v_prev = v;
    }
}

bool price_pane(Workspace& ws, int index, bool djia_pass) {
    index = normal_index(index);
    if (djia_pass) ws.previous_index = djia_index;
    const bool draws = !djia_pass || index == ws.previous_index;
    const PriceSeries series = price_series(ws, djia_pass ? djia_index : index);
    copy_chart(ws, series);
    std::array<bool, window_slots> data;
    PriceAverages averages(ws, *series.close, djia_pass, data);
    advance_together(1, history_slots, averages);
    std::array<int16_t, window_slots> velocity{};
    std::array<double, window_slots> change{};
    finish_price_pass(ws, index, djia_pass, draws, data, 0, &velocity, &change);
    if (djia_pass) {
        CyclePhase cycle{ws, data, velocity, change};
        advance_together(window_offset + 1, history_slots, cycle);
    }
    if (draws) ws.previous_index = static_cast<int16_t>(index);
    return draws;
}

namespace {

// The DJIA pass of the price pane, the base series and the trend classification, with
// the window series that depend on single days written from window slot `from` on (the
// recurrences run over the whole history whatever from is); draws says whether the
// DJIA pass writes the bands.  The day figures it reads must have been derived.
void analyse_djia(Workspace& ws, int from, bool draws) {
    // First the recurrences in one pass over the history, then what they derive from
    // those, then the recurrences over the derived values in a second pass.
    const PriceSeries djia = price_series(ws, djia_index);
    std::array<bool, window_slots> data;
    std::array<float, window_slots> p_sum{}, q_sum{};
    std::array<bool, window_slots> priced;
    std::array<float, history_slots> range{};
    std::array<SinglePair, history_slots> movements{};
    PriceAverages averages(ws, *djia.close, true, data);
    BreadthAverages breadth(ws);
    WindowVolume volume(ws, p_sum, q_sum, priced);
    DirectionalSmoothing directional{ws.figures, range, movements};
    advance_together(0, history_slots, averages, breadth, volume, directional);

    std::array<int16_t, window_slots> velocity{};
    std::array<double, window_slots> change{};
    finish_price_pass(ws, djia_index, true, draws, data, from, &velocity, &change);
    std::array<float, history_slots> dx{};
    std::array<bool, history_slots> has_dx{};
    directional_indexes(ws, range, movements, dx, has_dx);
    finish_volume_accumulation(ws, p_sum, q_sum, priced, from);

    CyclePhase cycle{ws, data, velocity, change};
    AdxSmoothing adx{ws, dx, has_dx};
    Stochastic stochastic(ws, 21, window_offset, ws.stoch21);
    advance_together(1, history_slots, cycle, adx, stochastic);

    finish_money_flow14(ws, from);
    finish_trend(ws, from);
}

}  // namespace

void analyse_period(Workspace& ws, int index) {
    index = normal_index(index);
    ws.previous_index = djia_index;
    derive_day_figures(ws);
    if (index == djia_index) copy_chart(ws, price_series(ws, djia_index));  // another charted index copies its own
    analyse_djia(ws, 0, index == djia_index);
    if (index != djia_index) price_pane(ws, index, false);
    ws.previous_index = static_cast<int16_t>(index);
    relative_strength(ws);
}

void analyse_for_rating(Workspace& ws, int first_day) {
    // The rules look up to 20 window days back.
    const int from = std::max(std::min(first_day, window_slots - 1) - 20, 0);
    derive_movement(ws);
    derive_breadth_volume(ws, false);
    derive_weighted_volume(ws, window_offset);
    derive_money_flow(ws, window_offset + from - 13);
    analyse_djia(ws, from, false);
}
