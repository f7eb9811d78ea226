#pragma once

// Four-lane float and two-lane double helpers for the engine's hot loops; the only place that
// names SIMD instructions. exp2 and log2 are accurate to a few ulp (well below the 24-bit grid the
// engine ends on), branch-free, and cost a handful of instructions per four values, where the
// library calls cost several ns each.
// SSE2 is part of every x86-64 target; other targets, and builds with GRELM2_SCALAR_MATH defined,
// get plain arrays with the same arithmetic lane by lane (which the compiler can still vectorise).
//
// The kernels (Kernels.h) include this file in a translation unit compiled for x86-64-v3 too. Its
// code then differs (VEX encoding, fused multiply-adds in mulAdd), so each instruction set gets its
// own inline namespace: the linker never mistakes one for the other, and nothing built for AVX2 can
// end up in the baseline's code.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(GRELM2_SCALAR_MATH)
 #include <emmintrin.h>
 #define ZV_GRELM2_HAS_SSE2 1
#else
 #define ZV_GRELM2_HAS_SSE2 0
#endif

#if defined(__AVX2__) && defined(__FMA__)
 #include <immintrin.h>
 #define ZV_GRELM2_HAS_FMA 1
#else
 #define ZV_GRELM2_HAS_FMA 0
#endif

#if ZV_GRELM2_HAS_SSE2 && ZV_GRELM2_HAS_FMA
 #define ZV_GRELM2_VMATH_TARGET sse2_avx2_fma
#elif ZV_GRELM2_HAS_SSE2
 #define ZV_GRELM2_VMATH_TARGET sse2
#elif ZV_GRELM2_HAS_FMA
 #define ZV_GRELM2_VMATH_TARGET scalar_avx2_fma
#else
 #define ZV_GRELM2_VMATH_TARGET scalar
#endif

namespace zv::Grelm2::vmath
{
inline namespace ZV_GRELM2_VMATH_TARGET
{
#if ZV_GRELM2_HAS_SSE2

struct Vec4
{
    __m128 v;
    static constexpr int lanes = 4;

    static Vec4 load (const float* p) noexcept              { return { _mm_loadu_ps (p) }; }
    static Vec4 broadcast (float x) noexcept                { return { _mm_set1_ps (x) }; }
    void store (float* p) const noexcept                    { _mm_storeu_ps (p, v); }
};

inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept             { return { _mm_add_ps (a.v, b.v) }; }
inline Vec4 operator- (Vec4 a, Vec4 b) noexcept             { return { _mm_sub_ps (a.v, b.v) }; }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept             { return { _mm_mul_ps (a.v, b.v) }; }
inline Vec4 operator/ (Vec4 a, Vec4 b) noexcept             { return { _mm_div_ps (a.v, b.v) }; }
inline Vec4 vmin (Vec4 a, Vec4 b) noexcept                  { return { _mm_min_ps (a.v, b.v) }; }
inline Vec4 vmax (Vec4 a, Vec4 b) noexcept                  { return { _mm_max_ps (a.v, b.v) }; }
inline Vec4 lessThan (Vec4 a, Vec4 b) noexcept              { return { _mm_cmplt_ps (a.v, b.v) }; }
inline Vec4 greaterThan (Vec4 a, Vec4 b) noexcept           { return { _mm_cmpgt_ps (a.v, b.v) }; }
inline Vec4 lessOrEqual (Vec4 a, Vec4 b) noexcept           { return { _mm_cmple_ps (a.v, b.v) }; }
/** mask ? a : b, lane by lane (mask lanes all ones or all zeros). */
inline Vec4 select (Vec4 mask, Vec4 a, Vec4 b) noexcept     { return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) }; }
inline Vec4 signBits (Vec4 a) noexcept                      { return { _mm_and_ps (a.v, _mm_castsi128_ps (_mm_set1_epi32 (INT32_MIN))) }; }
inline Vec4 absolute (Vec4 a) noexcept                      { return { _mm_andnot_ps (_mm_castsi128_ps (_mm_set1_epi32 (INT32_MIN)), a.v) }; }
inline Vec4 orBits (Vec4 a, Vec4 b) noexcept                { return { _mm_or_ps (a.v, b.v) }; }
inline Vec4 xorBits (Vec4 a, Vec4 b) noexcept               { return { _mm_xor_ps (a.v, b.v) }; }
inline Vec4 squareRoot (Vec4 a) noexcept                    { return { _mm_sqrt_ps (a.v) }; }

/** Negative lanes (sign bit set, -0 included) as an all-ones mask. */
inline Vec4 signMask (Vec4 a) noexcept                      { return { _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (a.v), 31)) }; }

/** 2^n for whole n already held as floats in [-126, 127]. */
inline Vec4 powerOfTwo (Vec4 n) noexcept
{
    const auto bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (n.v), _mm_set1_epi32 (127)), 23);
    return { _mm_castsi128_ps (bits) };
}

