#include "engine/FilterStage.h"

#include "core/MathUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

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

// One ladder step for both channels. The same equations as the models' processSample, rearranged
// so that the two clipped states reach the next clipper inputs through as few dependent
// operations as possible: everything not depending on s1 and s3 is summed beside that path. The
// recursion, not the arithmetic, limits the speed of a ladder, and this halves its length.
struct LadderState
{
    Vec4 s1, s2, s3, s4;
};

template <bool isLowPass>
Vec4 ladderStep (LadderState& s, const LadderCoefficients& c, Vec4 x, const SoftClipper& clipper) noexcept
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
        const auto rest = (G3N * xin + G2N * s.s2) + N * s.s4;
        const auto e = rest + (GN * s.s3 + G3N * s.s1);
        const auto u = (xin - k * rest) - ((k * GN) * s.s3 + (k * G3N) * s.s1);

        const auto gamma = alpha * (G * s.s1 + s.s2) - B * s.s3;
        const auto lp1 = G * u + s.s1;
        const auto lp2 = G * lp1 + s.s2;
        const auto lp3 = G * lp2 + s.s3;

        const auto s1 = clipper.processVector (alpha * u - B * s.s1);
        const auto s3 = clipper.processVector ((alpha * G * G) * u + gamma);
        s.s2 = alpha * lp1 - B * s.s2;
        s.s4 = G * lp3 - B * e;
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
        const auto u = (xin - k * rest) + ((k * aN) * s.s3 + (k * a3N) * s.s1);

        const auto gamma = Vec4::broadcast (0.0f) - (alpha * (a * s.s1 + s.s2) + B * s.s3);
        const auto hp1 = a * u - s.s1;
        const auto hp2 = a * hp1 - s.s2;
        const auto hp3 = a * hp2 - s.s3;

        const auto s1 = clipper.processVector (alpha * u - B * s.s1);
        const auto s3 = clipper.processVector ((alpha * a * a) * u + gamma);
        s.s2 = alpha * hp1 - B * s.s2;
        s.s4 = alpha * hp3 - B * s.s4;
        s.s1 = s1;
        s.s3 = s3;
        return e * c.outputGain;
    }
}

// The value a model holds after each of count per-sample settings, starting from applied: a
// setting approximately equal to the one held is skipped. Written to out with a stride of 2;
// returns the value held at the end. The two usual cases, a value that does not move and one that
// moves every sample, are recognised without the sequential comparison.
float trackControl (const float* wanted, int count, float applied, float* out) noexcept
{
    bool allSame = true;
    bool anyClose = false;
    float previous = applied;

    for (int i = 0; i < count; ++i)
    {
        const float value = wanted[i];
        allSame = allSame && value == previous;
        // Conservative: NaN and infinities count as close, and take the exact path below.
        const float difference = std::abs (value - previous);
        const float tolerance = std::numeric_limits<float>::epsilon() * std::max (std::abs (value), std::abs (previous));
        anyClose = anyClose || ! (difference > std::numeric_limits<float>::min() && difference > tolerance);
        previous = value;
    }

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

    if (! isProcessing())
        return;

    // A modulation buffer that is missing or too short is not read.
    const bool freqModulated = freqModDepth != 0.0f && freqLfo.getNumChannels() > 0 && freqLfo.getNumSamples() >= numSamples;
    const bool resModulated = resModDepth != 0.0f && resLfo.getNumChannels() > 0 && resLfo.getNumSamples() >= numSamples;

    // Cutoff: the modulated form is (1 - d lfo) (cutoff - 20) + 20.
    const float cutoffTarget = freqModDepth != 0.0f ? cutoff.load() - minimumCutoff : cutoff.load();

    // Small moves jump, but never while a glide runs: a repeated target must not cut it short.
    if (! cutoffSmoother.isSmoothing() && std::abs (cutoffTarget - cutoffSmoother.getTargetValue()) <= 1.0f)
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

    if (isPassRunning (lowPassFilters))   processFilterPair (lowPassFilters, buffer, numSamples);
    if (isPassRunning (highPassFilters))  processFilterPair (highPassFilters, buffer, numSamples);
    if (isPassRunning (bandPassFilters))  processFilterPair (bandPassFilters, buffer, numSamples);
    if (isPassRunning (combFilters))      processFilterPair (combFilters, buffer, numSamples);
}

