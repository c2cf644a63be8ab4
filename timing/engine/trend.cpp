// Directional movement and the trend state.
//
// Reads:   djia_high, djia_low, djia_close (history slots 0 to 345); adx_days and
//          dmi_days through compute_dmi's n.
// Writes:  classify_trend: di_diff, adx_fixed, adx_slope5, trend_state (window slots 0
//          to 165; the slope is 0 below slot 10).
//          compute_dmi mode 1: adx_n, adxr_n; mode 0: dm_index (window slots 20 to 165).
// First valid window slot: 0 for the fixed version (its averages start at history
//          slot 1); 20 for the user-constant version.
// Fixed weights: the fixed version smooths the true range and the directional
//          movement with 0.15 and the ADX with 0.1, starting the ADX at 50; its
//          classes split +DI - -DI at +/-5 and the ADX at 30.  The user-constant
//          version uses Wilder's smoothing over n days.
#include "timing/engine/trend.h"

#include <algorithm>
#include <cmath>

#include "timing/engine/analysis_steps.h"
#include "timing/engine/day_figures.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

namespace {

// Directional movement of day i: the rise of the high and the fall of the low, each
// at least 0.
struct Movement {
    float up, down;
};

Movement movement(const Workspace& ws, size_t i) {
    const float up = to_single(static_cast<double>(ws.djia_high[i]) - ws.djia_high[i - 1]);
    const float down = to_single(static_cast<double>(ws.djia_low[i - 1]) - ws.djia_low[i]);
    return {std::max(up, 0.0f), std::max(down, 0.0f)};
}

// +DI and -DI from the smoothed movements and true range; both 0 while the range is 0.
struct Directional {
    float plus, minus;
};

Directional directional(float p, float m, float t) {
    if (t == 0) return {0.0f, 0.0f};
    return {to_single(p / static_cast<double>(t) * 100.0), to_single(m / static_cast<double>(t) * 100.0)};
}

}  // namespace

float true_range(const Workspace& ws, int i) {
    if (i < 1 || i >= history_slots) return 0.0f;
    const auto s = static_cast<size_t>(i);
    const float previous = ws.djia_close[s - 1];
    return to_single(static_cast<double>(std::max(ws.djia_high[s], previous)) - std::min(ws.djia_low[s], previous));
}

namespace {

// The class of a day from the tests trend_class makes.
constexpr int class_of(bool up, bool down, bool strong, bool slope5_rising, bool slope10_rising, bool di_rising) {
    const bool both = slope5_rising && slope10_rising;
    const bool either = slope5_rising || slope10_rising;
    if (up) {
        if (strong) return either ? strong_up : weak_up;
        return both ? weak_up : no_trend;
    }
    if (down) {
        if (strong) return either ? strong_down : weak_down;
        return both ? weak_down : no_trend;
    }
    // Directions in balance: a rising ADX takes its direction from the slope of +DI - -DI.
    if (!strong) return no_trend;
    if (both) return di_rising ? strong_up : strong_down;
    if (either) return di_rising ? weak_up : weak_down;
    return no_trend;
}

// The class of every combination of the six tests, bit 5 the first: a day's class is
// looked up rather than branched to, since the tests go either way from day to day.
constexpr std::array<int8_t, 64> class_table = [] {
    std::array<int8_t, 64> t{};
    for (unsigned k = 0; k < 64; ++k)
        t[k] = static_cast<int8_t>(class_of(k & 32, k & 16, k & 8, k & 4, k & 2, k & 1));
    return t;
}();

unsigned class_key(float d, float a, float adx_slope5, float adx_slope10, float di_slope5) {
    return (d > 5 ? 32u : 0u) | (d < -5 ? 16u : 0u) | (a >= 30 ? 8u : 0u) | (adx_slope5 > 0 ? 4u : 0u) |
           (adx_slope10 > 0 ? 2u : 0u) | (di_slope5 > 0 ? 1u : 0u);
}

}  // namespace

int trend_class(float d, float a, float adx_slope5, float adx_slope10, float di_slope5) {
    return class_table[class_key(d, a, adx_slope5, adx_slope10, di_slope5)];
}