/** Nearest whole number (ties to even, the default rounding mode). */
inline Vec4 roundNearest (Vec4 a) noexcept                  { return { _mm_cvtepi32_ps (_mm_cvtps_epi32 (a.v)) }; }

/** Splits x (within the int range) into its nearest whole number n and 2^n (n in [-126, 127]). */
inline void splitPowerOfTwo (Vec4 x, Vec4& n, Vec4& scale) noexcept
{
    const auto i = _mm_cvtps_epi32 (x.v);
    n = { _mm_cvtepi32_ps (i) };
    scale = { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (i, _mm_set1_epi32 (127)), 23)) };
}

inline Vec4 andBits (Vec4 a, Vec4 b) noexcept               { return { _mm_and_ps (a.v, b.v) }; }
/** b where mask is clear, 0 where it is set. */
inline Vec4 andNotBits (Vec4 mask, Vec4 b) noexcept         { return { _mm_andnot_ps (mask.v, b.v) }; }
inline Vec4 greaterOrEqual (Vec4 a, Vec4 b) noexcept        { return { _mm_cmpge_ps (a.v, b.v) }; }

/** { a0, a2, b0, b2 } and { a1, a3, b1, b3 }. */
inline Vec4 evenLanes (Vec4 a, Vec4 b) noexcept             { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }
inline Vec4 oddLanes (Vec4 a, Vec4 b) noexcept              { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) }; }

/** True when any lane of a mask is set. */
inline bool anyLane (Vec4 mask) noexcept                    { return _mm_movemask_ps (mask.v) != 0; }
inline bool allLanes (Vec4 mask) noexcept                   { return _mm_movemask_ps (mask.v) == 15; }
inline float lastLane (Vec4 a) noexcept                     { return _mm_cvtss_f32 (_mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 3, 3, 3))); }

/** { a[0], a[1], b[0], b[1] } and { a[2], a[3], b[2], b[3] }. */
inline Vec4 lowHalves (Vec4 a, Vec4 b) noexcept             { return { _mm_movelh_ps (a.v, b.v) }; }
inline Vec4 highHalves (Vec4 a, Vec4 b) noexcept            { return { _mm_movehl_ps (b.v, a.v) }; }

/** { *a, *b, 0, 0 }. */
inline Vec4 loadPair (const float* a, const float* b) noexcept { return { _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)) }; }

/** { a[0], b[0], a[1], b[1] } and { a[2], b[2], a[3], b[3] }. */
inline Vec4 interleaveLow (Vec4 a, Vec4 b) noexcept         { return { _mm_unpacklo_ps (a.v, b.v) }; }
inline Vec4 interleaveHigh (Vec4 a, Vec4 b) noexcept        { return { _mm_unpackhi_ps (a.v, b.v) }; }

/** Rows to columns: a, b, c and d become { a0, b0, c0, d0 } ... { a3, b3, c3, d3 }. */
inline void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}

/** Lanes 0 and 1 to *a and *b (in that order). */
inline void storeLowPair (Vec4 x, float* a, float* b) noexcept
{
    _mm_store_ss (a, x.v);
    _mm_store_ss (b, _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (1, 1, 1, 1)));
}

/** Lanes 2 and 3 to *a and *b (in that order). */
inline void storeHighPair (Vec4 x, float* a, float* b) noexcept
{
    _mm_store_ss (a, _mm_movehl_ps (x.v, x.v));
    _mm_store_ss (b, _mm_shuffle_ps (x.v, x.v, _MM_SHUFFLE (3, 3, 3, 3)));
}

/** { p[0], p[0], p[1], p[1] }. */
inline Vec4 loadPairsDuplicated (const float* p) noexcept
{
    const auto two = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p)));
    return { _mm_unpacklo_ps (two, two) };
}

/** Lane 3 of a in every lane. */
inline Vec4 broadcastLast (Vec4 a) noexcept                 { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (3, 3, 3, 3)) }; }

/** { previous[3], a[0], a[1], a[2] }: the stream one sample later. */
inline Vec4 delayedByOne (Vec4 a, Vec4 previous) noexcept
{
    const auto t = _mm_shuffle_ps (previous.v, a.v, _MM_SHUFFLE (0, 0, 3, 3));   // p3 p3 a0 a0
    return { _mm_shuffle_ps (t, a.v, _MM_SHUFFLE (2, 1, 2, 0)) };                // p3 a0 a1 a2
}

/** { 0, a[0], a[1], a[2] } and { 0, 0, a[0], a[1] }. */
inline Vec4 shiftUpOne (Vec4 a) noexcept                    { return { _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (a.v), 4)) }; }
inline Vec4 shiftUpTwo (Vec4 a) noexcept                    { return { _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (a.v), 8)) }; }

/** Exponent field (unbiased) and mantissa in [1, 2) of positive normal floats. */
inline void frexp2 (Vec4 a, Vec4& exponent, Vec4& mantissa) noexcept
{
    const auto bits = _mm_castps_si128 (a.v);
    exponent = { _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127))) };
    mantissa = { _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                                 _mm_set1_epi32 (0x3f800000))) };
}

