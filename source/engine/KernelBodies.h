// The kernels' code, included once by each kernel build inside an unnamed namespace of its own:
// KernelsBaseline.cpp and KernelsV3.cpp. No #pragma once and no includes here: each build has
// included Kernels.h, VectorMath.h and <cmath> first.
//
// Nothing here may lean on code outside these files that the compiler could emit out of line
// (std algorithms, JUCE, engine classes): built for AVX2, such a copy could be the one the linker
// keeps for the baseline too. A test checks the x86-64-v3 object file for that.

#ifndef ZV_GRELM2_KERNEL_BUILD
 #error "Only KernelsBaseline.cpp and KernelsV3.cpp include this file."
#endif

using vmath::Vec4;

//==============================================================================
// Half-band polyphase IIR oversampling. Both channels and both allpass paths of a stage run in
// the four lanes of one vector, and all stages of one host sample in one pass: stage 3 of a sample
// overlaps stage 1 of the next, where stage by stage each would wait for its own recursion.

/** One allpass cascade step, in JUCE's order of operations: y = a x + v, v' = x - a y. Without
    fused multiply-adds, so that every build gives JUCE's samples to the last bit: the chain through
    the stages and filters after it can raise a last-bit difference far above the noise floor. */
template <int N>
inline Vec4 cascade (Vec4 x, const Vec4 (&a)[N], Vec4 (&v)[N]) noexcept
{
    for (int k = 0; k < N; ++k)
    {
        const auto y = a[k] * x + v[k];
        v[k] = x - a[k] * y;
        x = y;
    }

    return x;
}

/** The same with the section count known only at run time (a design with other counts). */
inline Vec4 cascade (Vec4 x, const HalfBandStage& stage, Vec4* v) noexcept
{
    for (int k = 0; k < stage.numSections; ++k)
    {
        const auto a = Vec4::load (stage.coefficients[k]);
        const auto y = a * x + v[k];
        v[k] = x - a * y;
        x = y;
    }

    return x;
}

template <int N>
struct Sections
{
    Vec4 a[N], v[N];

    explicit Sections (const HalfBandStage& s) noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            a[k] = Vec4::load (s.coefficients[k]);
            v[k] = Vec4::load (s.state[k]);
        }
    }

    Vec4 step (Vec4 x) noexcept { return cascade<N> (x, a, v); }

    void store (HalfBandStage& s) const noexcept
    {
        for (int k = 0; k < N; ++k)
            v[k].store (s.state[k]);
    }
};

/** As JUCE leaves its allpass states after every block: anything within 1e-8 of 0 becomes 0. */
inline void snapToZero (HalfBandStage& s) noexcept
{
    for (int k = 0; k < s.numSections; ++k)
    {
        const auto v = Vec4::load (s.state[k]);
        vmath::andBits (v, vmath::greaterThan (vmath::absolute (v), Vec4::broadcast (1.0e-8f))).store (s.state[k]);
    }
}

inline Vec4 duplicateLow (Vec4 x) noexcept  { return vmath::lowHalves (x, x); }
inline Vec4 duplicateHigh (Vec4 x) noexcept { return vmath::highHalves (x, x); }

/** { left, right, left, right } of host sample i. */
inline Vec4 hostPair (const float* left, const float* right, int i) noexcept
{
    return duplicateLow (vmath::loadPair (left + i, right + i));
}

// Up. A stage turns { l, r, l, r } into { l0, r0, l1, r1 }: its two output samples.
template <int S0>
void upOneStage (OversamplerState& st, const float* left, const float* right, float* upLeft, float* upRight, int n) noexcept
{
    Sections<S0> s0 (st.up[0]);
    int i = 0;

    for (; i + 2 <= n; i += 2)
    {
        const auto a = s0.step (hostPair (left, right, i));
        const auto b = s0.step (hostPair (left, right, i + 1));
        vmath::evenLanes (a, b).store (upLeft + 2 * i);
        vmath::oddLanes (a, b).store (upRight + 2 * i);
    }

    for (; i < n; ++i)
    {
        const auto a = s0.step (hostPair (left, right, i));
        vmath::storeLowPair (a, upLeft + 2 * i, upRight + 2 * i);
        vmath::storeHighPair (a, upLeft + 2 * i + 1, upRight + 2 * i + 1);
    }

    s0.store (st.up[0]);
}

