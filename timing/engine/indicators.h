// Every indicator the user can adjust, for both views of the screen: the one place that
// runs the computation column of the indicator table.
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/engine/indicator_table.h"
#include "timing/series/workspace.h"

// Runs the computations of a set in the order of Computation, the ZigZag on the closes
// of index (0 nyse_close, 1 sp_close, 2 djia_close).  "ADX-ADXR" and "DM Index"
// together take one pass when adx_days equals dmi_days.  analyse_period must have run
// since the last load.
void run_computations(Workspace& ws, const IndicatorConstants& k, ComputationSet set, int index);

// Every computation of the indicator table: both views' indicators.
void compute_indicators(Workspace& ws, const IndicatorConstants& k, int index);
