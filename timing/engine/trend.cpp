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

#include "timing/engine/indicator_constants.h"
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

int trend_class(float d, float a, float adx_slope5, float adx_slope10, float di_slope5) {
    const bool both = adx_slope5 > 0 && adx_slope10 > 0;
    const bool either = adx_slope5 > 0 || adx_slope10 > 0;
    if (d > 5) {
        if (a >= 30) return either ? strong_up : weak_up;
        return both ? weak_up : no_trend;
    }
    if (d < -5) {
        if (a >= 30) return either ? strong_down : weak_down;
        return both ? weak_down : no_trend;
    }
    // Directions in balance: a rising ADX takes its direction from the slope of +DI - -DI.
    if (a < 30) return no_trend;
    if (both) return di_slope5 > 0 ? strong_up : strong_down;
    if (either) return di_slope5 > 0 ? weak_up : weak_down;
    return no_trend;
}

void classify_trend(Workspace& ws) {
    float adx_prev = 50;
    float t = 0, p = 0, m = 0;
    for (int i = 1; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        Movement mv = movement(ws, s);
        if (mv.up > mv.down)
            mv.down = 0;
        else
            mv.up = 0;  // equal movements count as a down day
        const double tr = true_range(ws, i);
        if (i == 1) {
            t = to_single(tr);
            p = mv.up;
            m = mv.down;
        }
        t = to_single(0.85 * t + 0.15 * tr);
        p = to_single(0.85 * p + 0.15 * mv.up);
        m = to_single(0.85 * m + 0.15 * mv.down);
        const Directional di = directional(p, m, t);
        const double sum = static_cast<double>(di.plus) + di.minus;
        const float dx = sum != 0 ? to_single(std::fabs(static_cast<double>(di.plus) - di.minus) / sum * 100.0) : adx_prev;
        const float adx = to_single(0.1 * dx + 0.9 * adx_prev);

        if (i >= window_offset) {
            const auto w = static_cast<size_t>(i - window_offset);
            ws.di_diff[w] = to_single(static_cast<double>(di.plus) - di.minus);
            ws.adx_fixed[w] = adx;
        }
        adx_prev = adx;
    }
    // The slopes and classes read only finished values: a pass of their own, four days
    // of slopes at a time.
    std::array<float, window_slots> s5{}, s10{}, sd{};
    for (int j = 10; j < window_slots; j += 4) {
        trend_slopes<4>(5, j, ws.adx_fixed, s5);
        trend_slopes<4>(10, j, ws.adx_fixed, s10);
        trend_slopes<4>(5, j, ws.di_diff, sd);
    }
    for (int j = 0; j < window_slots; ++j) {
        const auto w = static_cast<size_t>(j);
        ws.adx_slope5[w] = s5[w];
        ws.trend_state[w] = static_cast<int16_t>(trend_class(ws.di_diff[w], ws.adx_fixed[w], s5[w], s10[w], sd[w]));
    }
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

const char* trend_word(int state) {
    static constexpr const char* words[] = {"no trend", "weak up", "strong up", "weak down", "strong down"};
    return state >= no_trend && state <= strong_down ? words[state - no_trend] : "";
}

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