template <typename Model>
void FilterStage::processLadderPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples)
{
    constexpr bool isLowPass = std::is_same_v<Model, GrelmProLowPassFilter>;
    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const float nyquist = (float) (currentSampleRate * 0.5);

    auto limit = [nyquist] (float hz) noexcept
    {
        const float raised = hz > minimumCutoff ? hz : minimumCutoff;  // NaN becomes the minimum too
        return raised < nyquist ? raised : nyquist;
    };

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
    alignas (16) float G[pairs], B[pairs], k[pairs], inputGain[pairs], outputGain[pairs], normaliser[pairs];
    alignas (16) float angles[pairs], amounts[pairs], gains[pairs], in[pairs], out[pairs];

    for (int i = 2 * chunk; i < pairs; ++i)
        angles[i] = amounts[i] = in[i] = gains[i] = 0.0f;

    if (! moving)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            models[(size_t) ch].setCutoff (limit (cutoffs[ch][0]), false);
            models[(size_t) ch].setResonance (resonances[ch][0]);
        }

        for (int i = 0; i < pairs; ++i)
        {
            const auto& m = models[(size_t) (i & 1 ? second : 0)];
            G[i] = m.getG();
            B[i] = m.getB();
            k[i] = m.getFeedback();
            inputGain[i] = m.getInputGain();
            outputGain[i] = m.getOutputGain();
            normaliser[i] = m.getNormaliser();
        }
    }

    // The controls each model would hold after each sample: a cutoff or resonance approximately
    // equal to the last one applied leaves the coefficients alone.
    float appliedCutoff[2] = { models[0].getRequestedCutoff(), models[(size_t) second].getRequestedCutoff() };
    float appliedResonance[2] = { models[0].getResonance(), models[(size_t) second].getResonance() };
    const float inverseRate[2] = { models[0].getInverseSampleRate(), models[(size_t) second].getInverseSampleRate() };
    const float maximumCutoff[2] = { models[0].getMaximumCutoff(), models[(size_t) second].getMaximumCutoff() };

    const auto left = models[0].getState();
    const auto right = models[(size_t) second].getState();
    LadderState state { pairOf (left.s1, right.s1), pairOf (left.s2, right.s2), pairOf (left.s3, right.s3), pairOf (left.s4, right.s4) };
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

                for (int i = 0; i < count; ++i)
                    wanted[i] = limit (c[i]);

                appliedCutoff[ch] = trackControl (wanted, count, appliedCutoff[ch], angles + ch);
                appliedResonance[ch] = trackControl (resonances[ch] + start, count, appliedResonance[ch], amounts + ch);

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
                const auto c = ladderCoefficients<isLowPass> (detail::tangentVector (Vec4::load (angles + i)), Vec4::load (amounts + i));
                c.G.store (G + i);
                c.B.store (B + i);
                c.k.store (k + i);
                c.inputGain.store (inputGain + i);
                c.outputGain.store (outputGain + i);
                c.normaliser.store (normaliser + i);
            }
        }

        for (int i = 0; i < 2 * count; i += 2)
        {
            const LadderCoefficients c { Vec4::load (G + i), Vec4::load (B + i), Vec4::load (k + i),
                                         Vec4::load (inputGain + i), Vec4::load (outputGain + i), Vec4::load (normaliser + i) };
            const auto x = Vec4::load (in + i);
            auto y = ladderStep<isLowPass> (state, c, x, clipper);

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

    models[0].setState ({ laneOf (state.s1, 0), laneOf (state.s2, 0), laneOf (state.s3, 0), laneOf (state.s4, 0) });

    if (numChannels > 1)
        models[1].setState ({ laneOf (state.s1, 1), laneOf (state.s2, 1), laneOf (state.s3, 1), laneOf (state.s4, 1) });

    if (moving)
    {
        const auto tangents = detail::tangentVector (pairOf (lastAngle[0], lastAngle[1]));

        for (int ch = 0; ch < numChannels; ++ch)
            models[(size_t) ch].setControls (appliedCutoff[ch], laneOf (tangents, ch), appliedResonance[ch]);
    }
}

template <typename Model>
void FilterStage::processFilterPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples)
{
    if constexpr (std::is_same_v<Model, GrelmProLowPassFilter> || std::is_same_v<Model, GrelmProHiPassFilter>)
    {
        processLadderPair (models, buffer, numSamples);
        return;
    }

    const int numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const float nyquist = (float) (currentSampleRate * 0.5);

    auto limit = [nyquist] (float hz) noexcept
    {
        const float raised = hz > minimumCutoff ? hz : minimumCutoff;  // NaN becomes the minimum too
        return raised < nyquist ? raised : nyquist;
    };

    float* data[2] = {};
    const float* cutoffs[2] = {};
    const float* resonances[2] = {};
    bool fading[2] = {};
    bool anyFading = false;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        data[ch] = buffer.getWritePointer (ch);
        cutoffs[ch] = cutoffBuffer.getReadPointer (ch);
        resonances[ch] = resonanceBuffer.getReadPointer (ch);
        fading[ch] = models[(size_t) ch].level.isSmoothing();
        anyFading = anyFading || fading[ch];
    }

    // The channels run side by side, sample by sample: each ladder is one long dependency chain per
    // sample, and two independent chains overlap in the processor.
    if (constantControls)
    {
        // Unchanged controls: set once, then only the filter runs.
        for (int ch = 0; ch < numChannels; ++ch)
        {
            models[(size_t) ch].setCutoff (limit (cutoffs[ch][0]), false);
            models[(size_t) ch].setResonance (resonances[ch][0]);
        }

        if (! anyFading)
        {
            for (int i = 0; i < numSamples; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    data[ch][i] = models[(size_t) ch].processSample (data[ch][i]);

            return;
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& model = models[(size_t) ch];

            if (! constantControls)
            {
                model.setCutoff (limit (cutoffs[ch][i]), false);
                model.setResonance (resonances[ch][i]);
            }

            const float x = data[ch][i];

            if (fading[ch])
            {
                const float g = model.level.getNextValue();
                const float y = model.processSample (x);
                data[ch][i] = g * y + (1.0f - g) * x;
            }
            else
            {
                data[ch][i] = model.processSample (x);
            }
        }
    }
}
} // namespace zv::Grelm2
