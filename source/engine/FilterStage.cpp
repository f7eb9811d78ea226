#include "engine/FilterStage.h"

#include "utilities/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// The ladder's per-step helpers must inline into the loops: called, their state goes through memory.
#if defined(_MSC_VER)
 #define ZV_GRELM2_ALWAYS_INLINE __forceinline
#else
 #define ZV_GRELM2_ALWAYS_INLINE inline __attribute__ ((always_inline))
#endif

namespace zv::Grelm2
{
namespace
{
template <typename Model>
bool isPassRunning (const std::array<Model, 2>& models) noexcept
{
    return models[0].level.getTargetValue() > 0.0f || models[0].level.isSmoothing();
}

template <typename Model>
void setLevelTargets (std::array<Model, 2>& models, bool selected) noexcept
{
    for (auto& model : models)
        model.level.setTargetValue (selected ? 1.0f : 0.0f);
}

using vmath::Vec4;

Vec4 pairOf (float left, float right) noexcept
{
    alignas (16) const float lanes[4] = { left, right, left, right };
    return Vec4::load (lanes);
}

float laneOf (Vec4 v, int lane) noexcept
{
    alignas (16) float lanes[4];
    v.store (lanes);
    return lanes[lane];
}

// The ladder coefficients of both channels (lanes 0 and 1; 2 and 3 repeat them), computed exactly
// as the models compute them from a tangent and a resonance.
struct LadderCoefficients
{
    Vec4 G, B, k, inputGain, outputGain, normaliser;
};

template <bool isLowPass>
LadderCoefficients ladderCoefficients (Vec4 tangent, Vec4 resonance) noexcept
{
    const auto one = Vec4::broadcast (1.0f);
    const auto two = Vec4::broadcast (2.0f);
    const auto d = two * tangent;
    const auto scale = one / (d + two);

    LadderCoefficients c;
    c.G = d * scale;
    c.B = (d - two) * scale;
    c.k = Vec4::broadcast (detail::ladderFeedbackScale) * resonance;
    c.inputGain = one / (one + c.k);
    c.outputGain = (one + c.k) * (one + c.k);

    if constexpr (isLowPass)
    {
        const auto G4 = c.G * c.G * c.G * c.G;
        c.normaliser = one / (G4 * c.k + one);
    }
    else
    {
        const auto a = one - c.G;
        const auto a2 = a * a;
        c.normaliser = one / (a2 * a2 * c.k + one);
    }

    return c;
}

// The soft clipper with a shorter dependency chain: the gain of either side by one max (the
// positive gain gives the larger u on the positive side, the negative one on the negative side) and
// the cubic in two halves, u^2 (u + 3) + 6u. The same function; only the rounding differs.
ZV_GRELM2_ALWAYS_INLINE Vec4 clipShort (Vec4 x, const SoftClipper& clipper) noexcept
{
    const auto scaledUp = vmath::vmax (x * Vec4::broadcast (clipper.getPositiveGain()), x * Vec4::broadcast (clipper.getNegativeGain()));
    const auto u = vmath::vmin (scaledUp, Vec4::broadcast (1.0e6f));  // NaN gives the cap, as in the clipper
    const auto cubic = (u * u) * (u + Vec4::broadcast (3.0f));
    const auto linear = Vec4::broadcast (6.0f) * u;
    const auto y = (cubic + linear) / (cubic + (linear + Vec4::broadcast (12.0f)));
    return vmath::xorBits (y, vmath::signBits (x));
}

// One ladder step for both channels. The same equations as the models' processSample, rearranged
// so that the two clipped states reach the next clipper inputs through as few dependent
// operations as possible: everything not depending on s1 and s3 is summed beside that path, and
// the new s2 and s4 are written straight from the old states, so that no chain runs through all
// four stages. The recursion, not the arithmetic, limits the speed of a ladder.
struct LadderState
{
    Vec4 s1, s2, s3, s4;
};

template <bool isLowPass>
ZV_GRELM2_ALWAYS_INLINE Vec4 ladderStep (LadderState& s, const LadderCoefficients& c, Vec4 x, const SoftClipper& clipper) noexcept
{
    const auto G = c.G;
    const auto B = c.B;
    const auto k = c.k;
    const auto N = c.normaliser;
    const auto xin = x * c.inputGain;
    const auto alpha = G - B * G;

    if constexpr (isLowPass)
    {
        // e = ((((s1 + x') G + s2) G + s3) G + s4) F, spelt out.
        const auto GN = G * N;
        const auto G2N = G * GN;
        const auto G3N = G * G2N;
        const auto kGN = k * GN;
        const auto kG3N = k * G3N;
        const auto rest = (G3N * xin + G2N * s.s2) + N * s.s4;
        const auto e = rest + (GN * s.s3 + G3N * s.s1);
        const auto u0 = xin - k * rest;

        // The clipper inputs with everything but s1 and s3 gathered off their path:
        // alpha u - B s1, and alpha G^2 u + alpha (G s1 + s2) - B s3, with u = u0 - k G N s3 - k G^3 N s1.
        const auto zero = Vec4::broadcast (0.0f);
        const auto aGG = alpha * G * G;
        const auto in1 = alpha * u0 + ((zero - (alpha * kG3N + B)) * s.s1 - (alpha * kGN) * s.s3);
        const auto in3 = (aGG * u0 + alpha * s.s2) + ((alpha * G - aGG * kG3N) * s.s1 - (aGG * kGN + B) * s.s3);

        // The new s2 and s4 the same way, so that neither runs through the whole ladder again:
        // s2 = alpha (G u + s1) - B s2 and s4 = G^4 u + G^3 s1 + G^2 s2 + G s3 - B e.
        const auto aG = alpha * G;
        const auto G2 = G * G;
        const auto G4 = G2 * G2;
        const auto G4k = G4 * k;
        const auto s2next = (aG * u0 - B * s.s2) + ((alpha - aG * kG3N) * s.s1 - (aG * kGN) * s.s3);
        const auto s4next = ((G4 * xin + G2 * s.s2) - (G4k + B) * rest)
                          + ((G2 * G - (G4k + B) * G3N) * s.s1 + (G - (G4k + B) * GN) * s.s3);

        const auto s1 = clipShort (in1, clipper);
        const auto s3 = clipShort (in3, clipper);
        s.s2 = s2next;
        s.s4 = s4next;
        s.s1 = s1;
        s.s3 = s3;
        return e * c.outputGain;
    }
    else
    {
        // e = ((((x' a - s1) a - s2) a - s3) a - s4) N with a = 1 - G, spelt out.
        const auto a = Vec4::broadcast (1.0f) - G;
        const auto aN = a * N;
        const auto a2N = a * aN;
        const auto a3N = a * a2N;
        const auto a4N = a * a3N;
        const auto rest = (a4N * xin - a2N * s.s2) - N * s.s4;
        const auto e = rest - (aN * s.s3 + a3N * s.s1);
        const auto u0 = xin - k * rest;
        const auto kaN = k * aN;
        const auto ka3N = k * a3N;

        // As for the low-pass: alpha u - B s1, and alpha a^2 u - alpha (a s1 + s2) - B s3, with
        // u = u0 + k a N s3 + k a^3 N s1.
        const auto aaa = alpha * a * a;
        const auto in1 = alpha * u0 + ((alpha * ka3N - B) * s.s1 + (alpha * kaN) * s.s3);
        const auto in3 = (aaa * u0 - alpha * s.s2) + ((aaa * ka3N - alpha * a) * s.s1 + (aaa * kaN - B) * s.s3);

        // The new s2 and s4 the same way: s2 = alpha (a u - s1) - B s2 and
        // s4 = alpha (a^3 u - a^2 s1 - a s2 - s3) - B s4.
        const auto aa = alpha * a;
        const auto aa3 = aa * a * a;
        const auto s2next = (aa * u0 - B * s.s2) + ((aa * ka3N - alpha) * s.s1 + (aa * kaN) * s.s3);
        const auto s4next = ((aa3 * u0 - aa * s.s2) - B * s.s4)
                          + ((aa3 * ka3N - aa * a) * s.s1 + (aa3 * kaN - alpha) * s.s3);

        const auto s1 = clipShort (in1, clipper);
        const auto s3 = clipShort (in3, clipper);
        s.s2 = s2next;
        s.s4 = s4next;
        s.s1 = s1;
        s.s3 = s3;
        return e * c.outputGain;
    }
}

// What the stereo vector path needs to know of a model: its coefficients as arrays of (left, right)
// pairs, computed from a tangent and a control value exactly as the model computes them (but for
// the tangent, which is the fast one), its recursion on two channels, and how it reads and writes
// the model. The control is the value the model compares to skip a setting: the resonance for the
// ladders, Q for the band-pass.
template <bool isLowPass>
struct LadderPairTraits
{
    using Model = std::conditional_t<isLowPass, LadderLowPass, LadderHighPass>;
    using Coefficients = LadderCoefficients;
    using State = LadderState;
    static constexpr int numCoefficients = 6;

