// Kernels shared by the engine's computations: truncation of reals to integers that is
// defined for every input, the single-precision store, the exponential weight of a
// period, the trend slope and the 21-day extreme tests of the rules.
//
// Arithmetic: every expression is evaluated in double precision and every value the
// engine keeps (a series slot, a running average or sum) is stored in single
// precision, through to_single.  Real-to-integer conversions go through truncate_i16
// and truncate_i32 only.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "timing/workspace.h"

// The window convention the whole engine is written against.
static_assert(history_slots == 346, "the history series hold 346 days");
static_assert(window_slots == 166, "the window series hold 166 days");
static_assert(window_offset == 180 && history_slots - window_slots == window_offset, "j = i - 180");

// Truncation toward zero to a signed 16-bit integer.  NaN gives 0; values beyond the
// range (infinities included) saturate at the nearer bound.
constexpr int16_t truncate_i16(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v >= 32767.0) return std::numeric_limits<int16_t>::max();
    if (v <= -32768.0) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(v);
}

// The same to a signed 32-bit integer.
constexpr int32_t truncate_i32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// A value as the engine keeps it.
constexpr float to_single(double v) { return static_cast<float>(v); }

// The exponential weight of a smoothing period given in days.
constexpr double ema_weight(int days) { return 2.0 / (days + 1.0); }

// Slope of y over the n window slots j - n + 1 .. j, x running 1..n.  Sx and Sxx run
// over all n terms, Sy and Sxy only over the slots that exist (k >= 0), and the divisor
// is the sum of squares of x, not the least-squares divisor: this is the slope the
// rules' thresholds were set against.  n below 1, or j outside the series, gives 0.
inline float trend_slope(int n, int j, std::span<const float> y) {
    if (n < 1 || j < 0 || j >= static_cast<int>(y.size())) return 0.0f;
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int x = 1; x <= n; ++x) {
        sx += x;
        sxx += static_cast<double>(x) * x;
        const int k = j - n + x;
        if (k >= 0) {
            sy += y[static_cast<size_t>(k)];
            sxy += x * static_cast<double>(y[static_cast<size_t>(k)]);
        }
    }
    return to_single((n * sxy - sx * sy) / sxx);
}

// 1 when none of s[k-1], s[k-2], ... s[k-n+1] (stopping at slot 0) is greater than
// s[k]: ties count as highest.  k outside the series gives false.
inline bool is_highest(std::span<const float> s, int n, int k) {
    if (k < 0 || k >= static_cast<int>(s.size())) return false;
    for (int m = k - 1; m >= 0 && m > k - n; --m)
        if (s[static_cast<size_t>(m)] > s[static_cast<size_t>(k)]) return false;
    return true;
}

// 1 when none of the same slots is smaller than s[k].
inline bool is_lowest(std::span<const float> s, int n, int k) {
    if (k < 0 || k >= static_cast<int>(s.size())) return false;
    for (int m = k - 1; m >= 0 && m > k - n; --m)
        if (s[static_cast<size_t>(m)] < s[static_cast<size_t>(k)]) return false;
    return true;
}
