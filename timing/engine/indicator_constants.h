// The 21 indicator constants: periods and smoothing percentages of the indicators the
// user can adjust.  They are stored in "KEL.PLT" in this order (word k at offset 2k),
// changed by the constants editor, and read by the indicator computations.
#pragma once

#include <array>
#include <cstdint>

struct IndicatorConstants {
    int16_t phase_short = 10;       // k0
    int16_t phase_long = 49;        // k1
    int16_t va_days = 21;           // k2
    int16_t obv_days = 21;          // k3
    int16_t ad_short_days = 19;     // k4
    int16_t ad_long_days = 39;      // k5
    int16_t stoch_days = 21;        // k6
    int16_t sksd_days = 3;          // k7
    int16_t adx_days = 14;          // k8
    int16_t mfi_days = 6;           // k9
    int16_t hilo_days = 39;         // k10
    int16_t zoom_days = 21;         // k11
    int16_t macd_short = 12;        // k12
    int16_t macd_long = 25;         // k13
    int16_t macd_signal_days = 9;   // k14
    int16_t volosc_fast_pct = 25;   // k15
    int16_t volosc_slow_pct = 10;   // k16
    int16_t trin_days = 10;         // k17
    int16_t dmi_days = 14;          // k18
    int16_t volidx_days = 21;       // k19
    int16_t zigzag_pct = 5;         // k20
};

constexpr int indicator_constant_count = 21;
static_assert(sizeof(IndicatorConstants) == 2 * indicator_constant_count, "21 words, as in the file");

// What the editor accepts for constant k: a range, and for the paired constants a
// relation to their partner (0 none, -1 below the partner, +1 above it).
struct ConstantRule {
    const char* name;
    int16_t default_value;
    int16_t minimum, maximum;
    int partner;    // index of the paired constant, or -1
    int relation;   // -1: must be below the partner; +1: must be above it; 0: none
    int help_number;
};

constexpr std::array<ConstantRule, indicator_constant_count> constant_rules = {{
    {"phase_short", 10, 1, 59, 1, -1, 104},
    {"phase_long", 49, 2, 60, -1, 0, 104},
    {"va_days", 21, 1, 60, -1, 0, 105},
    {"obv_days", 21, 1, 60, -1, 0, 106},
    {"ad_short_days", 19, 1, 59, 5, -1, 107},
    {"ad_long_days", 39, 2, 60, -1, 0, 107},
    {"stoch_days", 21, 1, 165, -1, 0, 108},
    {"sksd_days", 3, 1, 10, -1, 0, 117},
    {"adx_days", 14, 1, 55, -1, 0, 109},
    {"mfi_days", 6, 1, 40, -1, 0, 110},
    {"hilo_days", 39, 1, 60, -1, 0, 111},
    {"zoom_days", 21, 1, 27, -1, 0, 112},
    {"macd_short", 12, 1, 98, 13, -1, 113},
    {"macd_long", 25, 2, 99, -1, 0, 113},
    {"macd_signal_days", 9, 1, 99, -1, 0, 113},
    {"volosc_fast_pct", 25, 2, 99, 16, +1, 115},
    {"volosc_slow_pct", 10, 1, 98, -1, 0, 115},
    {"trin_days", 10, 1, 60, -1, 0, 116},
    {"dmi_days", 14, 1, 55, -1, 0, 109},
    {"volidx_days", 21, 1, 60, -1, 0, 118},
    {"zigzag_pct", 5, 1, 15, -1, 0, 119},
}};

// Constant k by number (k0 to k20, file order).
int16_t& constant_at(IndicatorConstants& k, int index);
int16_t constant_at(const IndicatorConstants& k, int index);

// Constant k by number as the computations use it: its value when that lies in the
// accepted range, otherwise its default, so that no period or percentage a caller
// passes can divide by zero or reach outside a series.
int constant_or_default(const IndicatorConstants& k, int index);

// Numbers of the constants, k0 to k20: constant::va_days is 2.
namespace constant {
enum : int {
    phase_short, phase_long, va_days, obv_days, ad_short_days, ad_long_days, stoch_days, sksd_days, adx_days,
    mfi_days, hilo_days, zoom_days, macd_short, macd_long, macd_signal_days, volosc_fast_pct, volosc_slow_pct,
    trin_days, dmi_days, volidx_days, zigzag_pct,
};
}  // namespace constant

// The process-wide constants of the module.
extern IndicatorConstants indicator_constants;
