// Every user-adjustable indicator of both screen views.
//
// Reads:   the history series, volume_avg, and the constants.
// Writes:  every series of the oscillator and breadth groups, adx_n, adxr_n,
//          dm_index and zigzag.
// First valid window slot: 20 for all of them (some hold values from slot 0).
// Fixed weights: none; every weight comes from the constants.
#include "timing/engine/indicators.h"

#include "timing/engine/breadth.h"
#include "timing/engine/indicator_passes.h"
#include "timing/engine/oscillators.h"
#include "timing/engine/price_pane.h"
#include "timing/engine/trend.h"

void run_computations(Workspace& ws, const IndicatorConstants& k, ComputationSet set, int index) {
    // The whole set is one pass whose recurrences advance together (indicator_passes.h);
    // a part of it, as the screen and the constants editor ask for, runs routine by
    // routine, each with the same arithmetic.
    if (set == all_computations) {
        compute_indicator_series(ws, k, index);
        return;
    }
    const auto runs = [set](Computation c) { return (set & computation_bit(c)) != 0; };
    if (runs(Computation::phase)) compute_phase(ws, k);
    if (runs(Computation::va_pct)) compute_va_pct(ws, k);
    if (runs(Computation::obv_pct)) compute_obv_pct(ws, k);
    if (runs(Computation::ad_osc)) compute_ad_osc(ws, k);
    if (runs(Computation::stochastics)) {
        compute_stoch(ws, k);
        compute_sk_sd(ws, k);  // smoothed from the stochastic just computed
    }
    if (runs(Computation::adx) && runs(Computation::dm_index)) compute_dmi_both_modes(ws, k);
    else if (runs(Computation::adx)) compute_dmi(ws, k.adx_days, 1);
    else if (runs(Computation::dm_index)) compute_dmi(ws, k.dmi_days, 0);
    if (runs(Computation::money_flow)) compute_money_flow(ws, k);
    if (runs(Computation::hi_lo)) compute_hi_lo(ws, k);
    if (runs(Computation::macd)) compute_macd(ws, k);
    if (runs(Computation::vol_osc)) compute_vol_osc(ws, k);
    if (runs(Computation::trin)) compute_trin(ws, k);
    if (runs(Computation::pvi_nvi)) compute_pvi_nvi(ws, k);
    if (runs(Computation::zigzag)) compute_zigzag(ws, k, *price_series(ws, index).close);
}

void compute_indicators(Workspace& ws, const IndicatorConstants& k, int index) {
    run_computations(ws, k, all_computations, index);
}
