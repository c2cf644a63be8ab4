// Directional movement and the trend state.
//
// Reads:   djia_high, djia_low, djia_close (history slots 0 to 345); adx_days and
//          dmi_days through compute_dmi's n.
// Writes:  classify_trend: di_diff, adx_fixed, adx_slope5, trend_state (window slots 0
//          to 165; the slope is 0 below slot 10).
//          compute_dmi mode 1: adx_n, adxr_n; mode 0: dm_index (window slots 20 to 165).
//          Either on its own: the day figures up_move, down_move, true_range.
// First valid window slot: 0 for the fixed version (its averages start at history
//          slot 1); 20 for the user-constant version.
// Fixed weights: the fixed version smooths the true range and the directional
//          movement with 0.15 and the ADX with 0.1, starting the ADX at 50; its
//          classes split +DI - -DI at +/-5 and the ADX at 30.  The user-constant
//          version uses Wilder's smoothing over n days.
#include "timing/engine/trend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "timing/engine/analysis_steps.h"
#include "timing/engine/day_figures.h"
#include "timing/engine/indicator_constants.h"
#include "timing/engine/indicator_steps.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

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

namespace {

// +DI and -DI of slots s and s + 1 from the smoothed movements and true range (both 0
// while the range is 0), and their directional index |+DI - -DI| / (+DI + -DI) x 100
// where the two do not add to 0 (index_defined).
struct DirectionalPair {
    SinglePair plus, minus;
    Pair index;
    PairMask index_defined;
};

DirectionalPair directional_pair(const std::array<float, history_slots>& range,
                                 const std::array<SinglePair, history_slots>& movements, size_t s) {
    const Pair t = load_pair(&range[s]);
    const PairMask any_range = t != 0;
    const Pair divisor = pick(any_range, t, pair_of(1));
    const Pair up{movements[s][0], movements[s + 1][0]};
    const Pair down{movements[s][1], movements[s + 1][1]};
    DirectionalPair d;
    d.plus = pick(any_range, to_singles(up / divisor * 100.0), SinglePair{});
    d.minus = pick(any_range, to_singles(down / divisor * 100.0), SinglePair{});
    const Pair plus = __builtin_convertvector(d.plus, Pair);
    const Pair minus = __builtin_convertvector(d.minus, Pair);
    const Pair sum = plus + minus;
    d.index_defined = sum != 0;
    d.index = magnitude(plus - minus) / pick(d.index_defined, sum, pair_of(1)) * 100.0;
    return d;
}

}  // namespace

void directional_indexes(Workspace& ws, const std::array<float, history_slots>& range,
                         const std::array<SinglePair, history_slots>& movements, std::array<float, history_slots>& dx,
                         std::array<bool, history_slots>& has_dx) {
    std::array<float, history_slots> plus{}, minus{};
    for (size_t s = 0; s < history_slots; s += 2) {  // slot 0 holds zeros and is not read
        const DirectionalPair d = directional_pair(range, movements, s);
        store_pair(&plus[s], d.plus);
        store_pair(&minus[s], d.minus);
        store_pair(&dx[s], d.index);
        has_dx[s] = d.index_defined[0] != 0;
        has_dx[s + 1] = d.index_defined[1] != 0;
    }
    for (size_t w = 0; w < window_slots; ++w)
        ws.di_diff[w] = to_single(static_cast<double>(plus[w + window_offset]) - minus[w + window_offset]);
}

void finish_trend(Workspace& ws, int from) {
    from = std::max(from, 0);
    // The slopes and classes read only finished values.
    const int first = std::max(from, 10);
    std::array<float, window_slots> s5{}, s10{}, sd{};
    trend_slope_run<5>(first, window_slots - 1, ws.adx_fixed, s5);
    trend_slope_run<10>(first, window_slots - 1, ws.adx_fixed, s10);
    trend_slope_run<5>(first, window_slots - 1, ws.di_diff, sd);
    for (auto w = static_cast<size_t>(from); w < window_slots; ++w) {
        ws.adx_slope5[w] = s5[w];
        ws.trend_state[w] = class_table[class_key(ws.di_diff[w], ws.adx_fixed[w], s5[w], s10[w], sd[w])];
    }
}

void classify_trend(Workspace& ws) {
    derive_movement(ws);
    std::array<float, history_slots> range{};
    std::array<SinglePair, history_slots> movements{};
    DirectionalSmoothing directional{ws.figures, range, movements};
    advance_together(1, history_slots, directional);
    std::array<float, history_slots> dx{};
    std::array<bool, history_slots> has_dx{};
    directional_indexes(ws, range, movements, dx, has_dx);
    AdxSmoothing adx{ws, dx, has_dx};
    advance_together(1, history_slots, adx);
    finish_trend(ws, 0);
}

void dmi_indexes(Workspace& ws, int n, const std::array<float, history_slots>& range,
                 const std::array<SinglePair, history_slots>& movements, bool write_dm_index,
                 std::array<float, history_slots>* dx) {
    // Two days at a time from the pair holding slot n; a slot before n holds zeros.
    for (auto s = static_cast<size_t>(n) & ~size_t{1}; s < history_slots; s += 2) {
        const DirectionalPair d = directional_pair(range, movements, s);
        if (write_dm_index && s >= first_output_slot)
            store_pair(&ws.dm_index[s - window_offset],
                       __builtin_convertvector(d.plus, Pair) - __builtin_convertvector(d.minus, Pair));
        if (dx != nullptr) store_pair(&(*dx)[s], pick(d.index_defined, to_singles(d.index), SinglePair{}));
    }
}

void finish_dmi_average(Workspace& ws, int n, const std::array<float, history_slots>& adx) {
    // Every shown slot lies after slot 2n (n is at most 55).
    for (size_t s = first_output_slot; s < history_slots; s += 2) {
        const size_t j = s - window_offset;
        std::memcpy(&ws.adx_n[j], &adx[s], 2 * sizeof(float));
        const Pair r = (load_pair(&adx[s - static_cast<size_t>(n) + 1]) + load_pair(&adx[s])) / 2.0;
        store_pair(&ws.adxr_n[j], r);
    }
}

namespace {

// The user-constant directional movement over n days, writing dm_index, the ADX
// series or both (their smoothing is the same for the same n).
void dmi_pass(Workspace& ws, int n, bool write_dm_index, bool write_adx) {
    derive_movement(ws);
    std::array<float, history_slots> range{};
    std::array<SinglePair, history_slots> movements{};
    DmiSmoothing smoothing{ws.figures, n, range, movements};
    advance_together(1, history_slots, smoothing);
    std::array<float, history_slots> dx{}, adx{};
    dmi_indexes(ws, n, range, movements, write_dm_index, write_adx ? &dx : nullptr);
    if (!write_adx) return;
    DmiAverage average{n, dx, adx};
    advance_together(n, history_slots, average);
    finish_dmi_average(ws, n, adx);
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
