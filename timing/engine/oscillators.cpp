// Price and volume oscillators with the user's constants.
//
// Reads:   djia_high, djia_low, djia_close, adv_volume, dec_volume, total_volume,
//          volume_avg (history slots 0 to 345); stoch (window) for SK and SD; the
//          constants phase_short, phase_long, va_days, obv_days, stoch_days, sksd_days,
//          mfi_days, macd_short, macd_long, macd_signal_days, volosc_fast_pct,
//          volosc_slow_pct.
// Writes:  phase, va_pct, obv_pct, money_flow, macd, macd_signal, macdi, vol_osc
//          (window slots 20 to 165); stoch (window slots 0 to 165); stoch_sk (window
//          slots 10 to 165); stoch_sd, sk_minus_sd (window slots 20 to 165); the day
//          figures a routine reads (weighted_volume, balance_volume, up_flow, down_flow).
// First valid window slot: 20 (the sums of va_pct and obv_pct start n days before it
//          so that slot 20 covers exactly n days).
// Fixed weights: a period of n days smooths with 2 / (n + 1), except the short Phase
//          period of 10 days, which smooths with 0.18; the volume oscillator's
//          constants are percentages.
#include "timing/engine/oscillators.h"

#include "timing/engine/day_figures.h"
#include "timing/engine/indicator_steps.h"
#include "timing/engine/lanes.h"
#include "timing/engine/series_math.h"

namespace {

constexpr int first_output = first_output_slot;  // history slot 200

// The shown slots of a step's state, two at a time: the pair's masks of the slots it
// gave a value and the slots it set to 0.
struct ShownPair {
    PairMask value, zero;
};
ShownPair shown_pair(const std::array<SlotState, window_slots>& state, size_t w) {
    auto is = [&](size_t k, SlotState x) { return state[k] == x ? int64_t{-1} : int64_t{0}; };
    return {PairMask{is(w, SlotState::value), is(w + 1, SlotState::value)},
            PairMask{is(w, SlotState::zero), is(w + 1, SlotState::zero)}};
}

// Stores a pair of shown slots: the values where the step gave one, 0 where it set 0,
// and what the slots held elsewhere.
void store_shown(float* to, const ShownPair& shown, SinglePair values) {
    SinglePair old;
    std::memcpy(&old, to, sizeof old);
    store_pair(to, pick(shown.value, values, pick(shown.zero, SinglePair{}, old)));
}

Pair lane(const std::array<SinglePair, window_slots>& pairs, size_t w, int k) {
    return Pair{pairs[w][k], pairs[w + 1][k]};
}

}  // namespace

PhaseAverages::PhaseAverages(const Workspace& ws, const IndicatorConstants& k, std::array<SlotState, window_slots>& st,
                             std::array<SinglePair, window_slots>& av)
    : close(ws.djia_close), state(st), averages(av) {
    const int short_days = constant_or_default(k, constant::phase_short);
    const double a1 = short_days == 10 ? 0.18 : ema_weight(short_days);
    const double a2 = ema_weight(constant_or_default(k, constant::phase_long));
    pair = AveragePair{Pair{a1, a2}, Pair{1 - a1, 1 - a2}, SinglePair{close[1], close[1]}};
}

void finish_phase(Workspace& ws, const std::array<SlotState, window_slots>& state,
                  const std::array<SinglePair, window_slots>& averages) {
    for (size_t w = first_shown_slot; w < window_slots; w += 2) {
        const ShownPair shown = shown_pair(state, w);
        const Pair e1 = lane(averages, w, 0), e2 = lane(averages, w, 1);
        store_shown(&ws.phase[w], shown, to_singles((e1 / pick(shown.value, e2, pair_of(1)) - 1.0) * 100.0));
    }
}

void finish_volume_sums(Workspace& ws, const std::array<SlotState, window_slots>& state,
                        const std::array<SinglePair, window_slots>& sums) {
    for (size_t w = first_shown_slot; w < window_slots; w += 2) {
        ShownPair shown = shown_pair(state, w);
        const Pair p = lane(sums, w, 0), q = lane(sums, w, 1);
        const PairMask defined = shown.value & (q > 0);
        shown.zero |= shown.value & ~defined;
        shown.value = defined;
        store_shown(&ws.va_pct[w], shown, to_singles(p / pick(defined, q, pair_of(1)) * 100.0));
    }
}

void finish_balance_sums(Workspace& ws, const std::array<SlotState, window_slots>& state,
                         const std::array<SinglePair, window_slots>& sums) {
    for (size_t w = first_shown_slot; w < window_slots; w += 2) {
        ShownPair shown = shown_pair(state, w);
        const Pair sum = lane(sums, w, 0), q = lane(sums, w, 1);
        const PairMask defined = shown.value & (q != 0);
        shown.zero |= shown.value & ~defined;
        shown.value = defined;
        store_shown(&ws.obv_pct[w], shown, to_singles(sum * 1000.0 / pick(defined, q, pair_of(1)) * 100.0));
    }
}