    static float controlFor (float resonance) noexcept { return resonance; }
    static float heldControl (const Model& m) noexcept { return m.getResonance(); }
    static float heldCutoff (const Model& m) noexcept { return m.getRequestedCutoff(); }

    static Coefficients compute (Vec4 tangent, Vec4 control) noexcept { return ladderCoefficients<isLowPass> (tangent, control); }

    static std::array<float, numCoefficients> coefficientsOf (Model& m) noexcept
    {
        return { m.getG(), m.getB(), m.getFeedback(), m.getInputGain(), m.getOutputGain(), m.getNormaliser() };
    }

    static std::array<Vec4, numCoefficients> toArray (const Coefficients& c) noexcept { return { c.G, c.B, c.k, c.inputGain, c.outputGain, c.normaliser }; }
    static Coefficients fromArray (const std::array<Vec4, numCoefficients>& a) noexcept { return { a[0], a[1], a[2], a[3], a[4], a[5] }; }

    static State stateOf (const Model& left, const Model& right) noexcept
    {
        const auto l = left.getState();
        const auto r = right.getState();
        return { pairOf (l.s1, r.s1), pairOf (l.s2, r.s2), pairOf (l.s3, r.s3), pairOf (l.s4, r.s4) };
    }

    static void storeState (Model& m, const State& s, int lane) noexcept
    {
        m.setState ({ laneOf (s.s1, lane), laneOf (s.s2, lane), laneOf (s.s3, lane), laneOf (s.s4, lane) });
    }

