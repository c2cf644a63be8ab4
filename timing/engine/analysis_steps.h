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

#include <algorithm>
#include <array>
#include <cmath>

#include "timing/engine/lanes.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/series_math.h"
#include "timing/series/workspace.h"

// Runs day(i) of every step for the history slots from to to - 1: every step's day i
// before any step's day i + 1.
//
// Only steps whose day is short go together: a day that holds a long path of dependent
// arithmetic after its recurrences (a division of their values, and another value from
// that) would hold up the days after it, since the processor keeps only so many
// instructions in flight.  Such paths run in a loop of their own over finished values,
// where the days are independent.
//
// The steps are inlined into the loop whatever the optimiser would choose on its own
// (flatten): a call to a step would cost the loop every register it keeps its values
// in.
template <class... Steps>
[[gnu::flatten]] inline void advance_together(int from, int to, Steps&... steps) {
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

// The walk over a close series' leading days without data (from slot 1): while it
// lasts, a day takes the close of the day after it, so that averages start at the
// first close; when no day has data it ends at the last slot, whose own close then
// stands in for the next one.
struct LeadingDays {
    const HistorySeries& close;
    bool leading = true;

    // Whether day i is still a leading day without data, with the close that stands in.
    bool stands_in(int i, float* next) {
        if (!leading) return false;
        const auto s = static_cast<size_t>(i);
        if (close[s] > 0) {
            leading = false;
            return false;
        }
        *next = i + 1 < history_slots ? close[s + 1] : close[s];
        return true;
    }
};

// Two averages kept in single precision, one in each lane: each step makes lane k
// to_single(wx[k] * x[k] + wv[k] * v[k]).
struct AveragePair {
    Pair wx, wv;
    SinglePair v;
    SinglePair next(Pair x) const { return to_singles(wx * x + wv * __builtin_convertvector(v, Pair)); }
};

// The three averages of a price pass over close (slots 1 to 345), into ema18, ema7 and
// ema4 (and in the DJIA pass their DJIA copies) of every window day with data, which
// data[j] then marks; leading days without data (LeadingDays) store the start values.
// A later day without data keeps the window values it had.
struct PriceAverages {
    Workspace& ws;
    const HistorySeries& close;
    bool djia_pass;
    std::array<bool, window_slots>& data;
    AveragePair fast_middle;  // the 18 % and the 7.25 % average
    float ema4;
    LeadingDays leading{close};

    PriceAverages(Workspace& w, const HistorySeries& c, bool djia, std::array<bool, window_slots>& d)
        : ws(w), close(c), djia_pass(djia), data(d),
          fast_middle{Pair{0.18, 0.0725}, Pair{0.82, 0.9275}, SinglePair{c[1], c[1]}}, ema4(c[1]) {
        data.fill(false);
        store_price_start(ws, 0, close[1], djia_pass);
    }

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        if (float next; leading.stands_in(i, &next)) {
            fast_middle.v = SinglePair{next, next};
            ema4 = next;
            if (i >= window_offset) store_price_start(ws, i - window_offset, next, djia_pass);
            return;
        }
        const float c = close[s];
        if (!(c > 0)) return;
        const double x = c;
        fast_middle.v = fast_middle.next(pair_of(x));
        ema4 = to_single(0.04 * x + 0.96 * ema4);
        if (i < window_offset) return;
        const auto w = static_cast<size_t>(i - window_offset);
        const float ema18 = fast_middle.v[0], ema7 = fast_middle.v[1];
        ws.ema18[w] = ema18;
        ws.ema7[w] = ema7;
        ws.ema4[w] = ema4;
        data[w] = true;
        if (!djia_pass) return;
        ws.djia_ema18[w] = ema18;
        ws.djia_ema7[w] = ema7;
        ws.djia_ema4[w] = ema4;
    }
};

// The cycle phase of the DJIA pass (cycle_phase, window slots 1 to 165, on the days
// with data) from the velocity of the middle average, in hundredths of a percent, and
// its change against the velocity of the day with data before, which the price pass's
// finish works out (velocity and change); the acceleration keeps 0.9 of itself.
struct CyclePhase {
    Workspace& ws;
    const std::array<bool, window_slots>& data;
    const std::array<int16_t, window_slots>& velocity;
    const std::array<double, window_slots>& change;
    int a = 0;  // smoothed acceleration

    void day(int i) {
        if (i <= window_offset) return;
        const auto w = static_cast<size_t>(i - window_offset);
        if (!data[w]) return;
        a = truncate_i16(change[w] + a * 0.9);
        // The phase before as the window holds it (a day without data keeps what it had).
        ws.cycle_phase[w] = static_cast<int16_t>(phase_step(velocity[w], a, ws.cycle_phase[w - 1]));
    }
};

