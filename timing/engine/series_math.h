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

#include "timing/engine/lanes.h"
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

// trend_slope(n, j, y) into out[j] for every j from first to last, for a period n
// known when the engine is built.  The slots whose sums would reach before slot 0 take
// trend_slope itself.  The others go in blocks of 12 slots whose sums stay in vector
// registers through all n terms, the terms of each slot still added in the order
// trend_slope adds them (Sy in single precision, Sxy in double and kept in single after
// each term), so that the 12 chains of additions run side by side.
template <int n>
inline void trend_slope_run(int first, int last, std::span<const float> y, std::span<float> out) {
    static_assert(n >= 1);
    last = std::min({last, static_cast<int>(y.size()) - 1, static_cast<int>(out.size()) - 1});
    first = std::max(first, 0);
    const int begin = std::min(std::max(first, n - 1), last + 1);
    for (int j = first; j < begin; ++j) out[static_cast<size_t>(j)] = trend_slope(n, j, y);
    constexpr double sx = n * (n + 1.0) / 2.0;
    constexpr double sxx = n * (n + 1.0) * (2.0 * n + 1.0) / 6.0;
    constexpr int block = 12;
    // A last block that would run past last starts early instead and works some slots
    // again, to the same bits; fewer than 12 slots take trend_slope.
    if (last + 1 - begin < block) {
        for (int j = begin; j <= last; ++j) out[static_cast<size_t>(j)] = trend_slope(n, j, y);
        return;
    }
    for (int next = begin; next <= last; next += block) {
        const int j = std::min(next, last + 1 - block);
        const float* v = y.data() + (j - n + 1);  // term x of slot j + k is v[x - 1 + k]
        std::array<SingleQuad, block / 4> sy{};
        std::array<Pair, block / 2> sxy{};  // values kept in single precision
        for (int x = 1; x <= n; ++x) {
            for (int q = 0; q < block / 4; ++q) {
                const SingleQuad terms = load_quad(v + (x - 1 + 4 * q));
                sy[static_cast<size_t>(q)] += terms;
                const Pair low = low_pair(terms), high = high_pair(terms);
                Pair& a = sxy[static_cast<size_t>(2 * q)];
                Pair& b = sxy[static_cast<size_t>(2 * q + 1)];
                a = kept_single(a + x * low);
                b = kept_single(b + x * high);
            }
        }
        for (int q = 0; q < block / 4; ++q) {
            const SingleQuad sums = sy[static_cast<size_t>(q)];
            float* to = out.data() + (j + 4 * q);
            store_pair(to, (n * sxy[static_cast<size_t>(2 * q)] - sx * low_pair(sums)) / sxx);
            store_pair(to + 2, (n * sxy[static_cast<size_t>(2 * q + 1)] - sx * high_pair(sums)) / sxx);
        }
    }
}