    static Vec4 step (State& s, const Coefficients& c, Vec4 x, const SoftClipper& clipper) noexcept
    {
        return ladderStep<isLowPass> (s, c, x, clipper);
    }

    static void finish (Model& m, float cutoffHz, float tangent, float control) noexcept { m.setControls (cutoffHz, tangent, control); }
};

struct BandPassPairTraits
{
    using Model = StateVariableBandPass;
    struct Coefficients { Vec4 g, R2, h; };
    struct State { Vec4 s1, s2; };
    static constexpr int numCoefficients = 3;

    static float controlFor (float resonance) noexcept { return StateVariableBandPass::qFor (resonance); }
    static float heldControl (const Model& m) noexcept { return m.getPendingQ(); }
    static float heldCutoff (const Model& m) noexcept { return m.getPendingCutoff(); }

    static Coefficients compute (Vec4 tangent, Vec4 q) noexcept
    {
        const auto one = Vec4::broadcast (1.0f);
        const auto R2 = one / q;
        return { tangent, R2, one / (one + R2 * tangent + tangent * tangent) };
    }

    static std::array<float, numCoefficients> coefficientsOf (Model& m) noexcept
    {
        const auto c = m.getCoefficients();
        return { c.g, c.R2, c.h };
    }

    static std::array<Vec4, numCoefficients> toArray (const Coefficients& c) noexcept { return { c.g, c.R2, c.h }; }
    static Coefficients fromArray (const std::array<Vec4, numCoefficients>& a) noexcept { return { a[0], a[1], a[2] }; }

