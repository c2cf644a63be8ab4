// The user-adjustable breadth indicators of the NYSE, the positive and negative volume
// indexes of the Dow Jones Industrial Average and the ZigZag line of the charted
// index.  A constant outside its accepted range is taken at its default.
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/series/workspace.h"

void compute_ad_osc(Workspace& ws, const IndicatorConstants& k);
void compute_hi_lo(Workspace& ws, const IndicatorConstants& k);
void compute_trin(Workspace& ws, const IndicatorConstants& k);
void compute_pvi_nvi(Workspace& ws, const IndicatorConstants& k);
// close is the history close series of the charted index (nyse_close, sp_close or
// djia_close).
void compute_zigzag(Workspace& ws, const IndicatorConstants& k, const HistorySeries& close);