template <int S0, int S1>
void upTwoStages (OversamplerState& st, const float* left, const float* right, float* upLeft, float* upRight, int n) noexcept
{
    Sections<S0> s0 (st.up[0]);
    Sections<S1> s1 (st.up[1]);

    for (int i = 0; i < n; ++i)
    {
        const auto a = s0.step (hostPair (left, right, i));
        const auto b = s1.step (duplicateLow (a));
        const auto c = s1.step (duplicateHigh (a));
        vmath::evenLanes (b, c).store (upLeft + 4 * i);
        vmath::oddLanes (b, c).store (upRight + 4 * i);
    }

    s0.store (st.up[0]);
    s1.store (st.up[1]);
}

template <int S0, int S1, int S2>
void upThreeStages (OversamplerState& st, const float* left, const float* right, float* upLeft, float* upRight, int n) noexcept
{
    Sections<S0> s0 (st.up[0]);
    Sections<S1> s1 (st.up[1]);
    Sections<S2> s2 (st.up[2]);

    for (int i = 0; i < n; ++i)
    {
        const auto a = s0.step (hostPair (left, right, i));
        const auto b = s1.step (duplicateLow (a));
        const auto c = s1.step (duplicateHigh (a));
        const auto d0 = s2.step (duplicateLow (b));
        const auto d1 = s2.step (duplicateHigh (b));
        const auto d2 = s2.step (duplicateLow (c));
        const auto d3 = s2.step (duplicateHigh (c));
        vmath::evenLanes (d0, d1).store (upLeft + 8 * i);
        vmath::oddLanes (d0, d1).store (upRight + 8 * i);
        vmath::evenLanes (d2, d3).store (upLeft + 8 * i + 4);
        vmath::oddLanes (d2, d3).store (upRight + 8 * i + 4);
    }

    s0.store (st.up[0]);
    s1.store (st.up[1]);
    s2.store (st.up[2]);
}

/** Any design: stage by stage through the output buffers. From the second stage on, a stage's
    input (the stage before's output) is first moved to the far half of its output's room, where
    writing samples 2i and 2i + 1 never overwrites an input still to be read. */
void upAnyDesign (OversamplerState& st, const float* left, const float* right, float* upLeft, float* upRight, int n) noexcept
{
    const float* inLeft = left;
    const float* inRight = right;
    int length = n;

    for (int s = 0; s < st.numStages; ++s)
    {
        auto& stage = st.up[s];
        Vec4 v[HalfBandStage::maxSections];

        for (int k = 0; k < stage.numSections; ++k)
            v[k] = Vec4::load (stage.state[k]);

        if (s > 0)
        {
            for (int i = length - 1; i >= 0; --i)
            {
                upLeft[length + i] = upLeft[i];
                upRight[length + i] = upRight[i];
            }

            inLeft = upLeft + length;
            inRight = upRight + length;
        }

        for (int i = 0; i < length; ++i)
        {
            const auto y = cascade (hostPair (inLeft, inRight, i), stage, v);
            vmath::storeLowPair (y, upLeft + 2 * i, upRight + 2 * i);
            vmath::storeHighPair (y, upLeft + 2 * i + 1, upRight + 2 * i + 1);
        }

        for (int k = 0; k < stage.numSections; ++k)
            v[k].store (stage.state[k]);

        length *= 2;
    }
}

void oversampleUp (OversamplerState& st, const float* left, const float* right, float* upLeft, float* upRight, int n) noexcept
{
    if (n <= 0)
        return;

    const int s0 = st.up[0].numSections;
    const int s1 = st.numStages > 1 ? st.up[1].numSections : 0;
    const int s2 = st.numStages > 2 ? st.up[2].numSections : 0;

    // JUCE's designs (not maximum quality): 3 sections, then 2 and 2.
    if (st.numStages == 1 && s0 == 3)
        upOneStage<3> (st, left, right, upLeft, upRight, n);
    else if (st.numStages == 2 && s0 == 3 && s1 == 2)
        upTwoStages<3, 2> (st, left, right, upLeft, upRight, n);
    else if (st.numStages == 3 && s0 == 3 && s1 == 2 && s2 == 2)
        upThreeStages<3, 2, 2> (st, left, right, upLeft, upRight, n);
    else
        upAnyDesign (st, left, right, upLeft, upRight, n);

    for (int s = 0; s < st.numStages; ++s)
        snapToZero (st.up[s]);
}

