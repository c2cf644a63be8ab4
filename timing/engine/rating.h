// The rating of one window day: the twenty expert rules and the override, combined by a
// Bayesian update over three hypotheses (the market goes up, stays neutral, goes down).
#pragma once

#include <array>
#include <cstdint>

#include "timing/series/workspace.h"

constexpr int rating_slots = 50;           // weight slots and fired-rules entries
constexpr int16_t no_rule_message = 120;   // fired[0] when no rule fired

struct DayRating {
    float up = 0, neutral = 0, down = 0;  // fractions summing to 1
    // Message numbers of the rules that fired: rule n at fired[n - 1], 0 where it did
    // not; fired[0] == 120 when no rule fired.
    std::array<int16_t, rating_slots> fired{};
};

using WeightList = std::array<int16_t, rating_slots>;

// Rates window day j (the screen rates 20 to 165).  The analysis of the period must
// have run since the last load.  A day below 3 or above 165 has too little history for
// the rules: it gets the starting rating 0.33 / 0.34 / 0.33 with no rule fired.
void rate_day(const Workspace& ws, int j, DayRating* rating);

// The override of a day on which only rules 15 and 16 fired (weight slots 30 and 31
// both above 0, every other slot among 1 to 29 and 33 to 39 not): their two weights give
// way to the single weight 495 in slot 32.
void apply_override(WeightList* weights);

// The combination of the weights, slot 0 to 49 in this order, from 0.33 / 0.34 / 0.33.
// A weight is UUDD: UU the up percentage, DD the down percentage.  Slots of 0 are
// empty; a slot outside 1 to 9999, one whose percentages add to more than 100, or one
// whose update has no defined result, is passed over.
void combine_weights(const WeightList& weights, DayRating* rating);

// A rating as the screen shows it: the integer part of (rating + 0.005) x 100.
int shown_percent(float rating);
