// Every user-adjustable indicator of both screen views.
//
// Reads:   the history series, volume_avg, and the constants.
// Writes:  every series of the oscillator and breadth groups, adx_n, adxr_n,
//          dm_index and zigzag.
// First valid window slot: 20 for all of them (some hold values from slot 0).
// Fixed weights: none; every weight comes from the constants.
#include "timing/engine/indicators.h"

#include "timing/engine/breadth.h"
#include "timing/engine/oscillators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/trend.h"

void compute_indicators(Workspace& ws, const IndicatorConstants& k, int index) {
    // View 1, in the order its readouts are drawn.
    compute_phase(ws, k);
    compute_va_pct(ws, k);
    compute_obv_pct(ws, k);
    compute_ad_osc(ws, k);
    compute_stoch(ws, k);
    compute_sk_sd(ws, k);
    compute_dmi_both_modes(ws, k);  // "ADX-ADXR" here and "DM Index" of view 2
    compute_money_flow(ws, k);
    compute_hi_lo(ws, k);
    // View 2.
    compute_macd(ws, k);
    compute_vol_osc(ws, k);
    compute_trin(ws, k);
    compute_pvi_nvi(ws, k);
    compute_zigzag(ws, k, *price_series(ws, index).close);
}