    static State stateOf (const Model& left, const Model& right) noexcept
    {
        const auto l = left.getState();
        const auto r = right.getState();
        return { pairOf (l.s1, r.s1), pairOf (l.s2, r.s2) };
    }

    static void storeState (Model& m, const State& s, int lane) noexcept { m.setState ({ laneOf (s.s1, lane), laneOf (s.s2, lane) }); }

    // The model's processSample on two channels: the input clipped, then the TPT recursion.
    static Vec4 step (State& s, const Coefficients& c, Vec4 x, const SoftClipper& clipper) noexcept
    {
        const auto in = clipper.processVector (x);
        const auto yHP = c.h * (in - s.s1 * (c.g + c.R2) - s.s2);
        const auto yBP = yHP * c.g + s.s1;
        s.s1 = yHP * c.g + yBP;
        const auto yLP = yBP * c.g + s.s2;
        s.s2 = yBP * c.g + yLP;
        return yBP;
    }

    static void finish (Model& m, float cutoffHz, float, float q) noexcept { m.setControls (cutoffHz, q); }
};

template <typename Model> struct PairTraitsOf;
template <> struct PairTraitsOf<LadderLowPass>         { using Type = LadderPairTraits<true>; };
template <> struct PairTraitsOf<LadderHighPass>        { using Type = LadderPairTraits<false>; };
template <> struct PairTraitsOf<StateVariableBandPass> { using Type = BandPassPairTraits; };

// The value a model holds after each of count per-sample settings, starting from applied: a
// setting approximately equal to the one held is skipped. Written to out with a stride of 2;
// returns the value held at the end. The two usual cases, a value that does not move and one that
// moves every sample, are recognised without the sequential comparison.
float trackControl (const float* wanted, int count, float applied, float* out) noexcept
{
    bool allSame = true;
    bool anyClose = false;

    // Each value against the one before it. Conservative: NaN and infinities count as close, and
    // take the exact path below.
    const auto compare = [&] (float value, float previous)
    {
        allSame = allSame && value == previous;
        const float difference = std::abs (value - previous);
        const float tolerance = std::numeric_limits<float>::epsilon() * std::max (std::abs (value), std::abs (previous));
        anyClose = anyClose || ! (difference > std::numeric_limits<float>::min() && difference > tolerance);
    };

    if (count > 0)
        compare (wanted[0], applied);

    // The same tests four at a time (equal: neither below nor above, so NaN is never equal).
    int next = 1;
    auto same = vmath::lessOrEqual (Vec4::broadcast (0.0f), Vec4::broadcast (0.0f));
    auto notClose = same;
    const auto smallest = Vec4::broadcast (std::numeric_limits<float>::min());
    const auto epsilon = Vec4::broadcast (std::numeric_limits<float>::epsilon());

    for (; next + 4 <= count; next += 4)
    {
        const auto value = Vec4::load (wanted + next);
        const auto previous = Vec4::load (wanted + next - 1);
        same = vmath::andBits (same, vmath::andBits (vmath::lessOrEqual (value, previous), vmath::greaterOrEqual (value, previous)));
        const auto difference = vmath::absolute (value - previous);
        const auto tolerance = epsilon * vmath::vmax (vmath::absolute (value), vmath::absolute (previous));
        notClose = vmath::andBits (notClose, vmath::andBits (vmath::greaterThan (difference, smallest), vmath::greaterThan (difference, tolerance)));
    }

    allSame = allSame && vmath::allLanes (same);
    anyClose = anyClose || ! vmath::allLanes (notClose);

    for (; next < count; ++next)
        compare (wanted[next], wanted[next - 1]);

    if (allSame)
    {
        for (int i = 0; i < count; ++i)
            out[2 * i] = applied;

        return applied;
    }

    if (! anyClose)
    {
        for (int i = 0; i < count; ++i)
            out[2 * i] = wanted[i];

        return wanted[count - 1];
    }

    float held = applied;

    for (int i = 0; i < count; ++i)
    {
        if (! pluginCore::approximatelyEqual (wanted[i], held))
            held = wanted[i];

        out[2 * i] = held;
    }

    return held;
}

const float* modulationChannel (const juce::AudioBuffer<float>& lfo, int channel) noexcept
{
    return lfo.getReadPointer (juce::jmin (channel, lfo.getNumChannels() - 1));
}
} // namespace

FilterStage::FilterStage() = default;

template <typename Function>
void FilterStage::forEachModel (Function&& function)
{
    for (auto& model : lowPassFilters)   function (model);
    for (auto& model : bandPassFilters)  function (model);
    for (auto& model : highPassFilters)  function (model);
    for (auto& model : combFilters)      function (model);
}

void FilterStage::prepare (double sampleRate, int blockSize)
{
    if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
    {
        currentSampleRate = sampleRate;
        const auto steps = juce::jmax (0, (int) std::floor (0.01 * sampleRate));

        cutoffSmoother.reset (steps);
        cutoffSmoother.setCurrentAndTargetValue (cutoff.load());
        resonanceSmoother.reset (steps);
        resonanceSmoother.setCurrentAndTargetValue (resonance.load());
    }

    // Sized at every prepare (memory only grows), so a larger block size announced with an
    // unchanged rate does not allocate on the audio thread later.
    const auto size = juce::jmax (1, blockSize);
    cutoffBuffer.setSize (2, size, false, false, true);
    resonanceBuffer.setSize (2, size, false, false, true);

    prepareFilters (sampleRate, blockSize);
}

void FilterStage::prepareFilters (double sampleRate, int blockSize)
{
    const auto rate = (float) sampleRate;
    const auto steps = juce::jmax (0, (int) std::floor ((double) rate * (double) 0.01f));

    forEachModel ([&] (auto& model)
    {
        model.level.reset (steps);
        model.prepare (rate, blockSize);
    });
}

void FilterStage::reset()
{
    forEachModel ([] (auto& model) { model.reset(); });
}

bool FilterStage::isProcessing() const noexcept
{
    return isPassRunning (lowPassFilters) || isPassRunning (bandPassFilters)
        || isPassRunning (highPassFilters) || isPassRunning (combFilters);
}

float FilterStage::getModelLevel (int modelType, int channel) const noexcept
{
    const auto ch = (size_t) juce::jlimit (0, 1, channel);

    switch (modelType)
    {
        case lowPass:  return lowPassFilters[ch].level.getCurrentValue();
        case bandPass: return bandPassFilters[ch].level.getCurrentValue();
        case highPass: return highPassFilters[ch].level.getCurrentValue();
        case comb:     return combFilters[ch].level.getCurrentValue();
        default:       return 0.0f;
    }
}

void FilterStage::fillControlBuffer (juce::AudioBuffer<float>& target, juce::SmoothedValue<float>& smoother, int numSamples)
{
    if (smoother.isSmoothing())
    {
        auto* first = target.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            first[i] = smoother.getNextValue();

        target.copyFrom (1, 0, first, numSamples);
    }
    else
    {
        const float value = smoother.getTargetValue();

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (target.getWritePointer (ch), value, numSamples);
    }
}

void FilterStage::process (juce::AudioBuffer<float>& buffer,
                           const juce::AudioBuffer<float>& freqLfo,
                           const juce::AudioBuffer<float>& resLfo,
                           float freqModDepth,
                           float resModDepth)
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || numChannels <= 0 || ! (currentSampleRate > 0.0))
        return;

    juce::ScopedNoDenormals noDenormals;

    if (cutoffBuffer.getNumSamples() != numSamples)
    {
        cutoffBuffer.setSize (2, numSamples, false, false, true);
        resonanceBuffer.setSize (2, numSamples, false, false, true);
    }

    const bool on = active.load();
    const int selected = type.load();

    setLevelTargets (lowPassFilters, on && selected == lowPass);
    setLevelTargets (bandPassFilters, on && selected == bandPass);
    setLevelTargets (highPassFilters, on && selected == highPass);
    setLevelTargets (combFilters, on && selected == comb);

    if (settlePending)
        forEachModel ([] (auto& model) { model.level.setCurrentAndTargetValue (model.level.getTargetValue()); });

    const std::array<bool, 4> running { isPassRunning (lowPassFilters), isPassRunning (bandPassFilters),
                                        isPassRunning (highPassFilters), isPassRunning (combFilters) };
    const auto restart = [] (auto& models) { for (auto& model : models) model.reset(); };

    if (running[lowPass] && ! passRan[lowPass])    restart (lowPassFilters);
    if (running[bandPass] && ! passRan[bandPass])  restart (bandPassFilters);
    if (running[highPass] && ! passRan[highPass])  restart (highPassFilters);
    if (running[comb] && ! passRan[comb])          restart (combFilters);
    passRan = running;

    const bool settling = settlePending;
    settlePending = false;

    if (! isProcessing())
        return;

    // A modulation buffer that is missing or too short is not read.
    const bool freqModulated = freqModDepth != 0.0f && freqLfo.getNumChannels() > 0 && freqLfo.getNumSamples() >= numSamples;
    const bool resModulated = resModDepth != 0.0f && resLfo.getNumChannels() > 0 && resLfo.getNumSamples() >= numSamples;

    // Cutoff: the modulated form is (1 - d lfo) (cutoff - 20) + 20.
    const float cutoffTarget = freqModDepth != 0.0f ? cutoff.load() - minimumCutoff : cutoff.load();

    // Small moves jump, but never while a glide runs: a repeated target must not cut it short.
    if (settling || (! cutoffSmoother.isSmoothing() && std::abs (cutoffTarget - cutoffSmoother.getTargetValue()) <= 1.0f))
        cutoffSmoother.setCurrentAndTargetValue (cutoffTarget);
    else
        cutoffSmoother.setTargetValue (cutoffTarget);

    const bool cutoffConstant = ! cutoffSmoother.isSmoothing() && ! freqModulated;
    fillControlBuffer (cutoffBuffer, cutoffSmoother, numSamples);

    if (freqModDepth != 0.0f)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* values = cutoffBuffer.getWritePointer (ch);

            if (freqModulated)
            {
                const auto* lfo = modulationChannel (freqLfo, ch);

                for (int i = 0; i < numSamples; ++i)
                    values[i] = (1.0f - freqModDepth * lfo[i]) * values[i] + minimumCutoff;
            }
            else
            {
                juce::FloatVectorOperations::add (values, minimumCutoff, numSamples);
            }
        }
    }

    if (settling)
        resonanceSmoother.setCurrentAndTargetValue (resonance.load());
    else
        resonanceSmoother.setTargetValue (resonance.load());

    const bool resonanceConstant = ! resonanceSmoother.isSmoothing() && ! resModulated;
    fillControlBuffer (resonanceBuffer, resonanceSmoother, numSamples);

    if (resModulated)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* values = resonanceBuffer.getWritePointer (ch);
            const auto* lfo = modulationChannel (resLfo, ch);

            for (int i = 0; i < numSamples; ++i)
                values[i] = (1.0f - resModDepth * lfo[i]) * values[i];
        }
    }

    constantControls = cutoffConstant && resonanceConstant;

    if (running[lowPass])   processFilterPair (lowPassFilters, buffer, numSamples);
    if (running[highPass])  processFilterPair (highPassFilters, buffer, numSamples);
    if (running[bandPass])  processFilterPair (bandPassFilters, buffer, numSamples);
    if (running[comb])      processFilterPair (combFilters, buffer, numSamples);

    // A recursion that went non-finite stays so: cleared, the model starts again with the next block.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (std::isfinite (buffer.getSample (ch, numSamples - 1)))
            continue;

        const auto channel = (size_t) ch;
        lowPassFilters[channel].reset();
        bandPassFilters[channel].reset();
        highPassFilters[channel].reset();
        combFilters[channel].reset();
    }
}

