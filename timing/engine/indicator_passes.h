// Every user-adjustable indicator of both screen views in one go: what the routines of
// oscillators.h, breadth.h and trend.h give one by one (compute_indicators' set), with
// their recurrences advancing together.
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/series/workspace.h"

// The same series, bit for bit, as compute_dmi in both modes and every routine of the
// oscillator and breadth groups called one after another, the ZigZag on the closes of
// index (0 nyse_close, 1 sp_close, 2 djia_close).  analyse_period must have run since
// the last load: this pass reads the day figures it derived.
void compute_indicator_series(Workspace& ws, const IndicatorConstants& k, int index);
