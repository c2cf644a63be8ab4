// Every user-adjustable indicator of both screen views.
//
// Reads:   the history series, volume_avg, and the constants.
// Writes:  every series of the oscillator and breadth groups, adx_n, adxr_n,
//          dm_index and zigzag.
// First valid window slot: 20 for all of them (some hold values from slot 0).
// Fixed weights: none; every weight comes from the constants.
#include "timing/engine/indicators.h"

#include "timing/engine/indicator_passes.h"

void compute_indicators(Workspace& ws, const IndicatorConstants& k, int index) {
    // The routines of both views, in the order of their readouts, as one set whose
    // recurrences advance together (indicator_passes.h).
    compute_indicator_series(ws, k, index);
}
