// Directional movement of the Dow Jones Industrial Average: the fixed version behind
// the five-level trend classification, and the user-constant version behind
// "ADX-ADXR" and "DM Index".
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/series/workspace.h"

// Trend states.
constexpr int no_trend = 1;
constexpr int weak_up = 2;
constexpr int strong_up = 3;
constexpr int weak_down = 4;
constexpr int strong_down = 5;

// The word of a trend state: "no trend", "weak up", "strong up", "weak down" or
// "strong down"; "" for any other value.
const char* trend_word(int state);

// max(djia_high[i], djia_close[i-1]) - min(djia_low[i], djia_close[i-1]), for i from 1
// to 345 (any other i gives 0).
float true_range(const Workspace& ws, int i);

// The class of a day from +DI - -DI (d), the ADX (a), the 5- and 10-day slopes of the
// ADX and the 5-day slope of +DI - -DI.
int trend_class(float d, float a, float adx_slope5, float adx_slope10, float di_slope5);

// di_diff, adx_fixed, adx_slope5 and trend_state, over all 346 slots.
void classify_trend(Workspace& ws);

// Mode 1: adx_n and adxr_n with n = adx_days; mode 0: dm_index with n = dmi_days.  An n
// outside the constant's accepted range (1 to 55) is taken as its default, 14.
void compute_dmi(Workspace& ws, int n, int mode);

// Both modes with adx_days and dmi_days, in one pass when the two are equal.
void compute_dmi_both_modes(Workspace& ws, const IndicatorConstants& k);