// The A/D average with the volume average, and the volume and breadth oscillators,
// from slot 1 (the volume average from slot 0, passing over days without volume):
// volume_avg, and ad_ema, volume_osc and breadth_osc for the window slots.
struct BreadthAverages {
    Workspace& ws;
    AveragePair ad_volume;  // the A/D average and the volume average, both 0.072
    AveragePair volume_osc{Pair{0.1, 0.02}, Pair{0.9, 0.98}, SinglePair{}};
    AveragePair breadth_osc{Pair{0.1, 0.05}, Pair{0.9, 0.95}, SinglePair{}};

    explicit BreadthAverages(Workspace& w)
        : ws(w), ad_volume{pair_of(0.072), pair_of(0.928),
                           SinglePair{to_single(static_cast<double>(w.advances[0]) - w.declines[0]),
                                      static_cast<float>(w.total_volume[0])}} {}

    void day(int i) {
        const auto s = static_cast<size_t>(i);
        const double net = static_cast<double>(ws.advances[s]) - ws.declines[s];
        const double volume = ws.total_volume[s];
        const Pair x{net, volume};
        const Pair v = __builtin_convertvector(ad_volume.v, Pair);
        // The A/D average starts at day 0's figure and moves from day 1 (net is always
        // above -inf, never above +inf); the volume average moves on every day with
        // volume.  An average that stands keeps its value exactly through the widening.
        const Pair moves_above{i >= 1 ? -HUGE_VAL : HUGE_VAL, 0.0};
        ad_volume.v = to_singles(pick(x > moves_above, ad_volume.wx * x + ad_volume.wv * v, v));
        ws.volume_avg[s] = ad_volume.v[1];
        if (i < 1) return;
        const double vnet = ws.figures.net_volume[s];
        volume_osc.v = volume_osc.next(pair_of(vnet));
        breadth_osc.v = breadth_osc.next(pair_of(net));
        if (i < window_offset) return;
        const auto j = static_cast<size_t>(i - window_offset);
        ws.ad_ema[j] = ad_volume.v[0];
        ws.volume_osc[j] = to_single(static_cast<double>(volume_osc.v[0]) - volume_osc.v[1]);
        ws.breadth_osc[j] = to_single(static_cast<double>(breadth_osc.v[0]) - breadth_osc.v[1]);
    }
};

// Over the window (slots 180 to 345): the accumulation/distribution line from day
// 180's volume in millions plus 1000, on-balance volume from 1000, and p and q of the
// 21-day volume accumulation, which va_pct21 divides.  A day without prices (no high
// or no low) leaves the line and the sums as they were and has no percentage; a day
// without a close leaves on-balance volume where it was.
struct WindowVolume {
    Workspace& ws;
    std::array<float, window_slots>& p_sum;
    std::array<float, window_slots>& q_sum;
    std::array<bool, window_slots>& priced;
    SinglePair line_balance;  // the accumulation/distribution line and on-balance volume
    SinglePair sums{};        // p and q

    WindowVolume(Workspace& w, std::array<float, window_slots>& ps, std::array<float, window_slots>& qs,
                 std::array<bool, window_slots>& pr)
        : ws(w), p_sum(ps), q_sum(qs), priced(pr),
          line_balance{to_single(w.total_volume[window_offset] / 1000.0 + 1000.0), 1000.0f} {
        priced.fill(false);
    }

    void day(int i) {
        if (i < window_offset) return;
        const auto s = static_cast<size_t>(i);
        const auto t = static_cast<size_t>(i - window_offset);
        const float high = ws.djia_high[s], low = ws.djia_low[s], close = ws.djia_close[s];
        const bool has_prices = high > 0 && low > 0;
        const float w = ws.figures.weighted_volume[s];
        // The line moves on a day with prices, on-balance volume on a day with a close.
        const PairMask moves = (Pair{high, close} > 0) & (Pair{low, 1.0} > 0);
        const Pair before = __builtin_convertvector(line_balance, Pair);
        line_balance = to_singles(pick(moves, before + Pair{w / 1000.0, ws.figures.balance_volume[s]}, before));
        ws.acc_dist[t] = line_balance[0];
        ws.obv[t] = line_balance[1];
        if (!has_prices) return;
        priced[t] = true;
        // The first 21 window days only add; after them the day 21 slots back leaves.
        const bool full = i > window_offset + 20;
        const Pair added{w, static_cast<double>(ws.total_volume[s])};
        const Pair left = full ? Pair{ws.figures.weighted_volume[s - 21], static_cast<double>(ws.total_volume[s - 21])}
                               : pair_of(0);
        sums = to_singles(__builtin_convertvector(sums, Pair) + added - left);
        p_sum[t] = sums[0];
        q_sum[t] = sums[1];
    }
};

// The smoothed true range and directional movement of the fixed trend classification
// (slots 1 to 345), into range and movements: each day's larger movement counts,
// equal movements as a down day; smoothed with 0.15 from the first day's values.
struct DirectionalSmoothing {
    const DayFigures& f;
    std::array<float, history_slots>& range;
    std::array<SinglePair, history_slots>& movements;  // +DM and -DM
    AveragePair movement{pair_of(0.15), pair_of(0.85), SinglePair{}};
    float t = 0;

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const SinglePair moves = larger_lane(singles_of(f.up_move[s], f.down_move[s]));
        const double tr = f.true_range[s];
        if (i == 1) {
            t = f.true_range[s];
            movement.v = moves;
        }
        t = to_single(0.85 * t + 0.15 * tr);
        movement.v = movement.next(__builtin_convertvector(moves, Pair));
        range[s] = t;
        movements[s] = movement.v;
    }
};

