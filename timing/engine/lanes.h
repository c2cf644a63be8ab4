// Two days side by side: the engine's double-precision arithmetic on two values at once,
// in one vector register (the compiler's vector extension: SSE2 on x86-64, NEON on
// ARM).  Each lane computes exactly what the same expression computes on one value, the
// same IEEE operation on the same operands, so a loop over pairs of days gives the same
// bits as the loop over single days; it only halves the instructions, which matters for
// the divisions above all (one division unit does a pair as fast as one value).
//
// A lane that must not divide (its divisor is 0, which the sanitize build traps)
// divides by 1 instead and its quotient is not taken: pick(mask, value, otherwise).
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Pair = double __attribute__((vector_size(16)));
using PairMask = int64_t __attribute__((vector_size(16)));
using SinglePair = float __attribute__((vector_size(8)));

constexpr Pair pair_of(double v) { return Pair{v, v}; }

// Two slots of a series, widened to double precision.  (The widenings of single
// precision values name the processor's conversion where it has one: the compiler's
// own form of them takes every value apart.)
inline Pair load_pair(const float* p) {
#if defined(__SSE2__)
    return reinterpret_cast<Pair>(_mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))));
#else
    SinglePair v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Pair);
#endif
}
inline Pair load_pair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Pair load_pair(const int32_t* p) { return Pair{static_cast<double>(p[0]), static_cast<double>(p[1])}; }
inline Pair load_pair(const int16_t* p) { return Pair{static_cast<double>(p[0]), static_cast<double>(p[1])}; }

// Four single-precision values, and their halves widened to double precision.
using SingleQuad = float __attribute__((vector_size(16)));
inline SingleQuad load_quad(const float* p) {
    SingleQuad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline Pair low_pair(SingleQuad v) {
#if defined(__SSE2__)
    return reinterpret_cast<Pair>(_mm_cvtps_pd(reinterpret_cast<__m128>(v)));
#else
    return __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Pair);
#endif
}
inline Pair high_pair(SingleQuad v) {
#if defined(__SSE2__)
    const __m128 x = reinterpret_cast<__m128>(v);
    return reinterpret_cast<Pair>(_mm_cvtps_pd(_mm_movehl_ps(x, x)));
#else
    return __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Pair);
#endif
}

// Two values kept in single precision, each rounded as to_single rounds it.
inline SinglePair to_singles(Pair v) { return __builtin_convertvector(v, SinglePair); }
inline void store_pair(float* p, SinglePair v) { std::memcpy(p, &v, sizeof v); }
inline void store_pair(float* p, Pair v) { store_pair(p, to_singles(v)); }
inline void store_pair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// The mask of two flags.
inline PairMask mask_of(const bool* b) { return PairMask{b[0] ? -1 : 0, b[1] ? -1 : 0}; }

// Two values rounded to single precision and widened back: what a running value kept
// in single precision holds, in the form the next step computes with.
inline Pair kept_single(Pair v) {
#if defined(__SSE2__)
    return reinterpret_cast<Pair>(_mm_cvtps_pd(_mm_cvtpd_ps(reinterpret_cast<__m128d>(v))));
#else
    return __builtin_convertvector(to_singles(v), Pair);
#endif
}

// Lane by lane: a where mask is set, b elsewhere.
inline Pair pick(PairMask mask, Pair a, Pair b) { return mask ? a : b; }
inline SinglePair pick(PairMask mask, SinglePair a, SinglePair b) {
    using Mask = int32_t __attribute__((vector_size(8)));
    return __builtin_convertvector(mask, Mask) ? a : b;
}

// A pair of two single-precision values, and the pair with its lanes swapped.
inline SinglePair singles_of(float a, float b) { return SinglePair{a, b}; }
inline SinglePair swapped(SinglePair v) { return __builtin_shufflevector(v, v, 1, 0); }

// Of a pair (x, y): (x, 0) when x > y, otherwise (0, y), without a branch.
inline SinglePair larger_lane(SinglePair v) {
    using Mask = int32_t __attribute__((vector_size(8)));
    const Mask greater = v > swapped(v);                           // (x > y, y > x)
    const Mask keep = __builtin_shufflevector(greater, ~greater, 0, 2);  // (x > y, !(x > y))
    Mask bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= keep;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The magnitude of each lane (the sign bit cleared, as std::fabs does).
inline Pair magnitude(Pair v) {
    using Bits = uint64_t __attribute__((vector_size(16)));
    Bits b;
    std::memcpy(&b, &v, sizeof b);
    b &= Bits{0x7fffffffffffffffu, 0x7fffffffffffffffu};
    std::memcpy(&v, &b, sizeof v);
    return v;
}