template <typename Model>
void FilterStage::processVectorPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples)
{
    using Traits = typename PairTraitsOf<Model>::Type;
    constexpr int numCoefficients = Traits::numCoefficients;
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);

    // Both channels run in lanes 0 and 1 of one vector. The working arrays hold (left, right)
    // pairs per sample, so a vector load at sample i also brings sample i + 1 into lanes 2 and 3,
    // where it is computed and dropped. With one channel, lane 1 repeats channel 0 and its results
    // are dropped too (model 1 is not touched).
    const int second = numChannels > 1 ? 1 : 0;
    float* data[2] = { buffer.getWritePointer (0), buffer.getWritePointer (second) };
    const float* cutoffs[2] = { cutoffBuffer.getReadPointer (0), cutoffBuffer.getReadPointer (second) };
    const float* resonances[2] = { resonanceBuffer.getReadPointer (0), resonanceBuffer.getReadPointer (second) };
    const bool fading[2] = { models[0].level.isSmoothing(), numChannels > 1 && models[1].level.isSmoothing() };
    const bool anyFading = fading[0] || fading[1];
    const bool moving = ! constantControls;

    constexpr int chunk = 64;
    constexpr int pairs = 2 * chunk + 4;  // room for the last load's two extra lanes
    alignas (16) float coefficients[numCoefficients][pairs];
    alignas (16) float angles[pairs], controls[pairs], gains[pairs], in[pairs], out[pairs];

    // The spare lanes of a short last chunk read these: finite values (Q may not be 0).
    for (int i = 0; i < pairs; ++i)
    {
        angles[i] = in[i] = gains[i] = 0.0f;
        controls[i] = 1.0f;
    }

    if (! moving)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            models[(size_t) ch].setCutoff (limitToStage (cutoffs[ch][0]), false);
            models[(size_t) ch].setResonance (resonances[ch][0]);
        }

        const std::array<float, numCoefficients> held[2] = { Traits::coefficientsOf (models[0]), Traits::coefficientsOf (models[(size_t) second]) };

        for (int i = 0; i < pairs; ++i)
            for (int c = 0; c < numCoefficients; ++c)
                coefficients[c][i] = held[i & 1][(size_t) c];
    }

    // The controls each model would hold after each sample: a cutoff or control approximately
    // equal to the last one applied leaves the coefficients alone.
    float appliedCutoff[2] = { Traits::heldCutoff (models[0]), Traits::heldCutoff (models[(size_t) second]) };
    float appliedControl[2] = { Traits::heldControl (models[0]), Traits::heldControl (models[(size_t) second]) };
    const float inverseRate[2] = { models[0].getInverseSampleRate(), models[(size_t) second].getInverseSampleRate() };
    const float maximumCutoff[2] = { models[0].getMaximumCutoff(), models[(size_t) second].getMaximumCutoff() };

    auto state = Traits::stateOf (models[0], models[(size_t) second]);
    const SoftClipper clipper;
    float lastAngle[2] = {};

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int count = juce::jmin (chunk, numSamples - start);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* input = data[ch] + start;

            for (int i = 0; i < count; ++i)
                in[2 * i + ch] = input[i];

            if (anyFading)
                for (int i = 0; i < count; ++i)
                    gains[2 * i + ch] = fading[ch] ? models[(size_t) ch].level.getNextValue() : 1.0f;

            if (moving)
            {
                float wanted[chunk];
                const float* c = cutoffs[ch] + start;
                const float* r = resonances[ch] + start;

                for (int i = 0; i < count; ++i)
                    wanted[i] = limitToStage (c[i]);

                appliedCutoff[ch] = trackControl (wanted, count, appliedCutoff[ch], angles + ch);

                for (int i = 0; i < count; ++i)
                    wanted[i] = Traits::controlFor (r[i]);

                appliedControl[ch] = trackControl (wanted, count, appliedControl[ch], controls + ch);

                const float maximum = maximumCutoff[ch];
                const float inverse = inverseRate[ch];

                for (int i = 0; i < count; ++i)
                    angles[2 * i + ch] = detail::floatPi * detail::limitCutoff (angles[2 * i + ch], maximum) * inverse;

                lastAngle[ch] = angles[2 * (count - 1) + ch];
            }
        }

        // The coefficients in a pass of their own, two samples per vector: they depend on no
        // filter state, and computed beside the recursion their long dependency chains stall it.
        if (moving)
        {
            for (int i = 0; i < 2 * count; i += 4)
            {
                const auto c = Traits::toArray (Traits::compute (detail::tangentVector (Vec4::load (angles + i)), Vec4::load (controls + i)));

                for (int k = 0; k < numCoefficients; ++k)
                    c[(size_t) k].store (coefficients[k] + i);
            }
        }

        for (int i = 0; i < 2 * count; i += 2)
        {
            std::array<Vec4, numCoefficients> loaded;

            for (int k = 0; k < numCoefficients; ++k)
                loaded[(size_t) k] = Vec4::load (coefficients[k] + i);

            const auto x = Vec4::load (in + i);
            auto y = Traits::step (state, Traits::fromArray (loaded), x, clipper);

            if (anyFading)
            {
                const auto g = Vec4::load (gains + i);
                y = g * y + (Vec4::broadcast (1.0f) - g) * x;
            }

            y.store (out + i);  // lanes 2 and 3 are overwritten by the next sample
        }

        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* output = data[ch] + start;

            for (int i = 0; i < count; ++i)
                output[i] = out[2 * i + ch];
        }
    }

    Traits::storeState (models[0], state, 0);

    if (numChannels > 1)
        Traits::storeState (models[1], state, 1);

    if (moving)
    {
        const auto tangents = detail::tangentVector (pairOf (lastAngle[0], lastAngle[1]));

        for (int ch = 0; ch < numChannels; ++ch)
            Traits::finish (models[(size_t) ch], appliedCutoff[ch], laneOf (tangents, ch), appliedControl[ch]);
    }
}