// The ADX of the fixed trend classification (adx_fixed for the window slots), smoothed
// with 0.1 from 50 over the directional indexes of slots 1 to 345; a day without one
// keeps the ADX of the day before.
struct AdxSmoothing {
    Workspace& ws;
    const std::array<float, history_slots>& dx;
    const std::array<bool, history_slots>& has_dx;
    float adx = 50;

    void day(int i) {
        if (i < 1) return;
        const auto s = static_cast<size_t>(i);
        const float x = has_dx[s] ? dx[s] : adx;
        adx = to_single(0.1 * x + 0.9 * adx);
        if (i >= window_offset) ws.adx_fixed[s - window_offset] = adx;
    }
};

// +DI and -DI of every day from the smoothed movements and range (both 0 while the
// range is 0), di_diff for the window slots, and the directional index |+DI - -DI| /
// (+DI + -DI) x 100 of each day whose indexes do not add to 0 (trend.cpp).
void directional_indexes(Workspace& ws, const std::array<float, history_slots>& range,
                         const std::array<SinglePair, history_slots>& movements, std::array<float, history_slots>& dx,
                         std::array<bool, history_slots>& has_dx);

// An n-day stochastic of the DJIA over the window (slots 180 to 345) into out: an
// extreme stays in use while its slot is i - n or later (n + 1 slots); a rescan covers
// the n slots i - n + 1 .. i, and ties move it to the later day.  The walk starts from
// the extremes of slot `start`.  The fixed 21-day stochastic is the one with n = 21
// from slot 180.
struct Stochastic {
    const Workspace& ws;
    int n;
    WindowSeries& out;
    float high, low;
    int h, l;

    Stochastic(const Workspace& w, int days, int start, WindowSeries& o)
        : ws(w), n(days), out(o), high(w.djia_high[static_cast<size_t>(start)]),
          low(w.djia_low[static_cast<size_t>(start)]), h(start), l(start) {}

    void day(int i) {
        if (i < window_offset) return;
        const auto s = static_cast<size_t>(i);
        const HistorySeries& highs = ws.djia_high;
        const HistorySeries& lows = ws.djia_low;
        if (h < i - n) {
            const int from = i - n + 1;
            h = from;
            high = highs[static_cast<size_t>(from)];
            for (int k = from; k <= i; ++k) {
                const bool higher = highs[static_cast<size_t>(k)] >= high;
                high = higher ? highs[static_cast<size_t>(k)] : high;
                h = higher ? k : h;
            }
        } else {
            // Extremes are taken without a branch, here and in the rescans: whether a
            // day makes one goes either way from day to day.
            const bool higher = highs[s] >= high;
            high = higher ? highs[s] : high;
            h = higher ? i : h;
        }
        if (l < i - n) {
            const int from = i - n + 1;
            l = from;
            low = lows[static_cast<size_t>(from)];
            for (int k = from; k <= i; ++k) {
                const bool lower = lows[static_cast<size_t>(k)] <= low;
                low = lower ? lows[static_cast<size_t>(k)] : low;
                l = lower ? k : l;
            }
        } else {
            const bool lower = lows[s] <= low;
            low = lower ? lows[s] : low;
            l = lower ? i : l;
        }
        const double close = ws.djia_close[s];
        const bool defined = high > low && close > low;
        const double range = defined ? static_cast<double>(high) - low : 1.0;
        const float value = to_single((close - low) / range * 100.0);
        out[s - window_offset] = defined ? value : 0.0f;
    }
};

// What the base series and the trend classification derive from their recurrences
// after a pass, for the window slots from `from` on (the earlier ones as the pass left
// them): va_pct21 and its slopes and the 14-day money flow index (base_series.cpp);
// adx_slope5 and trend_state (trend.cpp).
void finish_volume_accumulation(Workspace& ws, const std::array<float, window_slots>& p_sum,
                                const std::array<float, window_slots>& q_sum,
                                const std::array<bool, window_slots>& priced, int from);
void finish_money_flow14(Workspace& ws, int from);
void finish_trend(Workspace& ws, int from);

// What a price pass derives from its averages, for the window slots from `from` on
// (price_pane.cpp): the percentages, in the DJIA pass their copies and the spread, and
// in a drawing pass the bands.  The DJIA pass also gives the velocity of the middle
// average and its change for CyclePhase (over the whole window).
void finish_price_pass(Workspace& ws, int index, bool djia_pass, bool draws, const std::array<bool, window_slots>& data,
                       int from, std::array<int16_t, window_slots>* velocity, std::array<double, window_slots>* change);