// The money flow index for the history slots from first to 345, each over the slots
// i - span .. i (span >= 0, first - span >= 0), into window slots from first - 180 on:
// 100 - 100 / (1 + up / down), where up and down are the sums of the day flows (see
// DayFigures) over those slots, each added in slot order and kept in single precision.
// No down flow gives a ratio of 0; a ratio of -1, which only negative figures can give,
// reads as no flow.  The sums of all days advance together, as in trend_slope_run.
inline void money_flow_indexes(const DayFigures& f, int first, int span, WindowSeries& out) {
    const int count = std::min(history_slots - first, window_slots);
    if (count <= 0 || span < 0 || first - span < 0 || first < window_offset) return;
    // Blocks of 12 days whose sums stay in registers through all their terms (values
    // kept in single precision).  A last block that would run past the end starts
    // early instead and works some days again, to the same bits.
    std::array<float, window_slots + 1> up{}, down{};
    constexpr int block = 12;
    for (int k = 0; k < count; k += block) {
        const int start = count < block ? k : std::min(k, count - block);
        if (count < block) {
            for (int t = start; t < count; ++t)
                for (int x = 0; x <= span; ++x) {
                    const auto from = static_cast<size_t>(first - span + x + t);
                    up[static_cast<size_t>(t)] = to_single(up[static_cast<size_t>(t)] + f.up_flow[from]);
                    down[static_cast<size_t>(t)] = to_single(down[static_cast<size_t>(t)] + f.down_flow[from]);
                }
            break;
        }
        std::array<Pair, block / 2> u{}, d{};
        for (int x = 0; x <= span; ++x) {
            const auto from = static_cast<size_t>(first - span + x + start);
            for (size_t q = 0; q < block / 2; ++q) {
                u[q] = kept_single(u[q] + load_pair(&f.up_flow[from + 2 * q]));
                d[q] = kept_single(d[q] + load_pair(&f.down_flow[from + 2 * q]));
            }
        }
        for (size_t q = 0; q < block / 2; ++q) {
            store_pair(&up[static_cast<size_t>(start) + 2 * q], u[q]);
            store_pair(&down[static_cast<size_t>(start) + 2 * q], d[q]);
        }
    }
    // The indexes two days at a time; each division is made only where it is defined,
    // the other lane dividing by 1 and its quotient not taken.
    float* to = out.data() + (first - window_offset);
    up[static_cast<size_t>(count)] = 0, down[static_cast<size_t>(count)] = 0;  // the partner of an odd last day
    for (int k = 0; k < count; k += 2) {
        const auto t = static_cast<size_t>(k);
        const Pair u = load_pair(&up[t]), d = load_pair(&down[t]);
        const PairMask any_down = d != 0;
        const Pair r = pick(any_down, u / pick(any_down, d, pair_of(1)), pair_of(0));
        const Pair sum = 1.0 + r;
        const PairMask defined = sum != 0;
        const SinglePair index = pick(defined, to_singles(100.0 - 100.0 / pick(defined, sum, pair_of(1))), SinglePair{});
        to[k] = index[0];
        if (k + 1 < count) to[k + 1] = index[1];
    }
}

// Whether any of the count values from `from` on is above v (above: true) or below it;
// four at a time and without a branch on the values, which go either way from day to day.
template <bool above>
inline bool any_beyond(const float* from, int count, float v) {
    SingleQuad found{};
    const SingleQuad level{v, v, v, v};
    int m = 0;
    using Bits = int32_t __attribute__((vector_size(16)));
    for (; m + 4 <= count; m += 4) {
        const SingleQuad x = load_quad(from + m);
        const Bits beyond = above ? x > level : x < level;
        Bits bits;
        std::memcpy(&bits, &found, sizeof bits);
        bits |= beyond;
        std::memcpy(&found, &bits, sizeof found);
    }
    bool any = false;
    for (; m < count; ++m) any = any || (above ? from[m] > v : from[m] < v);
#if defined(__SSE2__)
    return any || _mm_movemask_ps(reinterpret_cast<__m128>(found)) != 0;
#else
    Bits bits;
    std::memcpy(&bits, &found, sizeof bits);
    return any || (bits[0] | bits[1] | bits[2] | bits[3]) != 0;
#endif
}

// 1 when none of s[k-1], s[k-2], ... s[k-n+1] (stopping at slot 0) is greater than
// s[k]: ties count as highest.  k outside the series gives false.
inline bool is_highest(std::span<const float> s, int n, int k) {
    if (k < 0 || k >= static_cast<int>(s.size())) return false;
    const int first = std::max(k - n + 1, 0);
    return k <= first || !any_beyond<true>(s.data() + first, k - first, s[static_cast<size_t>(k)]);
}

// 1 when none of the same slots is smaller than s[k].
inline bool is_lowest(std::span<const float> s, int n, int k) {
    if (k < 0 || k >= static_cast<int>(s.size())) return false;
    const int first = std::max(k - n + 1, 0);
    return k <= first || !any_beyond<false>(s.data() + first, k - first, s[static_cast<size_t>(k)]);
}
