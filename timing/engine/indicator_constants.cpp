#include "timing/engine/indicator_constants.h"

#include <cassert>
#include <cstddef>

IndicatorConstants indicator_constants;

namespace {

constexpr int16_t IndicatorConstants::*members[indicator_constant_count] = {
    &IndicatorConstants::phase_short,     &IndicatorConstants::phase_long,      &IndicatorConstants::va_days,
    &IndicatorConstants::obv_days,        &IndicatorConstants::ad_short_days,   &IndicatorConstants::ad_long_days,
    &IndicatorConstants::stoch_days,      &IndicatorConstants::sksd_days,       &IndicatorConstants::adx_days,
    &IndicatorConstants::mfi_days,        &IndicatorConstants::hilo_days,       &IndicatorConstants::zoom_days,
    &IndicatorConstants::macd_short,      &IndicatorConstants::macd_long,       &IndicatorConstants::macd_signal_days,
    &IndicatorConstants::volosc_fast_pct, &IndicatorConstants::volosc_slow_pct, &IndicatorConstants::trin_days,
    &IndicatorConstants::dmi_days,        &IndicatorConstants::volidx_days,     &IndicatorConstants::zigzag_pct,
};

}  // namespace

int16_t& constant_at(IndicatorConstants& k, int index) { return k.*members[index]; }
int16_t constant_at(const IndicatorConstants& k, int index) { return k.*members[index]; }

int constant_or_default(const IndicatorConstants& k, int index) {
    assert(index >= 0 && index < indicator_constant_count && "constant number out of range");
    const ConstantRule& rule = constant_rules[static_cast<size_t>(index)];
    const int16_t v = k.*members[index];
    return v >= rule.minimum && v <= rule.maximum ? v : rule.default_value;
}