inline Vec4 equalTo (Vec4 a, Vec4 b) noexcept               { return { _mm_cmpeq_ps (a.v, b.v) }; }

/** The nearest floats to four unsigned 32-bit integers, as static_cast<float> rounds them. */
inline Vec4 fromUnsigned (const std::uint32_t* p) noexcept
{
    // Two halves that convert exactly, so that their sum rounds once.
    const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p));
    const auto high = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (v, 16)), _mm_set1_ps (65536.0f));
    const auto low = _mm_cvtepi32_ps (_mm_and_si128 (v, _mm_set1_epi32 (0xffff)));
    return { _mm_add_ps (high, low) };
}

//==============================================================================
struct Vec2d
{
    __m128d v;

    static Vec2d load (const double* p) noexcept            { return { _mm_loadu_pd (p) }; }
    static Vec2d broadcast (double x) noexcept              { return { _mm_set1_pd (x) }; }
    void store (double* p) const noexcept                   { _mm_storeu_pd (p, v); }
};

inline Vec2d operator+ (Vec2d a, Vec2d b) noexcept          { return { _mm_add_pd (a.v, b.v) }; }
inline Vec2d operator- (Vec2d a, Vec2d b) noexcept          { return { _mm_sub_pd (a.v, b.v) }; }
inline Vec2d operator* (Vec2d a, Vec2d b) noexcept          { return { _mm_mul_pd (a.v, b.v) }; }
inline Vec2d operator/ (Vec2d a, Vec2d b) noexcept          { return { _mm_div_pd (a.v, b.v) }; }
inline Vec2d lessThan (Vec2d a, Vec2d b) noexcept           { return { _mm_cmplt_pd (a.v, b.v) }; }
inline Vec2d select (Vec2d mask, Vec2d a, Vec2d b) noexcept { return { _mm_or_pd (_mm_and_pd (mask.v, a.v), _mm_andnot_pd (mask.v, b.v)) }; }
inline Vec2d signBits (Vec2d a) noexcept                    { return { _mm_and_pd (a.v, _mm_set1_pd (-0.0)) }; }
inline Vec2d absolute (Vec2d a) noexcept                    { return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) }; }
inline Vec2d orBits (Vec2d a, Vec2d b) noexcept             { return { _mm_or_pd (a.v, b.v) }; }
inline bool anyLane (Vec2d mask) noexcept                   { return _mm_movemask_pd (mask.v) != 0; }

/** Lanes 0 and 1 of a as doubles, and lanes 2 and 3. */
inline void toDoubles (Vec4 a, Vec2d& low, Vec2d& high) noexcept
{
    low = { _mm_cvtps_pd (a.v) };
    high = { _mm_cvtps_pd (_mm_movehl_ps (a.v, a.v)) };
}

/** { low[0], low[1], high[0], high[1] }, each rounded to the nearest float. */
inline Vec4 toFloats (Vec2d low, Vec2d high) noexcept       { return { _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v)) }; }

