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
// First valid window slot: 0 (180 days warm the averages up before it); the bands from
//          slot 20, the first day shown.
// Fixed weights: 0.18, 0.0725 and 0.04 ("18% Avg", "07% Avg", "04% Avg"); the band is
//          the middle average +/- 3.5 %; the acceleration keeps 0.9 of itself.
#include "timing/engine/price_pane.h"

#include "timing/engine/base_series.h"
#include "timing/engine/series_math.h"
#include "timing/engine/trend.h"

namespace {

constexpr int first_banded_slot = window_offset + first_shown_slot;  // history slot 200

// A window slot of a day before the first day with data: the averages at their
// starting value, the percentages at 100, the spread at 0 and the phase at 1.
void store_start(Workspace& ws, int j, float average, bool djia_pass) {
    const auto s = static_cast<size_t>(j);
    ws.ema18[s] = ws.ema7[s] = ws.ema4[s] = average;
    ws.close_pct[s] = ws.high_pct[s] = ws.low_pct[s] = 100.0f;
    if (djia_pass) {
        ws.djia_ema18[s] = ws.djia_ema7[s] = ws.djia_ema4[s] = average;
        ws.djia_close_pct[s] = ws.djia_high_pct[s] = ws.djia_low_pct[s] = 100.0f;
        ws.ema_spread[s] = 0.0f;
        ws.cycle_phase[s] = 1;
    }
}

int normal_index(int index) { return index == nyse_index || index == sp_index ? index : djia_index; }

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

int phase_step(int velocity, int acceleration, int previous) {
    const int v = velocity;
    const int a = acceleration;
    int r;
    if (v < 0) {
        r = a < v ? 4 : a < 0 ? 5 : a < -v ? 6 : 1;
    } else if (a > v) {
        r = 1;
    } else if (a > 0) {
        r = 2;
    } else {
        r = -a >= v ? 4 : -a >= 0.3 * v ? 3 : 2;
    }
    // A raw state that contradicts the phase before it is taken as the phase between.
    switch (r) {
        case 2:
            if (previous == 4 || previous == 5) return 6;
            if (previous == 6) return 1;
            return 2;
        case 3:
            if (previous == 4 || previous == 5) return 5;
            if (previous == 6) return 4;
            return 3;
        case 5:
            if (previous >= 1 && previous <= 3) return 4;
            return 5;
        case 6:
            if (previous == 1 || previous == 2) return 2;
            if (previous == 3) return 1;
            return 6;
        default: return r;
    }
}

bool price_pane(Workspace& ws, int index, bool djia_pass) {
    index = normal_index(index);
    if (djia_pass) ws.previous_index = djia_index;
    const bool draws = !djia_pass || index == ws.previous_index;
    const PriceSeries series = price_series(ws, djia_pass ? djia_index : index);
    const HistorySeries& high = *series.high;
    const HistorySeries& low = *series.low;
    const HistorySeries& close = *series.close;

    float ema18 = close[1], ema7 = close[1], ema4 = close[1];
    store_start(ws, 0, close[1], djia_pass);
    int v_prev = 0;  // velocity of the day before, hundredths of a percent
    int a = 0;       // smoothed acceleration

    auto copy_chart = [&](size_t s) {
        ws.chart_high[s] = high[s];
        ws.chart_low[s] = low[s];
        ws.chart_close[s] = close[s];
    };

    // Leading days without data take the close of the day after them, so the averages
    // start at the first close.  When no day has data the walk ends at the last slot,
    // whose own close then stands in for the next one.
    int i = 1;
    for (; i < history_slots && !(close[static_cast<size_t>(i)] > 0); ++i) {
        const auto s = static_cast<size_t>(i);
        copy_chart(s);
        const float next = i + 1 < history_slots ? close[s + 1] : close[s];
        ema18 = ema7 = ema4 = next;
        if (i >= window_offset) store_start(ws, i - window_offset, next, djia_pass);
    }

    for (; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        copy_chart(s);
        const double c = close[s];
        if (!(c > 0)) continue;  // a day without data keeps the window values it had
        ema18 = to_single(0.18 * c + 0.82 * ema18);
        ema7 = to_single(0.0725 * c + 0.9275 * ema7);
        ema4 = to_single(0.04 * c + 0.96 * ema4);
        if (i < window_offset) continue;

        const int j = i - window_offset;
        const auto w = static_cast<size_t>(j);
        ws.ema18[w] = ema18;
        ws.ema7[w] = ema7;
        ws.ema4[w] = ema4;
        ws.close_pct[w] = to_single(c / ema7 * 100.0);
        ws.high_pct[w] = to_single(high[s] / static_cast<double>(ema7) * 100.0);
        ws.low_pct[w] = to_single(low[s] / static_cast<double>(ema7) * 100.0);

        if (djia_pass) {
            ws.djia_ema18[w] = ema18;
            ws.djia_ema7[w] = ema7;
            ws.djia_ema4[w] = ema4;
            ws.djia_close_pct[w] = ws.close_pct[w];
            ws.djia_high_pct[w] = ws.high_pct[w];
            ws.djia_low_pct[w] = ws.low_pct[w];
            ws.ema_spread[w] = to_single((static_cast<double>(ema18) / ema4 - 1.0) * 100.0);
            if (j > 0) {
                const double e = ws.ema7[w];
                const int v = truncate_i16((e - ws.ema7[w - 1]) / e * 10000.0);
                a = truncate_i16((v - v_prev) / e * 1000.0 + a * 0.9);
                ws.cycle_phase[w] = static_cast<int16_t>(phase_step(v, a, ws.cycle_phase[w - 1]));
                v_prev = v;
            }
        }

        if (i >= first_banded_slot && draws) {
            ws.upper_band[w] = to_single(static_cast<double>(ema7) * 1.035);
            ws.lower_band[w] = to_single(static_cast<double>(ema7) * 0.965);
        }
    }

    if (draws) ws.previous_index = static_cast<int16_t>(index);
    return draws;
}

void analyse_period(Workspace& ws, int index) {
    index = normal_index(index);
    price_pane(ws, index, true);
    if (index != djia_index) price_pane(ws, index, false);
    compute_base_series(ws);
    classify_trend(ws);
    relative_strength(ws);
}
