// Breadth indicators, volume indexes and the ZigZag line, with the user's constants.
//
// Reads:   advances, declines, new_highs, new_lows, adv_volume, dec_volume,
//          total_volume, djia_close (history slots 0 to 345); the close series of the
//          charted index for the ZigZag; the constants ad_short_days, ad_long_days,
//          hilo_days, trin_days, volidx_days, zigzag_pct.
// Writes:  ad_osc, ad_line, sum_index (window slots 0 to 165); hi_lo, trin (window
//          slots 20 to 165); pvi, nvi, pvi_avg, nvi_avg, zigzag (window slots 0 to 165).
// First valid window slot: 0 for the A/D group (the A/D line and the Sum-Index count
//          from history slot 0), 20 for Hi/Lo and Trin; the volume indexes start at 100
//          in window slot 0; the ZigZag covers the window only.
// Fixed weights: a period of n days smooths with 2 / (n + 1); the Traders Index starts
//          at 1; a ZigZag rise must beat the last low by Z percent plus one index point,
//          a fall must go below the last high by Z percent.
#include "timing/engine/breadth.h"

#include <cassert>
#include <cmath>

#include "timing/engine/series_math.h"

namespace {

constexpr int first_output = window_offset + first_shown_slot;  // history slot 200

size_t window(int i) { return static_cast<size_t>(i - window_offset); }

}  // namespace

void compute_ad_osc(Workspace& ws, const IndicatorConstants& k) {
    const double a1 = ema_weight(constant_or_default(k, constant::ad_short_days));
    const double a2 = ema_weight(constant_or_default(k, constant::ad_long_days));
    float e1 = 0, e2 = 0, sum = 0, line = 0;
    for (int i = 0; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        const double net = static_cast<double>(ws.advances[s]) - ws.declines[s];  // 0 on filler slots
        e1 = to_single((1 - a1) * e1 + a1 * net);
        e2 = to_single((1 - a2) * e2 + a2 * net);
        const float osc = to_single(static_cast<double>(e1) - e2);
        sum = to_single(static_cast<double>(sum) + osc);
        line = to_single(line + net);
        if (i >= window_offset) {
            const size_t j = window(i);
            ws.ad_osc[j] = osc;
            ws.ad_line[j] = line;
            ws.sum_index[j] = sum;
        }
    }
}

void compute_hi_lo(Workspace& ws, const IndicatorConstants& k) {
    const double a = ema_weight(constant_or_default(k, constant::hilo_days));
    float e = to_single(static_cast<double>(ws.new_highs[0]) - ws.new_lows[0]);
    for (int i = 1; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        e = to_single(a * (static_cast<double>(ws.new_highs[s]) - ws.new_lows[s]) + (1 - a) * e);
        if (i >= first_output) ws.hi_lo[window(i)] = e;
    }
}

void compute_trin(Workspace& ws, const IndicatorConstants& k) {
    const double a = ema_weight(constant_or_default(k, constant::trin_days));
    float e = 1;
    for (int i = 1; i < history_slots; ++i) {
        const auto s = static_cast<size_t>(i);
        const double adv_millions = ws.adv_volume[s] / 1000.0;
        const double dec_millions = ws.dec_volume[s] / 1000.0;
        // A day without declining issues, without declining volume or without
        // advancing volume has no index of its own: it leaves the average unchanged.
        double t = e;
        if (ws.declines[s] > 0 && dec_millions > 0 && adv_millions != 0)
            t = (static_cast<double>(ws.advances[s]) / ws.declines[s]) / (adv_millions / dec_millions);
        e = to_single((1 - a) * e + a * t);
        if (i >= first_output) ws.trin[window(i)] = e;
    }
}

void compute_pvi_nvi(Workspace& ws, const IndicatorConstants& k) {
    const double a = ema_weight(constant_or_default(k, constant::volidx_days));
    ws.pvi[0] = ws.nvi[0] = ws.pvi_avg[0] = ws.nvi_avg[0] = 100;
    for (size_t j = 1; j < window_slots; ++j) {
        const size_t i = j + window_offset;
        const double before = ws.djia_close[i - 1];
        // Percentage changes are added, not compounded.
        const double change = before > 0 ? (ws.djia_close[i] / before - 1.0) * 100.0 : 0.0;
        if (ws.total_volume[i] > ws.total_volume[i - 1]) {
            ws.pvi[j] = to_single(ws.pvi[j - 1] + change);
            ws.nvi[j] = ws.nvi[j - 1];
        } else {
            ws.pvi[j] = ws.pvi[j - 1];
            ws.nvi[j] = to_single(ws.nvi[j - 1] + change);
        }
        ws.pvi_avg[j] = to_single(a * ws.pvi[j] + (1 - a) * ws.pvi_avg[j - 1]);
        ws.nvi_avg[j] = to_single(a * ws.nvi[j] + (1 - a) * ws.nvi_avg[j - 1]);
    }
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