/** Both lanes, rounded to the nearest floats, to p[0] and p[1]. */
inline void storeAsFloats (Vec2d a, float* p) noexcept
{
    const auto y = _mm_cvtpd_ps (a.v);
    _mm_store_ss (p, y);
    _mm_store_ss (p + 1, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
}

#else

struct Vec4
{
    float v[4];
    static constexpr int lanes = 4;

    static Vec4 load (const float* p) noexcept              { Vec4 r; for (int i = 0; i < 4; ++i) r.v[i] = p[i]; return r; }
    static Vec4 broadcast (float x) noexcept                { return { { x, x, x, x } }; }
    void store (float* p) const noexcept                    { for (int i = 0; i < 4; ++i) p[i] = v[i]; }
};

template <typename Fn>
inline Vec4 lanes (Fn&& fn) noexcept                        { Vec4 r; for (int i = 0; i < 4; ++i) r.v[i] = fn (i); return r; }

inline float maskValue (bool b) noexcept                    { std::uint32_t u = b ? 0xffffffffu : 0u; float f; std::memcpy (&f, &u, 4); return f; }
inline std::uint32_t bitsOf (float f) noexcept              { std::uint32_t u; std::memcpy (&u, &f, 4); return u; }
inline float floatOf (std::uint32_t u) noexcept             { float f; std::memcpy (&f, &u, 4); return f; }

inline Vec4 operator+ (Vec4 a, Vec4 b) noexcept             { return lanes ([&] (int i) noexcept { return a.v[i] + b.v[i]; }); }
inline Vec4 operator- (Vec4 a, Vec4 b) noexcept             { return lanes ([&] (int i) noexcept { return a.v[i] - b.v[i]; }); }
inline Vec4 operator* (Vec4 a, Vec4 b) noexcept             { return lanes ([&] (int i) noexcept { return a.v[i] * b.v[i]; }); }
inline Vec4 operator/ (Vec4 a, Vec4 b) noexcept             { return lanes ([&] (int i) noexcept { return a.v[i] / b.v[i]; }); }
inline Vec4 vmin (Vec4 a, Vec4 b) noexcept                  { return lanes ([&] (int i) noexcept { return a.v[i] < b.v[i] ? a.v[i] : b.v[i]; }); }
inline Vec4 vmax (Vec4 a, Vec4 b) noexcept                  { return lanes ([&] (int i) noexcept { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; }); }
inline Vec4 lessThan (Vec4 a, Vec4 b) noexcept              { return lanes ([&] (int i) noexcept { return maskValue (a.v[i] < b.v[i]); }); }
inline Vec4 greaterThan (Vec4 a, Vec4 b) noexcept           { return lanes ([&] (int i) noexcept { return maskValue (a.v[i] > b.v[i]); }); }
inline Vec4 lessOrEqual (Vec4 a, Vec4 b) noexcept           { return lanes ([&] (int i) noexcept { return maskValue (a.v[i] <= b.v[i]); }); }
inline Vec4 select (Vec4 m, Vec4 a, Vec4 b) noexcept        { return lanes ([&] (int i) noexcept { return bitsOf (m.v[i]) != 0 ? a.v[i] : b.v[i]; }); }
inline Vec4 signBits (Vec4 a) noexcept                      { return lanes ([&] (int i) noexcept { return floatOf (bitsOf (a.v[i]) & 0x80000000u); }); }
inline Vec4 absolute (Vec4 a) noexcept                      { return lanes ([&] (int i) noexcept { return floatOf (bitsOf (a.v[i]) & 0x7fffffffu); }); }
inline Vec4 orBits (Vec4 a, Vec4 b) noexcept                { return lanes ([&] (int i) noexcept { return floatOf (bitsOf (a.v[i]) | bitsOf (b.v[i])); }); }
inline Vec4 xorBits (Vec4 a, Vec4 b) noexcept               { return lanes ([&] (int i) noexcept { return floatOf (bitsOf (a.v[i]) ^ bitsOf (b.v[i])); }); }
inline Vec4 squareRoot (Vec4 a) noexcept                    { return lanes ([&] (int i) noexcept { return std::sqrt (a.v[i]); }); }
inline Vec4 signMask (Vec4 a) noexcept                      { return lanes ([&] (int i) noexcept { return maskValue ((bitsOf (a.v[i]) & 0x80000000u) != 0); }); }
inline Vec4 powerOfTwo (Vec4 n) noexcept                    { return lanes ([&] (int i) noexcept { return floatOf (static_cast<std::uint32_t> (static_cast<int> (n.v[i]) + 127) << 23); }); }
inline Vec4 roundNearest (Vec4 a) noexcept                  { return lanes ([&] (int i) noexcept { return std::nearbyint (a.v[i]); }); }

inline void splitPowerOfTwo (Vec4 x, Vec4& n, Vec4& scale) noexcept
{
    n = roundNearest (x);
    scale = powerOfTwo (n);
}

inline Vec4 andBits (Vec4 a, Vec4 b) noexcept               { return lanes ([&] (int i) noexcept { return floatOf (bitsOf (a.v[i]) & bitsOf (b.v[i])); }); }
inline Vec4 andNotBits (Vec4 mask, Vec4 b) noexcept         { return lanes ([&] (int i) noexcept { return floatOf (~bitsOf (mask.v[i]) & bitsOf (b.v[i])); }); }
inline Vec4 greaterOrEqual (Vec4 a, Vec4 b) noexcept        { return lanes ([&] (int i) noexcept { return maskValue (a.v[i] >= b.v[i]); }); }
inline Vec4 loadPairsDuplicated (const float* p) noexcept   { return { { p[0], p[0], p[1], p[1] } }; }
inline Vec4 lowHalves (Vec4 a, Vec4 b) noexcept             { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
inline Vec4 highHalves (Vec4 a, Vec4 b) noexcept            { return { { a.v[2], a.v[3], b.v[2], b.v[3] } }; }
inline Vec4 loadPair (const float* a, const float* b) noexcept { return { { *a, *b, 0.0f, 0.0f } }; }
inline void storeHighPair (Vec4 x, float* a, float* b) noexcept { *a = x.v[2]; *b = x.v[3]; }
inline Vec4 interleaveLow (Vec4 a, Vec4 b) noexcept         { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
inline Vec4 interleaveHigh (Vec4 a, Vec4 b) noexcept        { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }
inline void storeLowPair (Vec4 x, float* a, float* b) noexcept { *a = x.v[0]; *b = x.v[1]; }
inline void transpose (Vec4& a, Vec4& b, Vec4& c, Vec4& d) noexcept
{
    Vec4* rows[4] = { &a, &b, &c, &d };
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap (rows[i]->v[j], rows[j]->v[i]);
}
inline bool anyLane (Vec4 mask) noexcept                    { return (bitsOf (mask.v[0]) | bitsOf (mask.v[1]) | bitsOf (mask.v[2]) | bitsOf (mask.v[3])) != 0; }
inline bool allLanes (Vec4 mask) noexcept                   { return (bitsOf (mask.v[0]) & bitsOf (mask.v[1]) & bitsOf (mask.v[2]) & bitsOf (mask.v[3])) != 0; }
inline float lastLane (Vec4 a) noexcept                     { return a.v[3]; }
inline Vec4 evenLanes (Vec4 a, Vec4 b) noexcept             { return { { a.v[0], a.v[2], b.v[0], b.v[2] } }; }
inline Vec4 oddLanes (Vec4 a, Vec4 b) noexcept              { return { { a.v[1], a.v[3], b.v[1], b.v[3] } }; }
inline Vec4 broadcastLast (Vec4 a) noexcept                 { return Vec4::broadcast (a.v[3]); }
inline Vec4 delayedByOne (Vec4 a, Vec4 previous) noexcept   { return { { previous.v[3], a.v[0], a.v[1], a.v[2] } }; }
inline Vec4 shiftUpOne (Vec4 a) noexcept                    { return { { 0.0f, a.v[0], a.v[1], a.v[2] } }; }
inline Vec4 shiftUpTwo (Vec4 a) noexcept                    { return { { 0.0f, 0.0f, a.v[0], a.v[1] } }; }

inline void frexp2 (Vec4 a, Vec4& exponent, Vec4& mantissa) noexcept
{
    exponent = lanes ([&] (int i) noexcept { return static_cast<float> (static_cast<int> (bitsOf (a.v[i]) >> 23) - 127); });
    mantissa = lanes ([&] (int i) noexcept { return floatOf ((bitsOf (a.v[i]) & 0x007fffffu) | 0x3f800000u); });
}

inline Vec4 equalTo (Vec4 a, Vec4 b) noexcept               { return lanes ([&] (int i) noexcept { return maskValue (a.v[i] == b.v[i]); }); }
inline Vec4 fromUnsigned (const std::uint32_t* p) noexcept  { return lanes ([&] (int i) noexcept { return static_cast<float> (p[i]); }); }

//==============================================================================
struct Vec2d
{
    double v[2];

    static Vec2d load (const double* p) noexcept            { return { { p[0], p[1] } }; }
    static Vec2d broadcast (double x) noexcept              { return { { x, x } }; }
    void store (double* p) const noexcept                   { p[0] = v[0]; p[1] = v[1]; }
};

template <typename Fn>
inline Vec2d lanes2 (Fn&& fn) noexcept                      { return { { fn (0), fn (1) } }; }

inline double maskValue2 (bool b) noexcept                  { std::uint64_t u = b ? ~std::uint64_t {} : 0u; double d; std::memcpy (&d, &u, 8); return d; }
inline std::uint64_t bitsOf (double d) noexcept             { std::uint64_t u; std::memcpy (&u, &d, 8); return u; }
inline double doubleOf (std::uint64_t u) noexcept           { double d; std::memcpy (&d, &u, 8); return d; }

inline Vec2d operator+ (Vec2d a, Vec2d b) noexcept          { return lanes2 ([&] (int i) noexcept { return a.v[i] + b.v[i]; }); }
inline Vec2d operator- (Vec2d a, Vec2d b) noexcept          { return lanes2 ([&] (int i) noexcept { return a.v[i] - b.v[i]; }); }
inline Vec2d operator* (Vec2d a, Vec2d b) noexcept          { return lanes2 ([&] (int i) noexcept { return a.v[i] * b.v[i]; }); }
inline Vec2d operator/ (Vec2d a, Vec2d b) noexcept          { return lanes2 ([&] (int i) noexcept { return a.v[i] / b.v[i]; }); }
inline Vec2d lessThan (Vec2d a, Vec2d b) noexcept           { return lanes2 ([&] (int i) noexcept { return maskValue2 (a.v[i] < b.v[i]); }); }
inline Vec2d select (Vec2d m, Vec2d a, Vec2d b) noexcept    { return lanes2 ([&] (int i) noexcept { return bitsOf (m.v[i]) != 0 ? a.v[i] : b.v[i]; }); }
inline Vec2d signBits (Vec2d a) noexcept                    { return lanes2 ([&] (int i) noexcept { return doubleOf (bitsOf (a.v[i]) & 0x8000000000000000u); }); }
inline Vec2d absolute (Vec2d a) noexcept                    { return lanes2 ([&] (int i) noexcept { return doubleOf (bitsOf (a.v[i]) & 0x7fffffffffffffffu); }); }
inline Vec2d orBits (Vec2d a, Vec2d b) noexcept             { return lanes2 ([&] (int i) noexcept { return doubleOf (bitsOf (a.v[i]) | bitsOf (b.v[i])); }); }
inline bool anyLane (Vec2d mask) noexcept                   { return (bitsOf (mask.v[0]) | bitsOf (mask.v[1])) != 0; }

inline void toDoubles (Vec4 a, Vec2d& low, Vec2d& high) noexcept
{
    low = { { a.v[0], a.v[1] } };
    high = { { a.v[2], a.v[3] } };
}

inline Vec4 toFloats (Vec2d low, Vec2d high) noexcept
{
    return { { static_cast<float> (low.v[0]), static_cast<float> (low.v[1]), static_cast<float> (high.v[0]), static_cast<float> (high.v[1]) } };
}

inline void storeAsFloats (Vec2d a, float* p) noexcept      { p[0] = static_cast<float> (a.v[0]); p[1] = static_cast<float> (a.v[1]); }

#endif

//==============================================================================
#if ZV_GRELM2_HAS_SSE2 && ZV_GRELM2_HAS_FMA
/** Eight lanes in one AVX register: only where the code is built for x86-64-v3 (the kernels). The
    same operations as Vec4, lane by lane, so that a kernel written over either runs on both. */
struct Vec8
{
    __m256 v;
    static constexpr int lanes = 8;

    static Vec8 load (const float* p) noexcept              { return { _mm256_loadu_ps (p) }; }
    static Vec8 broadcast (float x) noexcept                { return { _mm256_set1_ps (x) }; }
    /** { p[0], p[0], p[1], p[1], p[2], p[2], p[3], p[3] }. */
    static Vec8 pairsDuplicated (const float* p) noexcept
    {
        return { _mm256_permutevar8x32_ps (_mm256_castps128_ps256 (_mm_loadu_ps (p)), _mm256_setr_epi32 (0, 0, 1, 1, 2, 2, 3, 3)) };
    }
    /** low in lanes 0 to 3, high in lanes 4 to 7. */
    static Vec8 halves (float low, float high) noexcept
    {
        return { _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_set1_ps (low)), _mm_set1_ps (high), 1) };
    }
    void store (float* p) const noexcept                    { _mm256_storeu_ps (p, v); }
};

inline Vec8 operator+ (Vec8 a, Vec8 b) noexcept             { return { _mm256_add_ps (a.v, b.v) }; }
inline Vec8 operator- (Vec8 a, Vec8 b) noexcept             { return { _mm256_sub_ps (a.v, b.v) }; }
inline Vec8 operator* (Vec8 a, Vec8 b) noexcept             { return { _mm256_mul_ps (a.v, b.v) }; }
inline Vec8 operator/ (Vec8 a, Vec8 b) noexcept             { return { _mm256_div_ps (a.v, b.v) }; }
inline Vec8 vmin (Vec8 a, Vec8 b) noexcept                  { return { _mm256_min_ps (a.v, b.v) }; }
inline Vec8 vmax (Vec8 a, Vec8 b) noexcept                  { return { _mm256_max_ps (a.v, b.v) }; }
inline Vec8 lessThan (Vec8 a, Vec8 b) noexcept              { return { _mm256_cmp_ps (a.v, b.v, _CMP_LT_OS) }; }
inline Vec8 greaterThan (Vec8 a, Vec8 b) noexcept           { return { _mm256_cmp_ps (a.v, b.v, _CMP_GT_OS) }; }
inline Vec8 greaterOrEqual (Vec8 a, Vec8 b) noexcept        { return { _mm256_cmp_ps (a.v, b.v, _CMP_GE_OS) }; }
inline Vec8 select (Vec8 mask, Vec8 a, Vec8 b) noexcept     { return { _mm256_blendv_ps (b.v, a.v, mask.v) }; }
inline Vec8 signBits (Vec8 a) noexcept                      { return { _mm256_and_ps (a.v, _mm256_set1_ps (-0.0f)) }; }
inline Vec8 absolute (Vec8 a) noexcept                      { return { _mm256_andnot_ps (_mm256_set1_ps (-0.0f), a.v) }; }
inline Vec8 andBits (Vec8 a, Vec8 b) noexcept               { return { _mm256_and_ps (a.v, b.v) }; }
inline Vec8 orBits (Vec8 a, Vec8 b) noexcept                { return { _mm256_or_ps (a.v, b.v) }; }
inline Vec8 xorBits (Vec8 a, Vec8 b) noexcept               { return { _mm256_xor_ps (a.v, b.v) }; }
inline Vec8 signMask (Vec8 a) noexcept                      { return { _mm256_castsi256_ps (_mm256_srai_epi32 (_mm256_castps_si256 (a.v), 31)) }; }

inline void splitPowerOfTwo (Vec8 x, Vec8& n, Vec8& scale) noexcept
{
    const auto i = _mm256_cvtps_epi32 (x.v);
    n = { _mm256_cvtepi32_ps (i) };
    scale = { _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (i, _mm256_set1_epi32 (127)), 23)) };
}

