// The twenty expert rules.  Each looks at the rated window day j and a few days before
// it, recognises a bullish or a bearish pattern (or reads the cycle phase), and with the
// day's trend state or cycle phase puts a weight into its weight slot and its message
// number into its place in the fired-rules list (rule n at fired[n - 1]).
#pragma once

#include <array>
#include <cstdint>

#include "timing/engine/rating.h"
#include "timing/series/workspace.h"

constexpr int rule_count = 20;

struct RuleLists {
    WeightList weights{};
    std::array<int16_t, rating_slots> fired{};
};

// The direction the ADX slope gives the rules: 0 when adx_slope5[j] is not above 1,
// otherwise -1 when the DJIA's middle average fell into day j and +1 when it did not.
int rule_direction(const Workspace& ws, int j);

// Runs rule n (1 to 20) for window day j (3 to 165); any other n or j does nothing.
void expert_rule(int n, const Workspace& ws, int j, int rule_direction, RuleLists* lists);

// Runs rules 1 to 20 in this order for window day j (3 to 165).
void run_rules(const Workspace& ws, int j, int rule_direction, RuleLists* lists);
