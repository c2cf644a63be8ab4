// The recurrences of the analysis as day steps, for the passes that run them.
//
// A recurrence keeps a few running values (averages, sums) that each day changes; a
// chain of dependent arithmetic runs through them from day to day, and one chain alone
// keeps the processor waiting.  A pass therefore advances every recurrence it runs
// together, one history slot at a time (advance_together), so that independent chains
// overlap.  Each step is the whole arithmetic of its series for one day, in the same
// order whichever pass runs it; what a series derives from finished values (divisions,
// slopes, classes) is left to a finishing loop over the days, which runs them side by
// side.
#pragma once

#include <array>

#include "timing/engine/series_math.h"
#include "timing/workspace.h"

// Runs day(i) of every step for the history slots from to to - 1: every step's day i
// before any step's day i + 1.
template <class... Steps>
inline void advance_together(int from, int to, Steps&... steps) {
    for (int i = from; i < to; ++i) (steps.day(i), ...);
}

// A window slot of a price pass before its first day with data: the averages at their
// starting value, the percentages at 100, and in the DJIA pass the spread at 0 and the
// phase at 1.
inline void store_price_start(Workspace& ws, int j, float average, bool djia_pass) {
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

// The three averages of a price pass over close (slots 1 to 345), into ema18, ema7 and
// ema4 (and in the DJIA pass their DJIA copies) of every window day with data, which
// data[j] then marks.  Leading days without data take the close of the day after them,
// so the averages start at the first close; when no day has data the walk ends at the
// last slot, whose own close then stands in for the next one.  A later day without
// data keeps the window values it had.
struct PriceAverages {
    Workspace& ws;
    const HistorySeries& close;
    bool djia_pass;
    std::array<bool, window_slots>& data;
    float ema18, ema7, ema4;
    bool leading = true;

    PriceAverages(Workspace& w, const HistorySeries& c, bool djia, std::array<bool, window_slots>& d)
        : ws(w), close(c), djia_pass(djia), data(d), ema18(c[1]), ema7(c[1]), ema4(c[1]) {
        data.fill(false);
        store_price_start(ws, 0, close[1], djia_pass);
    }

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        const float c = close[s];
        if (leading) {
            if (!(c > 0)) {
                const float next = i + 1 < history_slots ? close[s + 1] : c;
                ema18 = ema7 = ema4 = next;
                if (i >= window_offset) store_price_start(ws, i - window_offset, next, djia_pass);
                return;
            }
            leading = false;
        }
        if (!(c > 0)) return;
        const double x = c;
        ema18 = to_single(0.18 * x + 0.82 * ema18);
        ema7 = to_single(0.0725 * x + 0.9275 * ema7);
        ema4 = to_single(0.04 * x + 0.96 * ema4);
        if (i < window_offset) return;
        const auto w = static_cast<size_t>(i - window_offset);
        ws.ema18[w] = ema18;
        ws.ema7[w] = ema7;
        ws.ema4[w] = ema4;
        if (djia_pass) {
            ws.djia_ema18[w] = ema18;
            ws.djia_ema7[w] = ema7;
            ws.djia_ema4[w] = ema4;
        }
        data[w] = true;
    }
};

// The volume average (volume_avg, slots 0 to 345), which passes over days without
// volume.
struct VolumeAverage {
    Workspace& ws;
    float v;

    explicit VolumeAverage(Workspace& w) : ws(w), v(static_cast<float>(w.total_volume[0])) {}

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        const double volume = ws.total_volume[s];
        const float next = to_single(0.072 * volume + 0.928 * v);
        v = volume > 0 ? next : v;
        ws.volume_avg[s] = v;
    }
};

// The A/D average and the volume and breadth oscillators (ad_ema, volume_osc,
// breadth_osc), from slot 1, written for the window slots.
struct BreadthOscillators {
    Workspace& ws;
    float a, f1 = 0, s1 = 0, f2 = 0, s2 = 0;

    explicit BreadthOscillators(Workspace& w)
        : ws(w), a(to_single(static_cast<double>(w.advances[0]) - w.declines[0])) {}

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const double net = static_cast<double>(ws.advances[s]) - ws.declines[s];
        const double vnet = ws.figures.net_volume[s];
        a = to_single(0.928 * a + 0.072 * net);
        f1 = to_single(0.9 * f1 + 0.1 * vnet);
        s1 = to_single(0.98 * s1 + 0.02 * vnet);
        f2 = to_single(0.9 * f2 + 0.1 * net);
        s2 = to_single(0.95 * s2 + 0.05 * net);
        if (i < window_offset) return;
        const auto j = static_cast<size_t>(i - window_offset);
        ws.ad_ema[j] = a;
        ws.volume_osc[j] = to_single(static_cast<double>(f1) - s1);
        ws.breadth_osc[j] = to_single(static_cast<double>(f2) - s2);
    }
};