/** Lane 7 of a in every lane. */
inline Vec8 broadcastLast (Vec8 a) noexcept                 { return { _mm256_permutevar8x32_ps (a.v, _mm256_set1_epi32 (7)) }; }

/** { previous[7], a[0], ..., a[6] }: the stream one sample later. */
inline Vec8 delayedByOne (Vec8 a, Vec8 previous) noexcept
{
    const auto rotate = _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6);
    return { _mm256_blend_ps (_mm256_permutevar8x32_ps (a.v, rotate), _mm256_permutevar8x32_ps (previous.v, rotate), 0x01) };
}

/** a moved up by one, two and four lanes, zeros below. */
inline Vec8 shiftUpOne (Vec8 a) noexcept
{
    return { _mm256_blend_ps (_mm256_permutevar8x32_ps (a.v, _mm256_setr_epi32 (7, 0, 1, 2, 3, 4, 5, 6)), _mm256_setzero_ps(), 0x01) };
}

inline Vec8 shiftUpTwo (Vec8 a) noexcept
{
    return { _mm256_blend_ps (_mm256_permutevar8x32_ps (a.v, _mm256_setr_epi32 (6, 7, 0, 1, 2, 3, 4, 5)), _mm256_setzero_ps(), 0x03) };
}

inline Vec8 shiftUpFour (Vec8 a) noexcept                   { return { _mm256_permute2f128_ps (a.v, a.v, 0x08) }; }
#endif

