// Breadth and volume base series, and the relative strength.
//
// Reads:   advances, declines, adv_volume, dec_volume, total_volume, djia_high,
//          djia_low, djia_close, nyse_close, sp_close (history slots 0 to 345).  All
//          prices are the DJIA's, whatever index is charted.
// Writes:  volume_avg (history slots 0 to 345);
//          ad_ema, volume_osc, breadth_osc, acc_dist, va_pct21, stoch21, obv, mfi14
//          (window slots 0 to 165); va21_slope10, va21_slope5, va21_slope3 (window slots
//          10 to 165); rs_sp, rs_nyse (window slots 20 to 165); the day figures
//          net_volume, weighted_volume, balance_volume, up_flow, down_flow that it reads
//          (compute_base_series on its own).
// First valid window slot: 0; the slopes from 10; the relative strength from 20, where
//          it is rebased to 0.  The 21-day sums fill up at window slot 20.
// Fixed weights: A/D average 0.072; volume oscillator 0.1 fast and 0.02 slow; breadth
//          oscillator 0.1 fast and 0.05 slow; volume average 0.072; 21-day volume
//          accumulation and stochastic; 14-day money flow.
#include "timing/engine/base_series.h"

#include <algorithm>

#include "timing/engine/analysis_steps.h"
#include "timing/engine/day_figures.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

void finish_volume_accumulation(Workspace& ws, const std::array<float, window_slots>& p_sum,
                                const std::array<float, window_slots>& q_sum,
                                const std::array<bool, window_slots>& priced, int from) {
    // The 10-day slope of slot from reads the percentages back to from - 9.
    for (auto t = static_cast<size_t>(std::max(from - 9, 0)) & ~size_t{1}; t < window_slots; t += 2) {
        const Pair q = load_pair(&q_sum[t]);
        const PairMask defined = mask_of(&priced[t]) & (q > 0);
        const SinglePair pct = to_singles(load_pair(&p_sum[t]) / pick(defined, q, pair_of(1)) * 100.0);
        store_pair(&ws.va_pct21[t], pick(defined, pct, SinglePair{}));
    }
    // The slopes read only finished percentages; a day without prices has none.
    const int first = std::max(from, 10);
    std::array<float, window_slots> s10{}, s3{}, s5{};
    trend_slope_run<10>(first, window_slots - 1, ws.va_pct21, s10);
    trend_slope_run<3>(first, window_slots - 1, ws.va_pct21, s3);
    trend_slope_run<5>(first, window_slots - 1, ws.va_pct21, s5);
    for (auto t = static_cast<size_t>(first); t < window_slots; ++t) {
        ws.va21_slope10[t] = priced[t] ? s10[t] : ws.va21_slope10[t];
        ws.va21_slope3[t] = priced[t] ? s3[t] : ws.va21_slope3[t];
        ws.va21_slope5[t] = priced[t] ? s5[t] : ws.va21_slope5[t];
    }
}

void finish_money_flow14(Workspace& ws, int from) {
    money_flow_indexes(ws.figures, window_offset + std::max(from, 0), 13, ws.mfi14);
}

void compute_base_series(Workspace& ws) {
    derive_breadth_volume(ws, false);
    derive_weighted_volume(ws, window_offset);
    derive_money_flow(ws, window_offset - 13);
    std::array<float, window_slots> p_sum{}, q_sum{};
    std::array<bool, window_slots> priced;
    BreadthAverages averages(ws);
    WindowVolume volume(ws, p_sum, q_sum, priced);
    advance_together(0, history_slots, averages, volume);
    Stochastic stochastic(ws, 21, window_offset, ws.stoch21);
    advance_together(window_offset, history_slots, stochastic);
    finish_volume_accumulation(ws, p_sum, q_sum, priced, 0);
    finish_money_flow14(ws, 0);
}

void relative_strength(Workspace& ws) {
    constexpr auto base = static_cast<size_t>(window_offset + first_shown_slot);  // history slot 200
    const double djia_base = ws.djia_close[base];
    // Both series side by side, the S&P 500 in lane 0.  A series whose own base close
    // is 0 has no ratio to rebase to: it holds its previous value like a day without a
    // DJIA close.  No division is made where it is not defined.
    const Pair base_close{ws.sp_close[base], ws.nyse_close[base]};
    const PairMask rebased = (base_close != 0) & (pair_of(djia_base) > 0);
    const Pair base_ratio = pick(rebased, base_close / (djia_base > 0 ? djia_base : 1.0), pair_of(1));
    SinglePair held{};  // slot 20 holds 0 when it has no ratio of its own
    for (size_t i = base; i < history_slots; ++i) {
        const size_t j = i - window_offset;
        const double djia = ws.djia_close[i];
        const PairMask defined = rebased & (pair_of(djia) > 0);
        const Pair ratio = Pair{ws.sp_close[i], ws.nyse_close[i]} / (djia > 0 ? djia : 1.0);
        held = pick(defined, to_singles(ratio / base_ratio * 100.0 - 100.0), held);
        ws.rs_sp[j] = held[0];
        ws.rs_nyse[j] = held[1];
    }
}
