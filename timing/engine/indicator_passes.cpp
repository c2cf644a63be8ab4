// Every user-adjustable indicator in one go.
//
// Reads:   the history series, volume_avg and the day figures of the analysis; the
//          constants.
// Writes:  what compute_indicators' routines write (oscillators.cpp, breadth.cpp,
//          trend.cpp).
//
// Three passes over the history: the recurrences of the loaded figures (the averages
// and sums of every indicator, and the smoothing of the directional movement), then
// what follows from those (the directional indexes and the stochastic), then the ADX
// of the indexes.  Between them each indicator's finishing work takes its days side by
// side.
#include "timing/engine/indicator_passes.h"

#include "timing/engine/breadth.h"
#include "timing/engine/indicator_steps.h"
#include "timing/engine/oscillators.h"
#include "timing/engine/price_pane.h"

void compute_indicator_series(Workspace& ws, const IndicatorConstants& k, int index) {
    const int va_days = constant_or_default(k, constant::va_days);
    const int obv_days = constant_or_default(k, constant::obv_days);
    const int adx_days = constant_or_default(k, constant::adx_days);
    const int dmi_days = constant_or_default(k, constant::dmi_days);
    const bool one_dmi = adx_days == dmi_days;

    std::array<double, history_slots> ratio{};
    volume_ratios(ws, ratio);
    std::array<double, window_slots> change{};
    close_changes(ws, change);

    std::array<SlotState, window_slots> phase_state{}, va_state{}, obv_state{};
    std::array<SinglePair, window_slots> phase_averages{}, va_sums{}, obv_sums{};
    std::array<float, history_slots> adx_range{}, dmi_range{};
    std::array<SinglePair, history_slots> adx_movements{}, dmi_movements{};
    PhaseAverages phase(ws, k, phase_state, phase_averages);
    VolumeSums va{ws, va_days, va_state, va_sums};
    std::array<float, history_slots> obv_days_volume{};
    BalanceSums obv{ws, obv_days, obv_state, obv_sums, obv_days_volume};
    AdOscillator ad(ws, k);
    HiLoAverage hi_lo{ws, ema_weight(constant_or_default(k, constant::hilo_days)), 0};
    MacdAverages macd(ws, k);
    VolumeOscillator vol_osc(ws, k, ratio);
    TrinAverage trin{ws, ema_weight(constant_or_default(k, constant::trin_days))};
    VolumeIndexes indexes(ws, k, change);
    DmiSmoothing adx_smoothing{ws.figures, adx_days, adx_range, adx_movements};
    DmiSmoothing dmi_smoothing{ws.figures, dmi_days, dmi_range, dmi_movements};
    if (one_dmi)
        advance_together(0, history_slots, phase, va, obv, ad, hi_lo, macd, vol_osc, trin, indexes, adx_smoothing);
    else
        advance_together(0, history_slots, phase, va, obv, ad, hi_lo, macd, vol_osc, trin, indexes, adx_smoothing,
                         dmi_smoothing);

    finish_phase(ws, phase_state, phase_averages);
    finish_volume_sums(ws, va_state, va_sums);
    finish_balance_sums(ws, obv_state, obv_sums);
    std::array<float, history_slots> dx{}, adx{};
    dmi_indexes(ws, adx_days, adx_range, adx_movements, one_dmi, &dx);
    if (!one_dmi) dmi_indexes(ws, dmi_days, dmi_range, dmi_movements, true, nullptr);

    Stochastic stochastic(ws, constant_or_default(k, constant::stoch_days), window_offset - 1, ws.stoch);
    DmiAverage average{adx_days, dx, adx};
    advance_together(1, history_slots, stochastic, average);
    finish_dmi_average(ws, adx_days, adx);

    compute_sk_sd(ws, k);
    money_flow_indexes(ws.figures, first_output_slot, constant_or_default(k, constant::mfi_days), ws.money_flow);
    compute_zigzag(ws, k, *price_series(ws, index).close);
}