//==============================================================================
/** a b + c and c - a b: one rounding where the target has fused multiply-adds (x86-64-v3), two
    otherwise. Only for arithmetic where that last-bit difference does not matter. */
#if ZV_GRELM2_HAS_SSE2 && ZV_GRELM2_HAS_FMA
inline Vec4 mulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept        { return { _mm_fmadd_ps (a.v, b.v, c.v) }; }
inline Vec4 negMulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept     { return { _mm_fnmadd_ps (a.v, b.v, c.v) }; }
inline Vec8 mulAdd (Vec8 a, Vec8 b, Vec8 c) noexcept        { return { _mm256_fmadd_ps (a.v, b.v, c.v) }; }
#elif ZV_GRELM2_HAS_FMA
inline Vec4 mulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept        { return lanes ([&] (int i) noexcept { return std::fma (a.v[i], b.v[i], c.v[i]); }); }
inline Vec4 negMulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept     { return lanes ([&] (int i) noexcept { return std::fma (-a.v[i], b.v[i], c.v[i]); }); }
#else
inline Vec4 mulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept        { return a * b + c; }
inline Vec4 negMulAdd (Vec4 a, Vec4 b, Vec4 c) noexcept     { return c - a * b; }
#endif

//==============================================================================
/** a / b for normal positive b between 2^-100 and 2^100, within 3 ulp of the true quotient: the
    hardware's reciprocal estimate (12 bits) refined by one Newton step, r (2 - b r), then times a.
    Several times the throughput of a division, which the saturation kernels run per sample. The
    estimate is the CPU's own, so the last bits may differ from one CPU make to another; the
    scalar build divides exactly. */
