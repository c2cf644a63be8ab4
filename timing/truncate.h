// Real-to-integer truncation toward zero, defined for every input.
//
// The system converts reals to integers by truncating toward zero (after adding 0.5 or
// 0.005 where a rounding is wanted).  A value beyond the target type cannot be
// converted that way in C++, so here it takes the nearest limit, and a value that is
// no number at all gives 0.  Every such conversion in the loaders goes through these.
#pragma once

#include <cstdint>
#include <limits>

template <typename Integer>
constexpr Integer truncate_to(double x) {
    if (x != x) return 0;  // no number
    constexpr auto low = static_cast<double>(std::numeric_limits<Integer>::min());
    constexpr auto high = static_cast<double>(std::numeric_limits<Integer>::max());
    if (x <= low) return std::numeric_limits<Integer>::min();
    if (x >= high) return std::numeric_limits<Integer>::max();
    return static_cast<Integer>(x);
}

constexpr int16_t truncate_i16(double x) { return truncate_to<int16_t>(x); }
constexpr int32_t truncate_i32(double x) { return truncate_to<int32_t>(x); }
