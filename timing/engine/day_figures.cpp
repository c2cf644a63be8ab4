// Day figures.
//
// Reads:   advances, declines, adv_volume, dec_volume, total_volume, djia_high,
//          djia_low, djia_close (history slots 0 to 345).
// Writes:  figures (DayFigures): up_move, down_move, true_range, net_volume,
//          trin_index (slots 1 to 345); weighted_volume, balance_volume, up_flow,
//          down_flow (from the slot the caller names).
//
// Every loop here takes each day on its own, without branches, so that the compiler
// runs several days in one vector register.  A division is made only where it is
// defined: a lane without a defined quotient divides by 1 and its quotient is not
// taken.
#include "timing/engine/day_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

void derive_movement(Workspace& ws) {
    DayFigures& f = ws.figures;
    for (size_t s = 1; s < history_slots; ++s) {
        const float up = to_single(static_cast<double>(ws.djia_high[s]) - ws.djia_high[s - 1]);
        const float down = to_single(static_cast<double>(ws.djia_low[s - 1]) - ws.djia_low[s]);
        f.up_move[s] = std::max(up, 0.0f);
        f.down_move[s] = std::max(down, 0.0f);
        const float previous = ws.djia_close[s - 1];
        f.true_range[s] =
            to_single(static_cast<double>(std::max(ws.djia_high[s], previous)) - std::min(ws.djia_low[s], previous));
    }
}

void derive_breadth_volume(Workspace& ws, bool trin) {
    DayFigures& f = ws.figures;
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    // Slot 0 is taken along with slot 1 and then cleared.
    for (size_t s = 0; s < history_slots; s += 2) {
        // Volumes are in thousands of shares; the oscillators work in millions.
        const Pair adv_millions = load_pair(&ws.adv_volume[s]) / 1000.0;
        const Pair dec_millions = load_pair(&ws.dec_volume[s]) / 1000.0;
        store_pair(&f.net_volume[s], adv_millions - dec_millions);
        if (!trin) continue;
        const Pair declines = load_pair(&ws.declines[s]);
        const PairMask defined = (declines > 0) & (dec_millions > 0) & (adv_millions != 0);
        const Pair issues = load_pair(&ws.advances[s]) / pick(defined, declines, pair_of(1));
        const Pair volumes = pick(defined, adv_millions, pair_of(1)) / pick(defined, dec_millions, pair_of(1));
        store_pair(&f.trin_index[s], pick(defined, issues / volumes, pair_of(none)));
    }
    f.net_volume[0] = 0;
    f.trin_index[0] = 0;
}

void derive_weighted_volume(Workspace& ws, int first) {
    DayFigures& f = ws.figures;
    // From an odd first slot the pair before it is taken too (from slot 1 at least):
    // its figures are the same either way.
    for (auto s = static_cast<size_t>(std::max(first, 2)) & ~size_t{1}; s < history_slots; s += 2) {
        const Pair high = load_pair(&ws.djia_high[s]), low = load_pair(&ws.djia_low[s]);
        const Pair close = load_pair(&ws.djia_close[s]);
        const PairMask priced = (high > 0) & (low > 0);
        const Pair range = high - low;
        const PairMask ranged = range > 0;
        const Pair position = pick(ranged, (2 * close - high - low) / pick(ranged, range, pair_of(1)), pair_of(0));
        store_pair(&f.weighted_volume[s], pick(priced, to_singles(load_pair(&ws.total_volume[s]) * position), SinglePair{}));

        const Pair t = load_pair(&ws.adv_volume[s]) + load_pair(&ws.dec_volume[s]);  // exact: below 2^53
        const Pair before = load_pair(&ws.djia_close[s - 1]);
        const Pair v = pick(before < close, t, pick(before > close, -t, pair_of(0)));
        store_pair(&f.balance_volume[s], v / 1000.0);
    }
    if (first <= 1) {
        const size_t s = 1;
        const double high = ws.djia_high[s], low = ws.djia_low[s], close = ws.djia_close[s];
        const double range = high - low;
        const double position = range > 0 ? (2 * close - high - low) / range : 0;
        f.weighted_volume[s] = high > 0 && low > 0 ? to_single(ws.total_volume[s] * position) : 0.0f;
        const double t = static_cast<double>(int64_t{ws.adv_volume[s]} + ws.dec_volume[s]);
        const double v = ws.djia_close[s - 1] < ws.djia_close[s] ? t : ws.djia_close[s - 1] > ws.djia_close[s] ? -t : 0.0;
        f.balance_volume[s] = v / 1000.0;
    }
}

void derive_money_flow(Workspace& ws, int first) {
    DayFigures& f = ws.figures;
    for (auto s = static_cast<size_t>(std::max(first, 1)); s < history_slots; ++s) {
        const double mf =
            (static_cast<double>(ws.djia_high[s]) + ws.djia_low[s] + ws.djia_close[s]) / 3.0 * ws.total_volume[s];
        const bool rising = static_cast<double>(ws.djia_close[s]) - ws.djia_close[s - 1] > 0;
        f.up_flow[s] = rising ? mf : 0.0;  // adding 0 leaves a sum exactly as it was
        f.down_flow[s] = rising ? 0.0 : mf;
    }
}

void derive_day_figures(Workspace& ws) {
    derive_movement(ws);
    derive_breadth_volume(ws, true);
    derive_weighted_volume(ws, first_weighted_slot);
    derive_money_flow(ws, first_flow_slot);
}