#if ZV_GRELM2_HAS_SSE2 && ZV_GRELM2_HAS_FMA
inline Vec4 quotient (Vec4 a, Vec4 b) noexcept
{
    const auto r = _mm_rcp_ps (b.v);
    const auto e = _mm_fnmadd_ps (b.v, r, _mm_set1_ps (1.0f));
    return { _mm_mul_ps (a.v, _mm_fmadd_ps (r, e, r)) };
}

inline Vec8 quotient (Vec8 a, Vec8 b) noexcept
{
    const auto r = _mm256_rcp_ps (b.v);
    const auto e = _mm256_fnmadd_ps (b.v, r, _mm256_set1_ps (1.0f));
    return { _mm256_mul_ps (a.v, _mm256_fmadd_ps (r, e, r)) };
}
#elif ZV_GRELM2_HAS_SSE2
inline Vec4 quotient (Vec4 a, Vec4 b) noexcept
{
    const auto r = _mm_rcp_ps (b.v);
    const auto e = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_mul_ps (b.v, r));
    return { _mm_mul_ps (a.v, _mm_add_ps (r, _mm_mul_ps (r, e))) };
}
#else
inline Vec4 quotient (Vec4 a, Vec4 b) noexcept              { return a / b; }
#endif

//==============================================================================
/** Nearest whole numbers, ties to even (the default rounding mode): 2^52 with the sign of x added and
    taken away again. Beyond 2^52 every double is whole and passes unchanged (NaN too). */
inline Vec2d roundHalfEven (Vec2d x) noexcept
{
    const auto magic = Vec2d::broadcast (4503599627370496.0);
    const auto signedMagic = orBits (magic, signBits (x));
    const auto rounded = (x + signedMagic) - signedMagic;
    return select (lessThan (absolute (x), magic), rounded, x);
}

//==============================================================================
/** 2^f for |f| <= 1/2: 1 + f q(f), q a near-minimax quintic. Relative error below 1e-7 in single
    precision, and exactly 1 at f = 0, so whole powers of two come out exact. */
