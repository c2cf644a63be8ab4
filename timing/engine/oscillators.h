// The user-adjustable oscillators of the Dow Jones Industrial Average and of market
// volume.  Each routine reads the workspace and the constants and writes its series;
// a constant outside its accepted range is taken at its default.
#pragma once

#include "timing/engine/indicator_constants.h"
#include "timing/series/workspace.h"

void compute_phase(Workspace& ws, const IndicatorConstants& k);
void compute_va_pct(Workspace& ws, const IndicatorConstants& k);
void compute_obv_pct(Workspace& ws, const IndicatorConstants& k);
void compute_stoch(Workspace& ws, const IndicatorConstants& k);
void compute_sk_sd(Workspace& ws, const IndicatorConstants& k);  // reads stoch: after compute_stoch
void compute_money_flow(Workspace& ws, const IndicatorConstants& k);
void compute_macd(Workspace& ws, const IndicatorConstants& k);
void compute_vol_osc(Workspace& ws, const IndicatorConstants& k);  // reads volume_avg: after the analysis
