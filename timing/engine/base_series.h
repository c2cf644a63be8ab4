// The breadth and volume base series with fixed constants, which the expert rules and
// several readouts use, and the relative strength of the S&P 500 and the NYSE
// Composite against the Dow Jones Industrial Average.
#pragma once

#include "timing/series/workspace.h"

// The breadth and volume oscillators, the volume average, the accumulation/distribution
// line, the 21-day volume accumulation with its slopes, the fixed 21-day stochastic,
// on-balance volume and the fixed 14-day money flow index, over all 346 slots.
void compute_base_series(Workspace& ws);

// rs_sp and rs_nyse for window slots 20 to 165, rebased to window slot 20.
void relative_strength(Workspace& ws);
