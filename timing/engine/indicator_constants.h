// The 21 indicator constants: periods and smoothing percentages of the indicators the
// user can adjust.  They are stored in "KEL.PLT" in this order (word k at offset 2k),
// changed by the constants editor, and read by the indicator computations.
//
// One table, QOR_INDICATOR_CONSTANTS, holds every fact about them; the record, the
// constant numbers, constant_at, the editor's rules (constant_rules) and
// constant_or_default are all made from it, so that the file, the editor and the
// computations cannot disagree on an order, a default or a range.
#pragma once

#include <array>
#include <cstdint>

// X(name, default, minimum, maximum, partner, relation, help message), in file order.
// partner names the paired constant (none when unpaired); relation -1: the constant must
// lie below its partner, +1: above it, 0: no relation.  The help message is the one F1
// shows in the editor's field (the MACD dialog pages on to 114 after 113).
#define QOR_INDICATOR_CONSTANTS(X)                              \
    X(phase_short,      10, 1,  59, phase_long,      -1, 104)  \
    X(phase_long,       49, 2,  60, none,             0, 104)  \
    X(va_days,          21, 1,  60, none,             0, 105)  \
    X(obv_days,         21, 1,  60, none,             0, 106)  \
    X(ad_short_days,    19, 1,  59, ad_long_days,    -1, 107)  \
    X(ad_long_days,     39, 2,  60, none,             0, 107)  \
    X(stoch_days,       21, 1, 165, none,             0, 108)  \
    X(sksd_days,         3, 1,  10, none,             0, 117)  \
    X(adx_days,         14, 1,  55, none,             0, 109)  \
    X(mfi_days,          6, 1,  40, none,             0, 110)  \
    X(hilo_days,        39, 1,  60, none,             0, 111)  \
    X(zoom_days,        21, 1,  27, none,             0, 112)  \
    X(macd_short,       12, 1,  98, macd_long,       -1, 113)  \
    X(macd_long,        25, 2,  99, none,             0, 113)  \
    X(macd_signal_days,  9, 1,  99, none,             0, 113)  \
    X(volosc_fast_pct,  25, 2,  99, volosc_slow_pct, +1, 115)  \
    X(volosc_slow_pct,  10, 1,  98, none,             0, 115)  \
    X(trin_days,        10, 1,  60, none,             0, 116)  \
    X(dmi_days,         14, 1,  55, none,             0, 109)  \
    X(volidx_days,      21, 1,  60, none,             0, 118)  \
    X(zigzag_pct,        5, 1,  15, none,             0, 119)

// Numbers of the constants, k0 to k20: constant::va_days is 2; constant::none (-1) is
// the partner of an unpaired constant.
namespace constant {
#define QOR_CONSTANT_NUMBER(name, ...) name,
enum : int { QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_NUMBER) };
#undef QOR_CONSTANT_NUMBER
constexpr int none = -1;
}  // namespace constant

#define QOR_CONSTANT_COUNT(...) +1
constexpr int indicator_constant_count = 0 QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_COUNT);
#undef QOR_CONSTANT_COUNT
static_assert(indicator_constant_count == 21, "21 constants, as in the file");

// The constants as one record: the member of constant k is word k of the file, and a
// default-made record holds the defaults.
struct IndicatorConstants {
#define QOR_CONSTANT_MEMBER(name, default_value, ...) int16_t name = default_value;
    QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_MEMBER)
#undef QOR_CONSTANT_MEMBER
};
static_assert(sizeof(IndicatorConstants) == 2 * indicator_constant_count, "21 words, as in the file");

// What the editor accepts for constant k: a range, and for the paired constants a
// relation to their partner (0 none, -1 below the partner, +1 above it).
struct ConstantRule {
    const char* name;
    int16_t default_value;
    int16_t minimum, maximum;
    int partner;    // number of the paired constant, or constant::none
    int relation;   // -1: must be below the partner; +1: must be above it; 0: none
    int help_number;
};

constexpr std::array<ConstantRule, indicator_constant_count> constant_rules = {{
#define QOR_CONSTANT_RULE(name, default_value, minimum, maximum, partner, relation, help) \
    {#name, default_value, minimum, maximum, constant::partner, relation, help},
    QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_RULE)
#undef QOR_CONSTANT_RULE
}};

// Constant k by number (k0 to k20, file order).
int16_t& constant_at(IndicatorConstants& k, int index);
int16_t constant_at(const IndicatorConstants& k, int index);

// Constant k by number as the computations use it: its value when that lies in the
// accepted range, otherwise its default, so that no period or percentage a caller
// passes can divide by zero or reach outside a series.
int constant_or_default(const IndicatorConstants& k, int index);

// The module's constants for the whole run (the market timing screen loads them from
// "KEL.PLT" and its editor changes them), reached through this accessor.  The tools and
// the tests keep constants of their own.
IndicatorConstants& indicator_constants();