//==============================================================================
// Down. A stage takes { l_even, r_even, l_odd, r_odd } and gives (direct + the delayed output of
// the sample before) / 2 in lanes 0 and 1.

template <int N>
struct DownStage
{
    Sections<N> sections;
    Vec4 previous;

    explicit DownStage (const HalfBandStage& s) noexcept : sections (s), previous (Vec4::load (s.delayedOutput)) {}

    Vec4 step (Vec4 x) noexcept
    {
        const auto y = sections.step (x);
        const auto out = (duplicateHigh (previous) + y) * Vec4::broadcast (0.5f);
        previous = y;
        return out;
    }

    void store (HalfBandStage& s) const noexcept
    {
        sections.store (s);
        previous.store (s.delayedOutput);
    }
};

struct Thiran
{
    Vec4 alpha, input, output;
    bool on;

    explicit Thiran (const OversamplerState& st) noexcept
        : alpha (Vec4::broadcast (st.thiranAlpha)),
          input (vmath::loadPair (st.thiranInput, st.thiranInput + 1)),
          output (vmath::loadPair (st.thiranOutput, st.thiranOutput + 1)),
          on (st.fractionalDelayOn)
    {
    }

    // JUCE's DelayLine: value2 + alpha (value1 - v), value1 the newest input, value2 the one before.
    Vec4 step (Vec4 x) noexcept
    {
        if (! on)
            return x;

        output = input + alpha * (x - output);
        input = x;
        return output;
    }

    void store (OversamplerState& st) const noexcept
    {
        vmath::storeLowPair (input, st.thiranInput, st.thiranInput + 1);
        vmath::storeLowPair (output, st.thiranOutput, st.thiranOutput + 1);
    }
};

template <int D0>
void downOneStage (OversamplerState& st, const float* upLeft, const float* upRight, float* left, float* right, int n) noexcept
{
    DownStage<D0> s0 (st.down[0]);
    Thiran thiran (st);
    int i = 0;

    for (; i + 2 <= n; i += 2)
    {
        const auto l = Vec4::load (upLeft + 2 * i);
        const auto r = Vec4::load (upRight + 2 * i);
        vmath::storeLowPair (thiran.step (s0.step (vmath::interleaveLow (l, r))), left + i, right + i);
        vmath::storeLowPair (thiran.step (s0.step (vmath::interleaveHigh (l, r))), left + i + 1, right + i + 1);
    }

    for (; i < n; ++i)
    {
        const auto x = vmath::lowHalves (vmath::loadPair (upLeft + 2 * i, upRight + 2 * i),
                                         vmath::loadPair (upLeft + 2 * i + 1, upRight + 2 * i + 1));
        vmath::storeLowPair (thiran.step (s0.step (x)), left + i, right + i);
    }

    s0.store (st.down[0]);
    thiran.store (st);
}

template <int D0, int D1>
void downTwoStages (OversamplerState& st, const float* upLeft, const float* upRight, float* left, float* right, int n) noexcept
{
    DownStage<D0> s0 (st.down[0]);
    DownStage<D1> s1 (st.down[1]);
    Thiran thiran (st);

    for (int i = 0; i < n; ++i)
    {
        const auto l = Vec4::load (upLeft + 4 * i);
        const auto r = Vec4::load (upRight + 4 * i);
        const auto a = s1.step (vmath::interleaveLow (l, r));
        const auto b = s1.step (vmath::interleaveHigh (l, r));
        vmath::storeLowPair (thiran.step (s0.step (vmath::lowHalves (a, b))), left + i, right + i);
    }

    s0.store (st.down[0]);
    s1.store (st.down[1]);
    thiran.store (st);
}

