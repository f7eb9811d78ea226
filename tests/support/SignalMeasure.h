/*
 * Measures test signals: makeSine builds a sine, rms and toDecibels turn a buffer into a level,
 * measureSineGain passes a sine through a per-sample process and compares output and input RMS
 * after settling, and largestStep finds the biggest jump between neighbouring samples.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <vector>

namespace zv::test
{
inline std::vector<float> makeSine (double frequency, double sampleRate, int numSamples, float amplitude)
{
    std::vector<float> out ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);

    return out;
}

inline double rms (const float* data, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) data[i] * (double) data[i];

    // No samples give 0 instead of dividing by zero.
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

inline double toDecibels (double gain)
{
    // A gain of 0 gives negative infinity; 0.5 gives about -6.02 dB.
    return 20.0 * std::log10 (gain);
}

/** Steady-state gain of a mono per-sample process for a sine: the RMS ratio over whole periods
    after the first settleSeconds. */
inline double measureSineGain (const std::function<float (float)>& process, double frequency, double sampleRate,
                               float amplitude = 0.01f, double settleSeconds = 0.5, double measureSeconds = 0.5)
{
    const auto settle = (int) (settleSeconds * sampleRate);
    // At least one period: 1000 Hz over 0.5 s gives 500 periods, which at 48000 Hz is 24000
    // samples.
    const auto periods = juce::jmax (1.0, std::floor (measureSeconds * frequency));
    const auto measure = (int) std::round (periods * sampleRate / frequency);
    const auto input = makeSine (frequency, sampleRate, settle + measure, amplitude);
    std::vector<float> output (input.size());

    for (size_t i = 0; i < input.size(); ++i)
        output[i] = process (input[i]);

    // Both levels cover the same window after settling, so the amplitude cancels out.
    return rms (output.data() + settle, measure) / rms (input.data() + settle, measure);
}

/** Largest absolute difference between neighbouring samples. */
inline float largestStep (const float* data, int numSamples)
{
    float step = 0.0f;

    for (int i = 1; i < numSamples; ++i)
        step = std::max (step, std::abs (data[i] - data[i - 1]));

    return step;
}
} // namespace zv::test