void finish_trend(Workspace& ws, const std::array<float, history_slots>& t, const std::array<float, history_slots>& p,
                  const std::array<float, history_slots>& m, int from) {
    from = std::max(from, 0);
    // +DI, -DI and the directional index of every day; both indexes are 0 while the
    // range is 0, and a day whose indexes add to 0 has no directional index of its own.
    std::array<float, history_slots> plus{}, minus{}, dx{};
    std::array<bool, history_slots> has_dx{};
    for (size_t s = 0; s < history_slots; s += 2) {  // slot 0 holds zeros and is not read
        const Pair range = load_pair(&t[s]);
        const PairMask any_range = range != 0;
        const Pair divisor = pick(any_range, range, pair_of(1));
        const SinglePair pl = pick(any_range, to_singles(load_pair(&p[s]) / divisor * 100.0), SinglePair{});
        const SinglePair mi = pick(any_range, to_singles(load_pair(&m[s]) / divisor * 100.0), SinglePair{});
        const Pair plus_d = __builtin_convertvector(pl, Pair);
        const Pair minus_d = __builtin_convertvector(mi, Pair);
        const Pair sum = plus_d + minus_d;
        const PairMask any_sum = sum != 0;
        store_pair(&plus[s], pl);
        store_pair(&minus[s], mi);
        store_pair(&dx[s], magnitude(plus_d - minus_d) / pick(any_sum, sum, pair_of(1)) * 100.0);
        has_dx[s] = any_sum[0] != 0;
        has_dx[s + 1] = any_sum[1] != 0;
    }
    // The ADX, smoothed with 0.1 from 50; a day without a directional index takes the
    // ADX of the day before as its own.
    float adx = 50;
    for (size_t s = 1; s < history_slots; ++s) {
        const float x = has_dx[s] ? dx[s] : adx;
        adx = to_single(0.1 * x + 0.9 * adx);
        if (s >= window_offset) ws.adx_fixed[s - window_offset] = adx;
    }
    for (size_t w = 0; w < window_slots; ++w)
        ws.di_diff[w] = to_single(static_cast<double>(plus[w + window_offset]) - minus[w + window_offset]);
    // The slopes and classes read only finished values.
    const int first = std::max(from, 10);
    std::array<float, window_slots> s5{}, s10{}, sd{};
    trend_slope_run(5, first, window_slots - 1, ws.adx_fixed, s5);
    trend_slope_run(10, first, window_slots - 1, ws.adx_fixed, s10);
    trend_slope_run(5, first, window_slots - 1, ws.di_diff, sd);
    for (auto w = static_cast<size_t>(from); w < window_slots; ++w) {
        ws.adx_slope5[w] = s5[w];
        ws.trend_state[w] = class_table[class_key(ws.di_diff[w], ws.adx_fixed[w], s5[w], s10[w], sd[w])];
    }
}

void classify_trend(Workspace& ws) {
    derive_movement(ws);
    std::array<float, history_slots> t{}, p{}, m{};
    DirectionalSmoothing directional(ws.figures, t, p, m);
    advance_together(1, history_slots, directional);
    finish_trend(ws, t, p, m, 0);
}

namespace {

// One pass of the user-constant directional movement over n days, writing dm_index,
// the ADX series or both (their smoothing is the same for the same n).
void dmi_pass(Workspace& ws, int n, bool write_dm_index, bool write_adx) {
    std::array<float, history_slots> adx{};
    float t = 0, p = 0, m = 0, x = 0;
    for (int i = 1; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        Movement mv = movement(ws, s);
        const double tr = true_range(ws, i);
        if (i < n) {
            // Warm-up sums; a day whose two movements are equal adds to neither.
            t = to_single(t + tr);
            if (mv.up > mv.down)
                p = to_single(static_cast<double>(p) + mv.up);
            else if (mv.down > mv.up)
                m = to_single(static_cast<double>(m) + mv.down);
            continue;
        }
        if (mv.up > mv.down)
            mv.down = 0;
        else
            mv.up = 0;
        t = to_single(t - static_cast<double>(t) / n + tr);
        m = to_single(m - static_cast<double>(m) / n + mv.down);
        p = to_single(p - static_cast<double>(p) / n + mv.up);
        const Directional di = directional(p, m, t);
        const bool shown = i >= window_offset + first_shown_slot;
        const auto j = static_cast<size_t>(i - window_offset);

        if (write_dm_index && shown) ws.dm_index[j] = to_single(static_cast<double>(di.plus) - di.minus);
        if (!write_adx) continue;
        const double sum = static_cast<double>(di.plus) + di.minus;
        const float dx = sum != 0 ? to_single(std::fabs(static_cast<double>(di.plus) - di.minus) / sum * 100.0) : 0.0f;
        if (i < 2 * n) {
            x = to_single(static_cast<double>(x) + dx);
        } else if (i == 2 * n) {
            adx[s] = to_single(static_cast<double>(x) / n);
        } else {
            adx[s] = to_single((static_cast<double>(adx[s - 1]) * (n - 1) + dx) / n);
            if (shown) {
                ws.adx_n[j] = adx[s];
                ws.adxr_n[j] = to_single((static_cast<double>(adx[s - static_cast<size_t>(n) + 1]) + adx[s]) / 2.0);
            }
        }
    }
}

// n when it lies in the accepted range of the mode's constant, otherwise its default.
int usable_period(int n, int mode) {
    const ConstantRule& rule = constant_rules[mode == 1 ? constant::adx_days : constant::dmi_days];
    return n >= rule.minimum && n <= rule.maximum ? n : rule.default_value;
}

}  // namespace

void compute_dmi(Workspace& ws, int n, int mode) {
    if (mode != 0 && mode != 1) return;
    dmi_pass(ws, usable_period(n, mode), mode == 0, mode == 1);
}

void compute_dmi_both_modes(Workspace& ws, const IndicatorConstants& k) {
    const int adx_days = usable_period(k.adx_days, 1);
    const int dmi_days = usable_period(k.dmi_days, 0);
    if (adx_days == dmi_days) {
        dmi_pass(ws, adx_days, true, true);
    } else {
        dmi_pass(ws, adx_days, false, true);
        dmi_pass(ws, dmi_days, true, false);
    }
}