template <int D0, int D1, int D2>
void downThreeStages (OversamplerState& st, const float* upLeft, const float* upRight, float* left, float* right, int n) noexcept
{
    DownStage<D0> s0 (st.down[0]);
    DownStage<D1> s1 (st.down[1]);
    DownStage<D2> s2 (st.down[2]);
    Thiran thiran (st);

    for (int i = 0; i < n; ++i)
    {
        const auto l0 = Vec4::load (upLeft + 8 * i);
        const auto r0 = Vec4::load (upRight + 8 * i);
        const auto l1 = Vec4::load (upLeft + 8 * i + 4);
        const auto r1 = Vec4::load (upRight + 8 * i + 4);
        const auto a0 = s2.step (vmath::interleaveLow (l0, r0));
        const auto a1 = s2.step (vmath::interleaveHigh (l0, r0));
        const auto a2 = s2.step (vmath::interleaveLow (l1, r1));
        const auto a3 = s2.step (vmath::interleaveHigh (l1, r1));
        const auto b0 = s1.step (vmath::lowHalves (a0, a1));
        const auto b1 = s1.step (vmath::lowHalves (a2, a3));
        vmath::storeLowPair (thiran.step (s0.step (vmath::lowHalves (b0, b1))), left + i, right + i);
    }

    s0.store (st.down[0]);
    s1.store (st.down[1]);
    s2.store (st.down[2]);
    thiran.store (st);
}

/** Any design: stage by stage from the last, in place in the oversampled buffers. */
void downAnyDesign (OversamplerState& st, float* upLeft, float* upRight, float* left, float* right, int n) noexcept
{
    Thiran thiran (st);
    int length = n << st.numStages;   // samples going into the current stage

    for (int s = st.numStages - 1; s >= 0; --s)
    {
        auto& stage = st.down[s];
        Vec4 v[HalfBandStage::maxSections];

        for (int k = 0; k < stage.numSections; ++k)
            v[k] = Vec4::load (stage.state[k]);

        auto previous = Vec4::load (stage.delayedOutput);
        float* outLeft = s == 0 ? left : upLeft;
        float* outRight = s == 0 ? right : upRight;

        for (int i = 0; i < length / 2; ++i)
        {
            const auto x = vmath::lowHalves (vmath::loadPair (upLeft + 2 * i, upRight + 2 * i),
                                             vmath::loadPair (upLeft + 2 * i + 1, upRight + 2 * i + 1));
            const auto y = cascade (x, stage, v);
            auto out = (duplicateHigh (previous) + y) * Vec4::broadcast (0.5f);
            previous = y;

            if (s == 0)
                out = thiran.step (out);

            vmath::storeLowPair (out, outLeft + i, outRight + i);
        }

        for (int k = 0; k < stage.numSections; ++k)
            v[k].store (stage.state[k]);

        previous.store (stage.delayedOutput);
        length /= 2;
    }

    thiran.store (st);
}

void oversampleDown (OversamplerState& st, float* upLeft, float* upRight, float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;

    const int d0 = st.down[0].numSections;
    const int d1 = st.numStages > 1 ? st.down[1].numSections : 0;
    const int d2 = st.numStages > 2 ? st.down[2].numSections : 0;

    // JUCE's designs (not maximum quality): 2 sections, then 2 and 1.
    if (st.numStages == 1 && d0 == 2)
        downOneStage<2> (st, upLeft, upRight, left, right, n);
    else if (st.numStages == 2 && d0 == 2 && d1 == 2)
        downTwoStages<2, 2> (st, upLeft, upRight, left, right, n);
    else if (st.numStages == 3 && d0 == 2 && d1 == 2 && d2 == 1)
        downThreeStages<2, 2, 1> (st, upLeft, upRight, left, right, n);
    else
        downAnyDesign (st, upLeft, upRight, left, right, n);

    for (int s = 0; s < st.numStages; ++s)
        snapToZero (st.down[s]);
}

//==============================================================================
// The drive's modulated path, per oversampled sample (DriveChannel.cpp computes the per-host-sample
// values). Each gain follows c += (t - c) / L per sample (L the gain ramp's length, 256), snapping
// within 1e-5, in closed form: t + d r^k at the k-th sample of a host sample. Written over a
// vector type V: four lanes in the baseline build, eight where it has AVX2.

namespace drive
{
constexpr float followRatio = 1.0f - 1.0f / static_cast<float> (DriveHostArrays::gainRampLength);   // exact
// A step k moves by d r^k unless the distance before it, d r^(k-1), was already within the snap.
constexpr float snapAfterStep = 1.0e-5f * followRatio;
constexpr float settledOutputScale = DriveHostArrays::settledOutputScale;

struct FollowPowers
{
    float r[9] {};   // r^0 .. r^8