template <typename V>
inline V exp2Fraction (V f) noexcept
{
    // Evaluated in pairs (Estrin) rather than by Horner's rule: a third of the dependent steps.
    const auto f2 = f * f;
    const auto a = V::broadcast (2.4022651e-1f) * f + V::broadcast (6.9314718e-1f);
    const auto b = V::broadcast (9.6180830e-3f) * f + V::broadcast (5.5503570e-2f);
    const auto c = V::broadcast (1.5453163e-4f) * f + V::broadcast (1.3390863e-3f);
    const auto q = a + f2 * (b + f2 * c);
    return q * f + V::broadcast (1.0f);
}

/** 2^x. Inputs below -126 give 2^-126, above 127 give 2^127 (the callers stay far inside). */
inline Vec4 exp2 (Vec4 x) noexcept
{
    x = vmin (vmax (x, Vec4::broadcast (-126.0f)), Vec4::broadcast (127.0f));
    Vec4 n, scale;
    splitPowerOfTwo (x, n, scale);
    return exp2Fraction (x - n) * scale;
}

/** 2^x for x <= 0 (below -126 gives 2^-126): the decaying exponentials of the saturation curves. */
template <typename V>
inline V exp2NonPositive (V x) noexcept
{
    x = vmax (x, V::broadcast (-126.0f));
    V n, scale;
    splitPowerOfTwo (x, n, scale);
    return exp2Fraction (x - n) * scale;
}

/** log2 of positive normal x (callers select their own result for 0). */
inline Vec4 log2 (Vec4 x) noexcept
{
    Vec4 e, m;
    frexp2 (x, e, m);

    // Centre the mantissa on 1: [sqrt(1/2), sqrt(2)).
    const auto high = greaterThan (m, Vec4::broadcast (1.41421356f));
    m = select (high, m * Vec4::broadcast (0.5f), m);
    e = select (high, e + Vec4::broadcast (1.0f), e);

    // ln m = 2 atanh t with t = (m - 1) / (m + 1), |t| <= 0.172: five odd terms reach 1e-9.
    const auto t = (m - Vec4::broadcast (1.0f)) / (m + Vec4::broadcast (1.0f));
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto low = t2 * Vec4::broadcast (1.0f / 3.0f) + Vec4::broadcast (1.0f);
    const auto upper = t2 * Vec4::broadcast (1.0f / 7.0f) + Vec4::broadcast (1.0f / 5.0f);
    const auto s = low + t4 * (upper + t4 * Vec4::broadcast (1.0f / 9.0f));
    const auto lnM = Vec4::broadcast (2.0f) * t * s;
    return e + lnM * Vec4::broadcast (1.44269504088896f);
}

/** x^y for x >= 0 (0 gives 0), y a positive constant. */
inline Vec4 powPositive (Vec4 x, float y) noexcept
{
    const auto tiny = lessThan (x, Vec4::broadcast (1.17549435e-38f));
    const auto safeX = select (tiny, Vec4::broadcast (1.0f), x);
    return select (tiny, Vec4::broadcast (0.0f), exp2 (log2 (safeX) * Vec4::broadcast (y)));
}

inline Vec4 exp (Vec4 x) noexcept { return exp2 (x * Vec4::broadcast (1.44269504088896f)); }

/** Scalar forms through the same arithmetic, for the rare per-sample paths. */
inline float exp2 (float x) noexcept
{
    float out[4];
    exp2 (Vec4::broadcast (x)).store (out);
    return out[0];
}

inline float exp (float x) noexcept
{
    float out[4];
    exp (Vec4::broadcast (x)).store (out);
    return out[0];
}

inline float powPositive (float x, float y) noexcept
{
    float out[4];
    powPositive (Vec4::broadcast (x), y).store (out);
    return out[0];
}

//==============================================================================
/** Replaces NaN and infinities with 0 in place; true when any were found. */
inline bool zeroNonFinite (float* data, int numSamples) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        const auto bad = (bits & 0x7f800000u) == 0x7f800000u;
        found |= bad ? 1u : 0u;
        data[i] = bad ? 0.0f : data[i];
    }

    return found != 0;
}

/** Makes outside input safe to keep in a recursion: NaN and infinities become 0, everything else
    is held within +-limit. */
inline void sanitizeInput (float* data, int numSamples, float limit) noexcept
{
    const auto upper = Vec4::broadcast (limit);
    const auto lower = Vec4::broadcast (-limit);
    const auto infinity = Vec4::broadcast (std::numeric_limits<float>::infinity());
    const auto zero = Vec4::broadcast (0.0f);
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto x = Vec4::load (data + i);
        const auto finite = lessThan (absolute (x), infinity);   // false for NaN too
        select (finite, vmin (vmax (x, lower), upper), zero).store (data + i);
    }

    for (; i < numSamples; ++i)
    {
        const float x = data[i];
        data[i] = std::abs (x) < std::numeric_limits<float>::infinity() ? (x < -limit ? -limit : (x > limit ? limit : x)) : 0.0f;
    }
}

} // inline namespace
} // namespace zv::Grelm2::vmath
