// Breadth indicators, volume indexes and the ZigZag line, with the user's constants.
//
// Reads:   advances, declines, new_highs, new_lows, adv_volume, dec_volume,
//          total_volume, djia_close (history slots 0 to 345); the close series of the
//          charted index for the ZigZag; the constants ad_short_days, ad_long_days,
//          hilo_days, trin_days, volidx_days, zigzag_pct.
// Writes:  ad_osc, ad_line, sum_index (window slots 0 to 165); hi_lo, trin (window
//          slots 20 to 165); pvi, nvi, pvi_avg, nvi_avg, zigzag (window slots 0 to 165);
//          compute_trin: the day figures net_volume and trin_index.
// First valid window slot: 0 for the A/D group (the A/D line and the Sum-Index count
//          from history slot 0), 20 for Hi/Lo and Trin; the volume indexes start at 100
//          in window slot 0; the ZigZag covers the window only.
// Fixed weights: a period of n days smooths with 2 / (n + 1); the Traders Index starts
//          at 1; a ZigZag rise must beat the last low by Z percent plus one index point,
//          a fall must go below the last high by Z percent.
#include "timing/engine/breadth.h"

#include <cassert>
#include <cmath>

#include "timing/engine/day_figures.h"
#include "timing/engine/indicator_steps.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

AdOscillator::AdOscillator(Workspace& w, const IndicatorConstants& k) : ws(w) {
    const double a1 = ema_weight(constant_or_default(k, constant::ad_short_days));
    const double a2 = ema_weight(constant_or_default(k, constant::ad_long_days));
    averages = AveragePair{Pair{a1, a2}, Pair{1 - a1, 1 - a2}, SinglePair{}};
}

VolumeIndexes::VolumeIndexes(Workspace& w, const IndicatorConstants& k, const std::array<double, window_slots>& c)
    : ws(w), change(c) {
    const double a = ema_weight(constant_or_default(k, constant::volidx_days));
    averages = AveragePair{pair_of(a), pair_of(1 - a), SinglePair{100.0f, 100.0f}};
}

void close_changes(const Workspace& ws, std::array<double, window_slots>& change) {
    // Slot 0 is taken along with slot 1; it has no change.
    for (size_t j = 0; j < window_slots; j += 2) {
        const size_t i = j + window_offset;
        const Pair before = load_pair(&ws.djia_close[i - 1]);
        const PairMask closed = before > 0;
        const Pair c = (load_pair(&ws.djia_close[i]) / pick(closed, before, pair_of(1)) - 1.0) * 100.0;
        store_pair(&change[j], pick(closed, c, pair_of(0)));
    }
    change[0] = 0;
}

void compute_ad_osc(Workspace& ws, const IndicatorConstants& k) {
    AdOscillator oscillator(ws, k);
    advance_together(0, history_slots, oscillator);
}

void compute_hi_lo(Workspace& ws, const IndicatorConstants& k) {
    HiLoAverage hi_lo{ws, ema_weight(constant_or_default(k, constant::hilo_days)), 0};
    advance_together(0, history_slots, hi_lo);
}

void compute_trin(Workspace& ws, const IndicatorConstants& k) {
    derive_breadth_volume(ws, true);
    TrinAverage trin{ws, ema_weight(constant_or_default(k, constant::trin_days))};
    advance_together(1, history_slots, trin);
}

void compute_pvi_nvi(Workspace& ws, const IndicatorConstants& k) {
    std::array<double, window_slots> change{};
    close_changes(ws, change);
    VolumeIndexes indexes(ws, k, change);
    advance_together(window_offset, history_slots, indexes);
}

void compute_zigzag(Workspace& ws, const IndicatorConstants& k, const HistorySeries& close) {
    const double z = constant_or_default(k, constant::zigzag_pct);
    auto c = [&](int p) { return close[static_cast<size_t>(p + window_offset)]; };

    // The pivots found so far; the last one is the current pivot, the extreme being
    // tracked.  Pivot 0 (window slot 0) never moves.  At most one pivot is appended per
    // slot after the first that differs from slot 0, and the first pivot to move out of
    // slot 0 takes a slot without an append, so one per window slot and the final pivot
    // always suffice.
    struct Pivot {
        int slot;
        float value;
    };
    constexpr int capacity = window_slots + 1;
    std::array<Pivot, capacity> pivots{};
    int count = 1;
    pivots[0] = {0, c(0)};
    auto append = [&](int p) {
        assert(count < capacity && "ZigZag pivot list full");
        if (count < capacity) pivots[static_cast<size_t>(count++)] = {p, c(p)};
    };
    auto move_current = [&](int p) {
        if (count == 1)
            append(p);
        else
            pivots[static_cast<size_t>(count - 1)] = {p, c(p)};
    };
    auto current = [&] { return static_cast<double>(pivots[static_cast<size_t>(count - 1)].value); };

    int p = 0;
    while (p < window_slots - 1 && c(p) == c(0)) ++p;
    bool tracking_low = c(0) <= c(p);
    while (p < window_slots) {
        if (tracking_low) {
            if (c(p) < current()) move_current(p);
            if (c(p) > current() + current() * z / 100.0 + 1.0) {
                append(p);
                tracking_low = false;
                ++p;  // the new high is tested from the next slot on
            }
        }
        if (!tracking_low && p < window_slots) {
            if (c(p) > current()) move_current(p);
            if (c(p) < current() * (100.0 - z) / 100.0) {
                append(p);
                tracking_low = true;
            }
        }
        ++p;
    }
    append(window_slots - 1);

    // Straight lines between consecutive pivots.
    for (int n = 0; n + 1 < count; ++n) {
        const Pivot from = pivots[static_cast<size_t>(n)];
        const Pivot to = pivots[static_cast<size_t>(n + 1)];
        if (to.slot <= from.slot) continue;
        const float step = to_single(std::fabs(static_cast<double>(from.value) - to.value) / (to.slot - from.slot));
        ws.zigzag[static_cast<size_t>(from.slot)] = from.value;
        ws.zigzag[static_cast<size_t>(to.slot)] = to.value;
        const bool rising = to.value > from.value;
        for (int s = from.slot + 1; s < to.slot; ++s) {
            const double before = ws.zigzag[static_cast<size_t>(s - 1)];
            ws.zigzag[static_cast<size_t>(s)] = to_single(rising ? before + step : before - step);
        }
    }
}
