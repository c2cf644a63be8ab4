// Every indicator the user can adjust, for both views of the screen, in one call.
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/workspace.h"

// Runs compute_dmi in both modes (one pass when adx_days equals dmi_days) and every routine of the oscillator and breadth
// groups, with the ZigZag on the closes of index (0 nyse_close, 1 sp_close,
// 2 djia_close).  analyse_period must have run since the last load.
void compute_indicators(Workspace& ws, const IndicatorConstants& k, int index);
