// Kernels shared by the engine's computations: truncation of reals to integers that is
// defined for every input, the single-precision store, the exponential weight of a
// period, the trend slope, the money flow index and the 21-day extreme tests of the
// rules.
//
// Arithmetic: every expression is evaluated in double precision and every value the
// engine keeps (a series slot, a running average or sum) is stored in single
// precision, through to_single.  Real-to-integer conversions go through truncate_i16
// and truncate_i32 only.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "timing/series/workspace.h"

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
// rules' thresholds were set against.  The sums are single-precision reals, like every
// sum of the base series, each term added in double and the sum kept in single.  n
// below 1, or j outside the series, gives 0.
inline float trend_slope(int n, int j, std::span<const float> y) {
    if (n < 1 || j < 0 || j >= static_cast<int>(y.size())) return 0.0f;
    const double sx = n * (n + 1.0) / 2.0;                    // whole numbers: exact in single
    const double sxx = n * (n + 1.0) * (2.0 * n + 1.0) / 6.0;
    float sy = 0, sxy = 0;
    for (int x = j - n + 1 >= 0 ? 1 : n - j; x <= n; ++x) {
        const double v = y[static_cast<size_t>(j - n + x)];
        // The sum of two single-precision values rounded once to single precision: the
        // same bits as the double sum rounded (double precision holds more than twice
        // the digits), at the cost of one addition.
        sy += y[static_cast<size_t>(j - n + x)];
        sxy = to_single(static_cast<double>(sxy) + x * v);
    }
    return to_single((n * static_cast<double>(sxy) - sx * static_cast<double>(sy)) / sxx);
}

// trend_slope(n, j + l, y) for the lanes l = 0 .. lanes - 1 into out[j + l], where those
// slots exist: the sums of the lanes run side by side in one loop, so that their chains
// of additions overlap, each still added in the same order as trend_slope adds it.
template <int lanes>
inline void trend_slopes(int n, int j, std::span<const float> y, std::span<float> out) {
    const int size = static_cast<int>(y.size());
    if (n < 1 || j - n + 1 < 0 || j + lanes > size || j + lanes > static_cast<int>(out.size())) {
        for (int l = 0; l < lanes && j + l < static_cast<int>(out.size()); ++l)
            if (j + l >= 0) out[static_cast<size_t>(j + l)] = trend_slope(n, j + l, y);
        return;
    }
    const double sx = n * (n + 1.0) / 2.0;
    const double sxx = n * (n + 1.0) * (2.0 * n + 1.0) / 6.0;
    std::array<float, lanes> sy{}, sxy{};
    for (int x = 1; x <= n; ++x) {
        for (int l = 0; l < lanes; ++l) {
            const float value = y[static_cast<size_t>(j + l - n + x)];
            const double v = value;
            sy[static_cast<size_t>(l)] += value;
            sxy[static_cast<size_t>(l)] = to_single(static_cast<double>(sxy[static_cast<size_t>(l)]) + x * v);
        }
    }
    for (int l = 0; l < lanes; ++l)
        out[static_cast<size_t>(j + l)] = to_single(
            (n * static_cast<double>(sxy[static_cast<size_t>(l)]) - sx * static_cast<double>(sy[static_cast<size_t>(l)])) / sxx);
}

// The money flow index of the DJIA for the history slots from first to 345, each over
// the slots i - span .. i (span >= 0, first - span >= 1), into window slots from
// first - 180 on: 100 - 100 / (1 + up / down), where the flow of a day is its typical
// price times its volume, and a day whose close rose from the day before counts up and
// every other day down.  No down flow gives a ratio of 0; a ratio of -1, which only
// negative figures can give, reads as no flow.
inline void money_flow_indexes(const Workspace& ws, int first, int span, WindowSeries& out) {
    // Each day's flow once; the sums then run day by day in slot order.
    std::array<double, history_slots> up_flow{}, down_flow{};
    for (int k = first - span; k < history_slots; ++k) {
        const auto s = static_cast<size_t>(k);
        const double mf =
            (static_cast<double>(ws.djia_high[s]) + ws.djia_low[s] + ws.djia_close[s]) / 3.0 * ws.total_volume[s];
        const bool rising = static_cast<double>(ws.djia_close[s]) - ws.djia_close[s - 1] > 0;
        up_flow[s] = rising ? mf : 0.0;  // adding 0 leaves a sum exactly as it was
        down_flow[s] = rising ? 0.0 : mf;
    }
    const auto store = [&](int i, float up, float down) {
        const double r = down != 0 ? static_cast<double>(up) / down : 0.0;
        out[static_cast<size_t>(i - window_offset)] = 1.0 + r != 0 ? to_single(100.0 - 100.0 / (1.0 + r)) : 0.0f;
    };
    // Each day's two sums are chains of dependent additions; four days' chains run side
    // by side in one loop so that they overlap, each still added in slot order.
    constexpr int lanes = 4;
    int i = first;
    for (; i + lanes <= history_slots; i += lanes) {
        std::array<float, lanes> up{}, down{};
        for (int x = 0; x <= span; ++x) {
            for (int l = 0; l < lanes; ++l) {
                const auto k = static_cast<size_t>(i + l - span + x);
                up[static_cast<size_t>(l)] = to_single(up[static_cast<size_t>(l)] + up_flow[k]);
                down[static_cast<size_t>(l)] = to_single(down[static_cast<size_t>(l)] + down_flow[k]);
            }
        }
        for (int l = 0; l < lanes; ++l) store(i + l, up[static_cast<size_t>(l)], down[static_cast<size_t>(l)]);
    }
    for (; i < history_slots; ++i) {
        float up = 0, down = 0;
        for (auto k = static_cast<size_t>(i - span); k <= static_cast<size_t>(i); ++k) {
            up = to_single(up + up_flow[k]);
            down = to_single(down + down_flow[k]);
        }
        store(i, up, down);
    }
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
