/*
 * Gives access to the indicator constants by number and checks their rule table at compile time.
 * One number selects both a record member and its rule, since both tables expand from the same
 * list. Values are stored as given; the accepted range is applied only on reading, in
 * constant_or_default.
 */
#include "timing/engine/indicator_constants.h"

#include <cassert>
#include <cstddef>

namespace {

// Holds the defaults from the member initialisers until something is written through
// indicator_constants().
IndicatorConstants the_constants;

// Member pointers let a run-time number reach a named field without treating the record as an
// array.
constexpr int16_t IndicatorConstants::*members[indicator_constant_count] = {
#define QOR_CONSTANT_POINTER(name, ...) &IndicatorConstants::name,
    QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_POINTER)
#undef QOR_CONSTANT_POINTER
};

// Word k of the file is member k of the record.
#define QOR_CONSTANT_OFFSET(name, ...) \
    static_assert(offsetof(IndicatorConstants, name) == 2 * constant::name, "file order");
QOR_INDICATOR_CONSTANTS(QOR_CONSTANT_OFFSET)
#undef QOR_CONSTANT_OFFSET

// The plot settings loader takes a pair that breaks its relation back to both defaults,
// and constant_or_default falls back to a default: so every default must be accepted.
constexpr bool rules_hold_for_the_defaults() {
    // Relations are strict and tested from the constrained side only: phase_short, 10 by default,
    // must lie below phase_long, 49, which may name no partner itself.
    for (const ConstantRule& rule : constant_rules) {
        if (rule.minimum < 1 || rule.minimum > rule.maximum) return false;
        if (rule.default_value < rule.minimum || rule.default_value > rule.maximum) return false;
        if ((rule.partner == constant::none) != (rule.relation == 0)) return false;
        if (rule.partner == constant::none) continue;
        if (rule.partner < 0 || rule.partner >= indicator_constant_count) return false;
        const ConstantRule& partner = constant_rules[static_cast<size_t>(rule.partner)];
        if (partner.partner != constant::none) return false;
        if (rule.relation < 0 ? rule.default_value >= partner.default_value
                              : rule.default_value <= partner.default_value)
            return false;
    }
    return true;
}
static_assert(rules_hold_for_the_defaults(), "every default lies in its range and keeps its pair's relation");

}  // namespace

IndicatorConstants& indicator_constants() { return the_constants; }

// The reference points into k, so k must outlive it.
int16_t& constant_at(IndicatorConstants& k, int index) {
    assert(index >= 0 && index < indicator_constant_count && "constant number out of range");
    return k.*members[index];
}

int16_t constant_at(const IndicatorConstants& k, int index) {
    assert(index >= 0 && index < indicator_constant_count && "constant number out of range");
    return k.*members[index];
}

int constant_or_default(const IndicatorConstants& k, int index) {
    assert(index >= 0 && index < indicator_constant_count && "constant number out of range");
    const ConstantRule& rule = constant_rules[static_cast<size_t>(index)];
    const int16_t v = constant_at(k, index);
    // Both limits are accepted and k stays unchanged: for mfi_days, 40 is used as it is, while 0
    // or 41 gives 6.
    return v >= rule.minimum && v <= rule.maximum ? v : rule.default_value;
}