    constexpr FollowPowers()
    {
        r[0] = 1.0f;
        for (int k = 1; k < 9; ++k)
            r[k] = r[k - 1] * followRatio;
    }
};

constexpr FollowPowers followPowers;
alignas (16) constexpr float pairPowers[4] = { followRatio, followRatio * followRatio, followRatio, followRatio * followRatio };
alignas (32) constexpr float pairPowers8[8] = { followRatio, followRatio * followRatio, followRatio, followRatio * followRatio,
                                                followRatio, followRatio * followRatio, followRatio, followRatio * followRatio };
alignas (32) constexpr float quadPowers[8] = { followPowers.r[1], followPowers.r[2], followPowers.r[3], followPowers.r[4],
                                               followPowers.r[1], followPowers.r[2], followPowers.r[3], followPowers.r[4] };

/** t + d r^k, lane by lane, with the step dropped once it is within the snap distance. */
template <typename V>
inline V followLanes (V target, V distance, V rk) noexcept
{
    const auto dk = distance * rk;
    return target + vmath::andBits (dk, vmath::greaterOrEqual (vmath::absolute (dk), V::broadcast (snapAfterStep)));
}

/** The per-host values of the samples in vector i (whose first sample belongs to host sample j). */
template <int F, typename V>
inline V expand (const float* a, int j) noexcept
{
    if constexpr (V::lanes == 4)
    {
        if constexpr (F == 1)
            return V::load (a + j);
        else if constexpr (F == 2)
            return vmath::loadPairsDuplicated (a + j);
        else
            return V::broadcast (a[j]);
    }
    else
    {
        if constexpr (F == 1)
            return V::load (a + j);
        else if constexpr (F == 2)
            return V::pairsDuplicated (a + j);
        else if constexpr (F == 4)
            return V::halves (a[j], a[j + 1]);
        else
            return V::broadcast (a[j]);
    }
}

/** The follow steps of the lanes: r^k for the position k (1..F) of each sample in its host sample. */
template <int F, typename V>
inline V lanePowers (int i) noexcept
{
    if constexpr (F == 1)
        return V::broadcast (followPowers.r[1]);
    else if constexpr (F == 2)
        return V::load (V::lanes == 8 ? pairPowers8 : pairPowers);
    else if constexpr (V::lanes == 8 && F == 4)
        return V::load (quadPowers);
    else
        return V::load (followPowers.r + 1 + (i % F));
}

/** Runs fn (vector index i, host index j) over the padded chunk; where a vector holds no more than
    one host sample, its per-host values are expanded once for the F / lanes vectors in a row. */
template <int F, typename V, typename Fn>
inline void forEachVector (int numHost, Fn&& fn) noexcept
{
    if constexpr (F >= V::lanes)
    {
        for (int j = 0; j < numHost; ++j)
            for (int k = 0; k < F; k += V::lanes)
                fn (j * F + k, j);
    }
    else
    {
        const int paddedOver = (numHost * F + V::lanes - 1) & ~(V::lanes - 1);

        for (int i = 0; i < paddedOver; i += V::lanes)
            fn (i, i / F);
    }
}

/** DC blocker y = x - x1 + R y1 on a vector of samples at once, as a prefix sum. */
template <typename V>
struct DcScan
{
    V previousIn, previousOut;   // the last lane holds x1 and y1
    V r1, r2, r4, powers;        // R, R^2, R^4 and { R, R^2, ... }

    explicit DcScan (const DriveDcState& s) noexcept
        : previousIn (V::broadcast (s.lastInput)), previousOut (V::broadcast (s.lastOutput)),
          r1 (V::broadcast (s.coefficient)), r2 (V::broadcast (s.coefficient * s.coefficient)),
          r4 (V::broadcast ((s.coefficient * s.coefficient) * (s.coefficient * s.coefficient)))
    {
        alignas (32) float p[V::lanes];
        float q = s.coefficient;

        for (int k = 0; k < V::lanes; ++k)
        {
            p[k] = q;
            q *= s.coefficient;
        }

        powers = V::load (p);
    }