// The accumulation/distribution line and the sums of the 21-day volume accumulation,
// over the window (slots 180 to 345): acc_dist, and p and q of each priced day (a day
// with a high and a low), which va_pct21 divides.  A day without prices leaves the
// sums as they were and has no percentage.
struct VolumeAccumulation {
    Workspace& ws;
    std::array<float, window_slots>& p_sum;
    std::array<float, window_slots>& q_sum;
    std::array<bool, window_slots>& priced;
    float acm, p = 0, q = 0;

    VolumeAccumulation(Workspace& w, std::array<float, window_slots>& ps, std::array<float, window_slots>& qs,
                       std::array<bool, window_slots>& pr)
        : ws(w), p_sum(ps), q_sum(qs), priced(pr),
          acm(to_single(w.total_volume[window_offset] / 1000.0 + 1000.0)) {
        priced.fill(false);
    }

    void day(int i) {
        if (i < window_offset) return;
        const auto s = static_cast<size_t>(i);
        const auto t = static_cast<size_t>(i - window_offset);
        ws.acc_dist[t] = acm;
        if (!(ws.djia_high[s] > 0) || !(ws.djia_low[s] > 0)) return;
        priced[t] = true;
        const double volume = ws.total_volume[s];
        const float w = ws.figures.weighted_volume[s];
        acm = to_single(acm + w / 1000.0);
        ws.acc_dist[t] = acm;
        if (i <= window_offset + 20) {
            p = to_single(static_cast<double>(p) + w);
            q = to_single(q + volume);
        } else {
            p = to_single(static_cast<double>(p) + w - ws.figures.weighted_volume[s - 21]);
            q = to_single(q + volume - ws.total_volume[s - 21]);
        }
        p_sum[t] = p;
        q_sum[t] = q;
    }
};

// On-balance volume over the window (obv, slots 180 to 345), from 1000; a day without
// a close leaves it where it was.
struct BalanceVolume {
    Workspace& ws;
    float o = 1000;

    explicit BalanceVolume(Workspace& w) : ws(w) {}

    void day(int i) {
        if (i < window_offset) return;
        const auto s = static_cast<size_t>(i);
        const float next = to_single(o + ws.figures.balance_volume[s]);
        o = ws.djia_close[s] > 0 ? next : o;
        ws.obv[static_cast<size_t>(i - window_offset)] = o;
    }
};

// The smoothed true range and directional movement of the fixed trend classification
// (slots 1 to 345), into t, p and m: each day's larger movement counts, equal
// movements as a down day; smoothed with 0.15 from the first day's values.
struct DirectionalSmoothing {
    const DayFigures& f;
    std::array<float, history_slots>& t_out;
    std::array<float, history_slots>& p_out;
    std::array<float, history_slots>& m_out;
    float t = 0, p = 0, m = 0;

    DirectionalSmoothing(const DayFigures& figures, std::array<float, history_slots>& to,
                         std::array<float, history_slots>& po, std::array<float, history_slots>& mo)
        : f(figures), t_out(to), p_out(po), m_out(mo) {}

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const bool up_day = f.up_move[s] > f.down_move[s];
        const float up = up_day ? f.up_move[s] : 0.0f;
        const float down = up_day ? 0.0f : f.down_move[s];
        const double tr = f.true_range[s];
        if (i == 1) {
            t = f.true_range[s];
            p = up;
            m = down;
        }
        t = to_single(0.85 * t + 0.15 * tr);
        p = to_single(0.85 * p + 0.15 * up);
        m = to_single(0.85 * m + 0.15 * down);
        t_out[s] = t;
        p_out[s] = p;
        m_out[s] = m;
    }
};

// What the base series and the trend classification derive from their recurrences
// after a pass, for the window slots from `from` on (the earlier ones as the pass left
// them): va_pct21 and its slopes; the 21-day stochastic; the 14-day money flow index
// (base_series.cpp); di_diff, adx_fixed, adx_slope5 and trend_state (trend.cpp).
void finish_volume_accumulation(Workspace& ws, const std::array<float, window_slots>& p_sum,
                                const std::array<float, window_slots>& q_sum,
                                const std::array<bool, window_slots>& priced, int from);
void finish_stochastic21(Workspace& ws, int from);
void finish_money_flow14(Workspace& ws, int from);
void finish_trend(Workspace& ws, const std::array<float, history_slots>& t, const std::array<float, history_slots>& p,
                  const std::array<float, history_slots>& m, int from);

// What a price pass derives from its averages, for the window slots from `from` on
// (price_pane.cpp): the percentages, in the DJIA pass their copies, the spread and the
// cycle phase (which runs over the whole window), and in a drawing pass the bands.
void finish_price_pass(Workspace& ws, int index, bool djia_pass, bool draws, const std::array<bool, window_slots>& data,
                       int from);