MacdAverages::MacdAverages(Workspace& w, const IndicatorConstants& k) : ws(w) {
    const double a1 = ema_weight(constant_or_default(k, constant::macd_short));
    const double a2 = ema_weight(constant_or_default(k, constant::macd_long));
    a3 = ema_weight(constant_or_default(k, constant::macd_signal_days));
    averages = AveragePair{Pair{a1, a2}, Pair{1 - a1, 1 - a2}, SinglePair{w.djia_close[0], w.djia_close[0]}};
}

VolumeOscillator::VolumeOscillator(Workspace& w, const IndicatorConstants& k, const std::array<double, history_slots>& r)
    : ws(w), ratio(r) {
    const double a = constant_or_default(k, constant::volosc_fast_pct) / 100.0;
    const double b = constant_or_default(k, constant::volosc_slow_pct) / 100.0;
    averages = AveragePair{Pair{a, b}, Pair{1 - a, 1 - b}, SinglePair{}};
}

void volume_ratios(const Workspace& ws, std::array<double, history_slots>& ratio) {
    for (size_t s = 0; s < history_slots; s += 2) {
        const Pair volume = load_pair(&ws.total_volume[s]);
        const Pair average = load_pair(&ws.volume_avg[s]);
        const PairMask defined = (volume > 0) & (average > 0);
        store_pair(&ratio[s], pick(defined, volume / pick(defined, average, pair_of(1)), pair_of(0)));
    }
}

void compute_phase(Workspace& ws, const IndicatorConstants& k) {
    std::array<SlotState, window_slots> state{};
    std::array<SinglePair, window_slots> averages{};
    PhaseAverages phase(ws, k, state, averages);
    advance_together(1, history_slots, phase);
    finish_phase(ws, state, averages);
}

void compute_va_pct(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::va_days);
    derive_weighted_volume(ws, first_output + 1 - n);
    std::array<SlotState, window_slots> state{};
    std::array<SinglePair, window_slots> sums{};
    VolumeSums va{ws, n, state, sums};
    advance_together(first_output + 1 - n, history_slots, va);
    finish_volume_sums(ws, state, sums);
}

void compute_obv_pct(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::obv_days);
    derive_weighted_volume(ws, first_output + 1 - n);
    std::array<SlotState, window_slots> state{};
    std::array<SinglePair, window_slots> sums{};
    std::array<float, history_slots> day_volume{};
    BalanceSums obv{ws, n, state, sums, day_volume};
    advance_together(first_output + 1 - n, history_slots, obv);
    finish_balance_sums(ws, state, sums);
}

void compute_stoch(Workspace& ws, const IndicatorConstants& k) {
    Stochastic stochastic(ws, constant_or_default(k, constant::stoch_days), window_offset - 1, ws.stoch);
    advance_together(window_offset, history_slots, stochastic);
}

void compute_sk_sd(Workspace& ws, const IndicatorConstants& k) {
    const int m = constant_or_default(k, constant::sksd_days);  // 1 to 10: every slot read exists
    const auto lag = static_cast<size_t>(m);
    // The m-day sum of the stochastic behind SK, and the m-day sum of SK behind SD, in
    // one loop: SD's sum takes each SK as soon as it is made.
    float s = 0, t = 0;
    for (size_t j = 10 - lag; j < 10; ++j) s = to_single(static_cast<double>(s) + ws.stoch[j]);
    for (size_t j = 10; j < window_slots; ++j) {
        s = to_single(static_cast<double>(s) + ws.stoch[j] - ws.stoch[j - lag]);
        ws.stoch_sk[j] = to_single(static_cast<double>(s) / m);
        if (j < 20 - lag) continue;
        if (j < 20) {
            t = to_single(static_cast<double>(t) + ws.stoch_sk[j]);
            continue;
        }
        t = to_single(static_cast<double>(t) + ws.stoch_sk[j] - ws.stoch_sk[j - lag]);
        ws.stoch_sd[j] = to_single(static_cast<double>(t) / m);
        ws.sk_minus_sd[j] = to_single(static_cast<double>(ws.stoch_sk[j]) - ws.stoch_sd[j]);
    }
}

void compute_money_flow(Workspace& ws, const IndicatorConstants& k) {
    const int n = constant_or_default(k, constant::mfi_days);  // n + 1 days
    derive_money_flow(ws, first_output - n);
    money_flow_indexes(ws.figures, first_output, n, ws.money_flow);
}

void compute_macd(Workspace& ws, const IndicatorConstants& k) {
    MacdAverages macd(ws, k);
    advance_together(1, history_slots, macd);
}

void compute_vol_osc(Workspace& ws, const IndicatorConstants& k) {
    std::array<double, history_slots> ratio{};
    volume_ratios(ws, ratio);
    VolumeOscillator oscillator(ws, k, ratio);
    advance_together(0, history_slots, oscillator);
}
