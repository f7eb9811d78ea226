/*
 * Produces a sample-and-hold random LFO. Each phase wrap draws a new shared value from generatorA.
 * Each crossing of this channel's phase offset draws from generatorB and blends the two by the
 * decorrelation weights. getNextSample and render step the phase the same way, and both map the
 * held value from -1..1 to 0..1.
 */
#include "engine/RandomOscillator.h"

#include "utilities/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
RandomOscillator::RandomOscillator()
{
    sharedValue = generatorA.nextFloat();
}

void RandomOscillator::setFrequency (float hz) noexcept
{
    if (pluginCore::approximatelyEqual (hz, frequency))
        return;

    frequency = hz;
    // NaN, infinity and non-positive rates store a period of 0.
    period = (std::isfinite (hz) && hz > 0.0f) ? 1.0f / hz : 0.0f;
    updatePhaseStep();
}

void RandomOscillator::setSampleRate (float fs) noexcept
{
    // The negated comparison also rejects NaN and keeps the previous rate.
    if (! (fs > 0.0f))
        return;

    sampleRate = fs;
    inverseSampleRate = 1.0f / fs;
    updatePhaseStep();
}

void RandomOscillator::updatePhaseStep() noexcept
{
    const float wanted = frequency * inverseSampleRate;
    // The cap at half a cycle means one step wraps at most once and passes the offset at most
    // once. For example, 30 kHz at 48 kHz would be 0.625 and becomes 0.5.
    phaseStep = wanted > 0.0f ? juce::jmin (wanted, 0.5f) : 0.0f;
}

void RandomOscillator::setPhase (float cycles) noexcept
{
    if (std::isfinite (cycles))
        phase = cycles - std::floor (cycles);
}

void RandomOscillator::setPhaseOffset (float cycles) noexcept
{
    if (std::isfinite (cycles))
        phaseOffset = cycles - std::floor (cycles);
}

void RandomOscillator::setDecorrelation (float x) noexcept
{
    if (pluginCore::approximatelyEqual (x, decorrelation))
        return;

    decorrelation = x;
    sharedWeight = 1.0f - x;
    // On 0..1 the squared weights sum to 1. For example, x = 0.5 gives 0.5 and about 0.866, so a
    // blend can exceed ±1 and the output clamp matters.
    ownWeight = std::sqrt (juce::jmax (0.0f, 1.0f - (1.0f - x) * (1.0f - x)));
}

void RandomOscillator::setSharedSeed (juce::int64 seed) noexcept
{
    generatorA.setSeed (seed);
}

float RandomOscillator::getNextSample() noexcept
{
    // Until a valid sample rate is set, the output is 0 and neither the phase nor the generators
    // advance.
    if (! (sampleRate > 0.0f))
        return 0.0f;

    if (frequency > 0.0f)
    {
        const float p0 = phase;
        const float advanced = p0 + phaseStep;
        phase = advanced - std::floor (advanced);

        const bool wrapped = p0 > phase;

        if (wrapped)
            sharedValue = 2.0f * generatorA.nextFloat() - 1.0f;

        // Example: with offset 0.25, a step from 0.2 to 0.3 crosses. Across a wrap from 0.9 to
        // 0.1, any offset above 0.9 or at most 0.1 counts as crossed.
        const bool crossed = wrapped ? (p0 < phaseOffset || phase >= phaseOffset)
                                     : (p0 < phaseOffset && phaseOffset <= phase);

        if (crossed)
            outputValue = (2.0f * generatorB.nextFloat() - 1.0f) * ownWeight + sharedWeight * sharedValue;
    }

    return juce::jlimit (0.0f, 1.0f, (outputValue + 1.0f) * 0.5f);
}

void RandomOscillator::render (float* out, int numSamples) noexcept
{
    if (! (sampleRate > 0.0f))
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto outputFor = [] (float value) noexcept { return juce::jlimit (0.0f, 1.0f, (value + 1.0f) * 0.5f); };
    float current = outputFor (outputValue);

    // A stopped oscillator holds its last value and leaves the phase unchanged.
    if (! (frequency > 0.0f))
    {
        std::fill (out, out + numSamples, current);
        return;
    }

    // phase < 1 and phaseStep <= 0.5, so the fractional part is one conditional subtraction.
    float p = phase;
    const float step = phaseStep;
    const float offset = phaseOffset;

    for (int i = 0; i < numSamples; ++i)
    {
        const float p0 = p;
        const float advanced = p0 + step;
        p = advanced >= 1.0f ? advanced - 1.0f : advanced;

        const bool wrapped = p0 > p;
        const bool crossed = wrapped ? (p0 < offset || p >= offset)
                                     : (p0 < offset && offset <= p);

        if (wrapped | crossed)
        {
            if (wrapped)
                sharedValue = 2.0f * generatorA.nextFloat() - 1.0f;

            if (crossed)
            {
                outputValue = (2.0f * generatorB.nextFloat() - 1.0f) * ownWeight + sharedWeight * sharedValue;
                current = outputFor (outputValue);
            }
        }

        out[i] = current;
    }

    phase = p;
}
} // namespace zv::Grelm2
