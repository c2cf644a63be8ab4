// Rule evaluation and rating.
//
// Reads:   the window series the rules read (see rules.cpp), adx_slope5 and djia_ema7
//          for the rule direction.
// Writes:  the caller's DayRating: the up, neutral and down ratings and the 50
//          fired-rules entries.
// First valid window slot: 3; the screen rates 20 to 165.
// Fixed weights: the start 0.33 up, 0.34 neutral, 0.33 down; the override weight 495.
//
// The weights are combined by a Bayesian update over the three hypotheses, slot 0 to 49
// in this order: exact arithmetic would not care about the order, single precision
// does, and the fixed order makes the ratings reproducible.
#include "timing/engine/rating.h"

#include <array>
#include <cmath>

#include "timing/engine/rules.h"
#include "timing/engine/series_math.h"

namespace {

constexpr int override_slot = 32;
constexpr int16_t override_weight = 495;  // 4 % up, 95 % down
constexpr int first_rated_slot = 3;

// p / 100 in single precision for p = 0 to 99: a weight's up and down shares, worked
// out once (the same division, made when the program is built).
constexpr std::array<float, 100> hundredths = [] {
    std::array<float, 100> h{};
    for (size_t p = 0; p < h.size(); ++p) h[p] = static_cast<float>(p) / 100.0f;
    return h;
}();

}  // namespace

void apply_override(WeightList* weights) {
    WeightList& w = *weights;
    if (!(w[30] > 0 && w[31] > 0)) return;
    for (size_t k = 1; k <= 39; ++k) {
        if (k >= 30 && k <= 32) continue;
        if (w[k] > 0) return;
    }
    // The volume and the breadth oscillator crossing zero together with nothing else
    // behind them are read as one strongly bearish signal, not as two bullish ones.
    w[override_slot] = override_weight;
    w[30] = w[31] = 0;
}

void combine_weights(const WeightList& weights, DayRating* rating) {
    float up = 0.33f, neutral = 0.34f, down = 0.33f;
    // Most slots are empty: they are passed over four at a time, and the filled ones are
    // taken in slot order.
    for (size_t k = 0; k < weights.size(); ++k) {
        if (k % 4 == 0 && k + 4 <= weights.size() &&
            (weights[k] | weights[k + 1] | weights[k + 2] | weights[k + 3]) == 0) {
            k += 3;
            continue;
        }
        const int16_t w = weights[k];
        if (w == 0) continue;
        // Only a weight of 1 to 9999 whose up and down percentages leave a share (0 or
        // more) to the neutral hypothesis is a weight at all.
        if (w < 1 || w > 9999 || w / 100 + w % 100 > 100) continue;
        // The shares are single-precision values, their sum included: a weight whose
        // digits add to 100 (9010) leaves exactly nothing to the neutral hypothesis.
        const float u = hundredths[static_cast<size_t>(w / 100)];
        const float d = hundredths[static_cast<size_t>(w % 100)];
        const float m = 1.0f - (u + d);
        const float z = to_single(static_cast<double>(up) * u + static_cast<double>(neutral) * m +
                                  static_cast<double>(down) * d);
        if (!(z > 0) || !std::isfinite(z)) continue;  // no hypothesis left that the weight supports
        up = to_single(static_cast<double>(up) * u / z);
        neutral = to_single(static_cast<double>(neutral) * m / z);
        down = to_single(static_cast<double>(down) * d / z);
    }
    rating->up = up;
    rating->neutral = neutral;
    rating->down = down;
}

void rate_day(const Workspace& ws, int j, DayRating* rating) {
    RuleLists lists{};
    if (j >= first_rated_slot && j < window_slots) {
        const int direction = rule_direction(ws, j);
        run_rules(ws, j, direction, &lists);
        apply_override(&lists.weights);
    }
    combine_weights(lists.weights, rating);
    rating->fired = lists.fired;
    int any = 0;
    for (const int16_t f : rating->fired) any |= f;
    if (any == 0) rating->fired[0] = no_rule_message;
}

int shown_percent(float rating) { return truncate_i32((static_cast<double>(rating) + 0.005) * 100.0); }