template <typename Model>
void FilterStage::processFilterPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples)
{
    if constexpr (! std::is_same_v<Model, FeedbackComb>)
    {
        processVectorPair (models, buffer, numSamples);
    }
    else
    {
        // The combs: channel by channel, a chunk at a time through the comb's own loop.
        constexpr int chunk = 64;
        const int numChannels = juce::jmin (buffer.getNumChannels(), 2);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& model = models[(size_t) ch];
            float* data = buffer.getWritePointer (ch);
            const float* cutoffs = cutoffBuffer.getReadPointer (ch);
            const float* resonances = resonanceBuffer.getReadPointer (ch);
            const bool fading = model.level.isSmoothing();

            for (int start = 0; start < numSamples; start += chunk)
            {
                const int count = juce::jmin (chunk, numSamples - start);
                float limited[chunk], out[chunk];

                for (int i = 0; i < count; ++i)
                {
                    limited[i] = limitToStage (cutoffs[start + i]);
                    out[i] = data[start + i];
                }

                model.processWithControls (out, limited, resonances + start, count);

                if (fading)
                {
                    for (int i = 0; i < count; ++i)
                    {
                        const float g = model.level.getNextValue();
                        data[start + i] = g * out[i] + (1.0f - g) * data[start + i];
                    }
                }
                else
                {
                    std::copy (out, out + count, data + start);
                }
            }
        }
    }
}
} // namespace zv::Grelm2