    V process (V x) noexcept
    {
        const auto w = x - vmath::delayedByOne (x, previousIn);
        const auto s1 = w + r1 * vmath::shiftUpOne (w);
        auto s = s1 + r2 * vmath::shiftUpTwo (s1);

        if constexpr (V::lanes == 8)
            s = s + r4 * shiftUpFour (s);   // found by argument (Vec8 only)

        const auto y = s + powers * vmath::broadcastLast (previousOut);
        previousIn = x;
        previousOut = y;
        return y;
    }

    /** After a vector of which only the first count lanes were real samples. */
    void keepLane (int count) noexcept
    {
        alignas (32) float in[V::lanes], out[V::lanes];
        previousIn.store (in);
        previousOut.store (out);
        previousIn = V::broadcast (in[count - 1]);
        previousOut = V::broadcast (out[count - 1]);
    }

    void store (DriveDcState& s) const noexcept
    {
        alignas (32) float in[V::lanes], out[V::lanes];
        previousIn.store (in);
        previousOut.store (out);
        s.lastInput = in[V::lanes - 1];
        s.lastOutput = out[V::lanes - 1];
    }
};

template <typename V>
inline V rationalClip (V u) noexcept
{
    const auto q = ((u + V::broadcast (3.0f)) * u + V::broadcast (6.0f)) * u;
    return vmath::quotient (q, q + V::broadcast (12.0f));   // q + 12 >= 12: u >= 0 and capped
}

/** The per-sample drive step over one chunk, in short passes: long dependency chains in one loop
    would leave the core waiting, short ones let it overlap many vectors. Settled: post gain 1 and
    output scale at its target (the usual case). */
template <int F, bool settled, typename V>
void chunk (float* block, int numHost, const DriveHostArrays& h, DriveDcState& dcState, float positiveGain, float negativeGain) noexcept
{
    constexpr int lanes = V::lanes;
    constexpr int maxOver = DriveHostArrays::chunk * F + 8;
    alignas (32) float x[maxOver], boosted[maxOver], clipped[maxOver];

    const auto posGain = V::broadcast (positiveGain);
    const auto negGain = V::broadcast (negativeGain);
    DcScan<V> dc (dcState);

    const int numOver = numHost * F;
    const int paddedOver = (numOver + lanes - 1) & ~(lanes - 1);

    for (int i = 0; i < numOver; ++i)
        x[i] = block[i];

    for (int i = numOver; i < paddedOver; ++i)
        x[i] = 0.0f;

    // Boost.
    forEachVector<F, V> (numHost, [&] (int i, int j) noexcept
    {
        const auto rk = lanePowers<F, V> (i);
        (followLanes (expand<F, V> (h.tPre, j), expand<F, V> (h.dPre, j), rk) * V::load (x + i)).store (boosted + i);
    });

    // The three clips. They keep the sign, so they run on the magnitude with the gain of the
    // input's side; only the first can see an argument large enough to need the cap.
    for (int i = 0; i < paddedOver; i += lanes)
    {
        const auto b = V::load (boosted + i);
        const auto gain = vmath::select (vmath::signMask (b), negGain, posGain);
        const auto m = rationalClip (vmath::vmin (vmath::absolute (b) * gain, V::broadcast (1.0e6f)));
        rationalClip (m * gain).store (clipped + i);
    }

    for (int i = 0; i < paddedOver; i += lanes)
    {
        const auto gain = vmath::select (vmath::signMask (V::load (boosted + i)), negGain, posGain);
        rationalClip (V::load (clipped + i) * gain).store (clipped + i);
    }

    // Character curve (on the same side: the pre-gain is positive, so u keeps the sign) and wet gain.
    forEachVector<F, V> (numHost, [&] (int i, int j) noexcept
    {
        const auto rk = lanePowers<F, V> (i);
        const auto b = V::load (boosted + i);
        const auto negative = vmath::signMask (b);
        auto m = V::load (clipped + i);

        const auto charPre = followLanes (expand<F, V> (h.tChar, j), expand<F, V> (h.dChar, j), rk);
        const auto scale = settled ? V::broadcast (settledOutputScale) : followLanes (expand<F, V> (h.tScale, j), expand<F, V> (h.dScale, j), rk);
        const auto k = vmath::select (negative, expand<F, V> (h.kNeg, j), expand<F, V> (h.kPos, j));
        V normaliser;

        if constexpr (F == 1)
        {
            // One sample per curve: build only the side this sample takes (same arithmetic).
            const auto one = V::broadcast (1.0f);
            normaliser = vmath::quotient (one, vmath::vmax (one - vmath::exp2NonPositive (k), V::broadcast (1.0e-6f)));
        }
        else
        {
            normaliser = vmath::select (negative, expand<F, V> (h.nNeg, j), expand<F, V> (h.nPos, j));
        }

        const auto shaped = (V::broadcast (1.0f) - vmath::exp2NonPositive (k * (charPre * m))) * normaliser;
        m = m + (shaped * scale - m) * expand<F, V> (h.blend, j);

        auto v = vmath::orBits (m, vmath::signBits (b));

        if constexpr (! settled)
            v = v * followLanes (expand<F, V> (h.tPost, j), expand<F, V> (h.dPost, j), rk);

        (v * followLanes (expand<F, V> (h.tWet, j), expand<F, V> (h.dWet, j), rk)).store (clipped + i);
    });

    // DC blocker and dry mix.
    forEachVector<F, V> (numHost, [&] (int i, int j) noexcept
    {
        const auto rk = lanePowers<F, V> (i);
        const auto dry = followLanes (expand<F, V> (h.tDry, j), expand<F, V> (h.dDry, j), rk);
        (dry * V::load (x + i) + dc.process (V::load (clipped + i))).store (x + i);
    });

    for (int i = 0; i < numOver; ++i)
        block[i] = x[i];

    if (numOver < paddedOver)
        dc.keepLane (lanes - (paddedOver - numOver));

    dc.store (dcState);
}

//==============================================================================
// The drive at rest (drive 0, every gain settled): its output is its input, and only its DC
// blocker moves, through the wet signal w that the block path would make (pre and post gains 1).
// The blocker y = w - x1 + R y1 is w less a low-pass of the inputs before it: y[n] = w[n] - l[n]
// with l[n] = R l[n-1] + (1 - R) w[n-1]. After the n samples w[1..n] of a block (w[0] being the
// last input before it), l[n] = R^n l[0] + (1 - R) S, S the sum of R^(n-k) w[k-1] for k = 1..n.
// S runs a vector at a time, scaled by R^lanes per vector and its lanes weighted by
// R^(lanes-1-lane) at the end; two sums take every other vector, so neither waits on itself.
// (Summed as differences w[k] - w[k-1] instead, the lanes would not cancel until the end, and
// their large sums would lose the small result.)

/** The wet signal at rest, on the same side as the input: the two clips, then the curve. */
template <typename V>
struct RestWet
{
    V positiveGain, negativeGain, preGain, scale, blend, kPositive, kNegative, nPositive, nNegative;

