#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace zv::test
{
/** Two channels that hold one value each: a still LFO, a DC input. */
inline juce::AudioBuffer<float> constantBuffer (int numSamples, float left, float right)
{
    juce::AudioBuffer<float> b (2, numSamples);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (b.getWritePointer (1), right, numSamples);
    return b;
}

inline juce::AudioBuffer<float> constantBuffer (int numSamples, float value)
{
    return constantBuffer (numSamples, value, value);
}

/** 0.001, 0.002, ... on the first channel, the same negated on the others: every sample tells where it came from. */
inline juce::AudioBuffer<float> ramp (int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, 0.001f * static_cast<float> (i + 1) * (ch == 0 ? 1.0f : -1.0f));
    return b;
}

/** No infinity, NaN or denormal anywhere. */
inline bool allFiniteAndNormal (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const float x = b.getSample (ch, i);
            if (! std::isfinite (x) || (x != 0.0f && std::fpclassify (x) == FP_SUBNORMAL))
                return false;
        }
    return true;
}
} // namespace zv::test
