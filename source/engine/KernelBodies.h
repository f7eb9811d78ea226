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
const Table table {
    tableName,
    oversampleUp,
    oversampleDown,
};