    RestWet (const DriveRestCurve& c, float positive, float negative) noexcept
        : positiveGain (V::broadcast (positive)), negativeGain (V::broadcast (negative)),
          preGain (V::broadcast (c.preGain)), scale (V::broadcast (c.outputScale)), blend (V::broadcast (c.blend)),
          kPositive (V::broadcast (c.kPositive)), kNegative (V::broadcast (c.kNegative)),
          nPositive (V::broadcast (c.normaliserPositive)), nNegative (V::broadcast (c.normaliserNegative))
    {
    }

    template <bool curve>
    V of (V x) const noexcept
    {
        const auto negative = vmath::signMask (x);
        const auto gain = vmath::select (negative, negativeGain, positiveGain);
        auto m = rationalClip (rationalClip (vmath::vmin (vmath::absolute (x) * gain, V::broadcast (1.0e6f))) * gain);

        if constexpr (curve)
        {
            const auto k = vmath::select (negative, kNegative, kPositive);
            const auto normaliser = vmath::select (negative, nNegative, nPositive);
            const auto shaped = (V::broadcast (1.0f) - vmath::exp2NonPositive (k * (preGain * m))) * normaliser;
            m = m + (shaped * scale - m) * blend;
        }

        return vmath::orBits (m, vmath::signBits (x));
    }
};

template <bool curve, typename V>
void restFollow (const float* block, int numSamples, const RestWet<V>& wet, DriveDcState& dcState) noexcept
{
    constexpr int lanes = V::lanes;
    const float r = dcState.coefficient;

    // The powers of R in double, each rounded once.
    alignas (32) float laneWeights[lanes];
    double perVector = 1.0;

    for (int k = lanes - 1; k >= 0; --k)
    {
        laneWeights[k] = static_cast<float> (perVector);
        perVector *= r;
    }

    const double perPair = perVector * perVector;
    const auto scalePerVector = V::broadcast (static_cast<float> (perVector));
    const auto scalePerPair = V::broadcast (static_cast<float> (perPair));

    double decay = 1.0;   // R^(samples summed)
    auto first = V::broadcast (0.0f), second = V::broadcast (0.0f);
    auto previous = V::broadcast (dcState.lastInput);
    int i = 0;

    for (; i + 2 * lanes <= numSamples; i += 2 * lanes)
    {
        const auto w0 = wet.template of<curve> (V::load (block + i));
        const auto w1 = wet.template of<curve> (V::load (block + i + lanes));
        first = vmath::mulAdd (first, scalePerPair, vmath::delayedByOne (w0, previous));
        second = vmath::mulAdd (second, scalePerPair, vmath::delayedByOne (w1, w0));
        previous = w1;
        decay *= perPair;
    }

    auto sum = vmath::mulAdd (first, scalePerVector, second);

    if (i + lanes <= numSamples)
    {
        const auto w = wet.template of<curve> (V::load (block + i));
        sum = vmath::mulAdd (sum, scalePerVector, vmath::delayedByOne (w, previous));
        previous = w;
        decay *= perVector;
        i += lanes;
    }

    alignas (32) float lanesOfSum[lanes], lanesOfInput[lanes];
    sum.store (lanesOfSum);
    previous.store (lanesOfInput);

    double s = 0.0;

    for (int k = 0; k < lanes; ++k)
        s += static_cast<double> (lanesOfSum[k]) * laneWeights[k];

    const double lowPass = decay * (static_cast<double> (dcState.lastInput) - dcState.lastOutput) + (1.0 - r) * s;
    float x1 = lanesOfInput[lanes - 1];
    float y = static_cast<float> (x1 - lowPass);

    // The last samples, fewer than a vector, one by one.
    if (i < numSamples)
    {
        alignas (32) float tail[lanes] {};

        for (int k = i; k < numSamples; ++k)
            tail[k - i] = block[k];

        wet.template of<curve> (V::load (tail)).store (tail);

        for (int k = 0; k < numSamples - i; ++k)
        {
            y = tail[k] - x1 + r * y;
            x1 = tail[k];
        }
    }

    dcState.lastInput = x1;
    dcState.lastOutput = y;
}

template <typename V>
void rest (const float* block, int numSamples, const DriveRestCurve& curve, DriveDcState& dcState, float positiveGain, float negativeGain) noexcept
{
    const RestWet<V> wet (curve, positiveGain, negativeGain);

    if (curve.active)
        restFollow<true> (block, numSamples, wet, dcState);
    else
        restFollow<false> (block, numSamples, wet, dcState);
}

// Eight lanes where the build has them.
#if ZV_GRELM2_HAS_SSE2 && ZV_GRELM2_HAS_FMA
using Wide = vmath::Vec8;
#else
using Wide = Vec4;
#endif
} // namespace drive

//==============================================================================
void quotients (const float* a, const float* b, float* out, int n) noexcept
{
    using V = drive::Wide;
    int i = 0;

    for (; i + V::lanes <= n; i += V::lanes)
        vmath::quotient (V::load (a + i), V::load (b + i)).store (out + i);

    for (; i < n; ++i)
    {
        alignas (32) float x[V::lanes] {}, y[V::lanes] {}, q[V::lanes];
        x[0] = a[i];
        y[0] = b[i];

        for (int k = 1; k < V::lanes; ++k)
            y[k] = 1.0f;

        vmath::quotient (V::load (x), V::load (y)).store (q);
        out[i] = q[0];
    }
}

//==============================================================================
const Table table {
    tableName,
    oversampleUp,
    oversampleDown,
    { { drive::chunk<1, false, drive::Wide>, drive::chunk<1, true, drive::Wide> },
      { drive::chunk<2, false, drive::Wide>, drive::chunk<2, true, drive::Wide> },
      { drive::chunk<4, false, drive::Wide>, drive::chunk<4, true, drive::Wide> },
      { drive::chunk<8, false, drive::Wide>, drive::chunk<8, true, drive::Wide> } },
    drive::rest<drive::Wide>,
    quotients,
};
