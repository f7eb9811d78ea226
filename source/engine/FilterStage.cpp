#include "engine/FilterStage.h"

#include "core/MathUtils.h"

#include <cmath>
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
void FilterStage::processFilterPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples)
{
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

    if constexpr (std::is_same_v<Model, GrelmProLowPassFilter> || std::is_same_v<Model, GrelmProHiPassFilter>)
    {
        if (! constantControls)
        {
            // Moving cutoff: a tangent for every new value. The tangents depend on no filter
            // state, so a chunk of them is computed first, off the ladder's recursion.
            constexpr int chunk = 32;
            float tangents[2][chunk];
            float limited[2][chunk];
            bool changed[2][chunk];

            for (int start = 0; start < numSamples; start += chunk)
            {
                const int count = juce::jmin (chunk, numSamples - start);

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto& model = models[(size_t) ch];
                    float previous = model.getRequestedCutoff();

                    for (int i = 0; i < count; ++i)
                    {
                        const float hz = limit (cutoffs[ch][start + i]);
                        limited[ch][i] = hz;
                        changed[ch][i] = ! pluginCore::approximatelyEqual (hz, previous);

                        if (changed[ch][i])
                        {
                            tangents[ch][i] = model.tangentFor (hz);
                            previous = hz;
                        }
                    }
                }

                for (int i = 0; i < count; ++i)
                {
                    for (int ch = 0; ch < numChannels; ++ch)
                    {
                        auto& model = models[(size_t) ch];

                        if (changed[ch][i])
                            model.setCutoffWithTangent (limited[ch][i], tangents[ch][i]);

                        model.setResonance (resonances[ch][start + i]);

                        float& sample = data[ch][start + i];
                        const float x = sample;

                        if (fading[ch])
                        {
                            const float g = model.level.getNextValue();
                            sample = g * model.processSample (x) + (1.0f - g) * x;
                        }
                        else
                        {
                            sample = model.processSample (x);
                        }
                    }
                }
            }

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
