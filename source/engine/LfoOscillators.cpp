/*
 * Implements the LFO sources: a wavetable reader that interpolates each table value with its
 * stored slope, a stepped random source that blends a draw shared between channels with a draw of
 * its own, and a per-channel wrapper that keeps the output continuous when the rate stops and
 * restarts. ChannelLfo::setRate passes each rate to both oscillators and decides whether to glide,
 * hold or resume; getNextSample and render then read either the reset ramp or the wavetable. The
 * wavetable phase is a double in table positions, while the random phase is a float in cycles
 * 0..1. Both oscillators output 0 until they have a positive sample rate.
 */
#include "engine/LfoOscillators.h"

#include "utilities/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
namespace
{
constexpr double fullTable = (double) WavetableOscillator::tableSize;

// One add or subtract is enough for steps of at most a table; anything else falls back to floor.
inline double wrapTablePosition (double position) noexcept
{
    if (position >= fullTable)
        position -= fullTable;
    else if (position < 0.0)
        position += fullTable;

    // A position of exactly fullTable is accepted. Anything still out of range, including NaN,
    // which fails every comparison, goes on to the floor fallback.
    if (position >= 0.0 && position <= fullTable)
        return position;

    // With a table size of 4096, a position of 9000 becomes 9000 - 4096 x 2 = 808.
    const auto wrapped = position - fullTable * std::floor (position / fullTable);
    // Infinities and NaN still land out of range here, so they read from position 0.
    return (wrapped >= 0.0 && wrapped <= fullTable) ? wrapped : 0.0;
}

inline double fractionalCycles (double cycles) noexcept
{
    // Gives a value in [0, 1) for finite input, so -0.25 cycles gives 0.75.
    return cycles - std::floor (cycles);
}
} // namespace

//==============================================================================
WavetableOscillator::WavetableOscillator (float startPhaseInCycles, float minimumOutput, float maximumOutput)
    : startPhase (std::isfinite (startPhaseInCycles) ? (double) startPhaseInCycles : 0.0),
      tables (LfoWavetables::forRange (minimumOutput, maximumOutput))
{
    // Sets the table and slope pointers before anything reads through them.
    setWaveform (0);
    phase = fractionalCycles (startPhase) * fullTable;
}

void WavetableOscillator::setWaveform (int index) noexcept
{
    switch (index)
    {
        // Negative and other unknown indices fall back to sine, so tables->get only ever sees
        // 0..4.
        case 1: case 2: case 3: case 4: waveformIndex = index; break;
        default: waveformIndex = 0; break;
    }

    table = tables->get (waveformIndex);
    // Each waveform's slopes sit tableLength floats after its values.
    slope = table + LfoWavetables::tableLength;
}

void WavetableOscillator::setFrequency (float hz) noexcept
{
    if (pluginCore::approximatelyEqual (hz, frequency))
        return;

    frequency = hz;
    updateIncrement();
}

void WavetableOscillator::setPhaseOffset (float cycles) noexcept
{
    // Whole cycles make no difference to the read position; dropping them keeps one wrap enough.
    phaseOffset = std::isfinite (cycles) ? fractionalCycles ((double) cycles) * fullTable : 0.0;
}

void WavetableOscillator::setPhase (float cycles) noexcept
{
    if (! std::isfinite (cycles))
        return;

    // The product is already in [0, fullTable); the wrap only catches rounding at the top end.
    phase = wrapTablePosition (fractionalCycles ((double) cycles) * fullTable);
}

void WavetableOscillator::setSampleRate (float fs) noexcept
{
    if (! (fs > 0.0f))
        return;

    sampleRate = fs;
    tableSizeOverSampleRate = (float) tableSize / fs;
    updateIncrement();
    // A new sample rate restarts the oscillator at its start phase.
    phase = fractionalCycles (startPhase) * fullTable;
}

void WavetableOscillator::updateIncrement() noexcept
{
    // More than half a table per sample is no longer an LFO; the limit keeps the phase and the
    // table index in range whatever rate arrives.
    constexpr double limit = fullTable * 0.5;
    // At 2 Hz and 48000 Hz with a 4096-point table, this is 2 x 4096 / 48000, about 0.171
    // positions per sample. Until a sample rate arrives the ratio is 0, so the increment is 0. An
    // infinite frequency is clamped to the limit, and inf x 0 gives NaN, which maps to 0.
    const double wanted = (double) frequency * (double) tableSizeOverSampleRate;
    increment = std::isnan (wanted) ? 0.0 : juce::jlimit (-limit, limit, wanted);
}

float WavetableOscillator::getNextSample() noexcept
{
    if (! (sampleRate > 0.0f))
        return 0.0f;

    double position = phase;
    phase = wrapTablePosition (phase + increment);

    // The offset is always in [0, fullTable), so an offset of 0 skips the extra wrap.
    if (phaseOffset > 0.0)
        position = wrapTablePosition (position + phaseOffset);

    const auto k = (int) position;
    // Position 10.25 reads table[10] + 0.25 x slope[10].
    return (float) (position - (double) k) * slope[k] + table[k];
}

void WavetableOscillator::render (float* out, int numSamples) noexcept
{
    if (! (sampleRate > 0.0f))
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    // The phase stays in 0..4096 and the increment within half a table, so one add or subtract
    // wraps it; these branches are taken once per cycle and predict well.
    double p = phase;
    const double inc = increment;
    const double offset = phaseOffset;
    const float* const values = table;
    const float* const slopes = slope;

    auto read = [values, slopes] (double position) noexcept
    {
        const auto k = (int) position;
        return (float) (position - (double) k) * slopes[k] + values[k];
    };

    // Two loops, so the common case with no offset skips the add.
    if (offset > 0.0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double position = p + offset;
            // Both the offset and p are below fullTable, so their sum is below two tables and one
            // subtraction wraps it.
            if (position >= fullTable)
                position -= fullTable;

            p += inc;
            if (p >= fullTable)
                p -= fullTable;
            else if (p < 0.0)
                p += fullTable;

            out[i] = read (position);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double position = p;

            p += inc;
            if (p >= fullTable)
                p -= fullTable;
            else if (p < 0.0)
                p += fullTable;

            out[i] = read (position);
        }
    }

    // Writing the phase back lets getNextSample and later renders continue the same sequence.
    phase = p;
}

const float* WavetableOscillator::getTable (int index) const noexcept
{
    return tables->get (index);
}

//==============================================================================
RandomOscillator::RandomOscillator()
{
    sharedValue = generatorA.nextFloat();
}

void RandomOscillator::setFrequency (float hz) noexcept
{
    if (pluginCore::approximatelyEqual (hz, frequency))
        return;

    frequency = hz;
    period = (std::isfinite (hz) && hz > 0.0f) ? 1.0f / hz : 0.0f;
    updatePhaseStep();
}

void RandomOscillator::setSampleRate (float fs) noexcept
{
    if (! (fs > 0.0f))
        return;

    sampleRate = fs;
    inverseSampleRate = 1.0f / fs;
    updatePhaseStep();
}

void RandomOscillator::updatePhaseStep() noexcept
{
    const float wanted = frequency * inverseSampleRate;
    // At most half a cycle per step, so a step wraps at most once. A zero, negative or NaN
    // frequency, or a missing sample rate, gives a step of 0.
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
    // The squares of the two weights sum to 1, a blend of equal power. At x = 0.5 the shared
    // weight is 0.5 and the own weight is sqrt(0.75), about 0.866. The initial decorrelation of -1
    // makes the first call always apply.
    ownWeight = std::sqrt (juce::jmax (0.0f, 1.0f - (1.0f - x) * (1.0f - x)));
}

void RandomOscillator::setSharedSeed (juce::int64 seed) noexcept
{
    generatorA.setSeed (seed);
}

float RandomOscillator::getNextSample() noexcept
{
    if (! (sampleRate > 0.0f))
        return 0.0f;

    if (frequency > 0.0f)
    {
        const float p0 = phase;
        const float advanced = p0 + phaseStep;
        phase = advanced - std::floor (advanced);

        // The phase only goes down when it passes 1.0, which marks a new cycle and a new shared
        // value. That value is drawn before the crossing test, so a crossing in the same step
        // already uses it.
        const bool wrapped = p0 > phase;

        if (wrapped)
            sharedValue = 2.0f * generatorA.nextFloat() - 1.0f;

        // The step crosses the offset when the offset lies in (p0, phase]. On a wrap that span
        // splits into (p0, 1) and [0, phase]. For example, offset 0.25, p0 0.2 and phase 0.3 is a
        // crossing.
        const bool crossed = wrapped ? (p0 < phaseOffset || phase >= phaseOffset)
                                     : (p0 < phaseOffset && phaseOffset <= phase);

        if (crossed)
            outputValue = (2.0f * generatorB.nextFloat() - 1.0f) * ownWeight + sharedWeight * sharedValue;
    }

    // Maps -1..1 onto 0..1, clamped.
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

    // A stopped random oscillator holds its last value.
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
        // p < 1 and step <= 0.5, so one subtraction replaces the floor of getNextSample.
        p = advanced >= 1.0f ? advanced - 1.0f : advanced;

        const bool wrapped = p0 > p;
        const bool crossed = wrapped ? (p0 < offset || p >= offset)
                                     : (p0 < offset && offset <= p);

        // One combined test keeps the common case, with no event, to a single branch.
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

//==============================================================================
ChannelLfo::ChannelLfo (bool shouldReturnToZero, int initialWaveform, float startPhase, float minimum, float maximum)
    : wavetable (startPhase, minimum, maximum),
      returnToZero (shouldReturnToZero),
      randomMinimum (minimum),
      randomMaximum (maximum),
      waveform (initialWaveform)
{
    // Index 5 (random) reaches the wavetable's setWaveform, which maps it to sine. The random
    // oscillator starts at frequency 0, so it holds until setRate.
    wavetable.setWaveform (initialWaveform);
    random.setDecorrelation (0.0f);
    random.setFrequency (0.0f);
}

float ChannelLfo::getNextSample() noexcept
{
    if (! pluginCore::approximatelyEqual (appliedRate, 0.0f))
    {
        if (ramping)
        {
            // While ramping, the wavetable's phase does not move, so it resumes from where it
            // stopped once the ramp meets lastOutput.
            const float value = resetRamp.getNextValue();

            if (pluginCore::approximatelyEqual (value, lastOutput))
                ramping = false;

            return value;
        }

        lastOutput = wavetable.getNextSample();
        return lastOutput;
    }

    // When stopped, the output is the ramp while it still glides, then its target: the held value,
    // or 0.
    return resetRamp.isSmoothing() ? resetRamp.getNextValue() : resetRamp.getTargetValue();
}

void ChannelLfo::render (float* out, int numSamples) noexcept
{
    int i = 0;

    // Rate 0: the rest of the ramp, then its constant target.
    if (pluginCore::approximatelyEqual (appliedRate, 0.0f))
    {
        for (; i < numSamples && resetRamp.isSmoothing(); ++i)
            out[i] = resetRamp.getNextValue();

        std::fill (out + i, out + numSamples, resetRamp.getTargetValue());
        return;
    }

    // Per sample until the glide ends, then the faster block read.
    for (; i < numSamples && ramping; ++i)
        out[i] = getNextSample();

    if (i < numSamples)
    {
        wavetable.render (out + i, numSamples - i);
        // Keeps the last value, so a later stop holds or glides from it.
        lastOutput = out[numSamples - 1];
    }
}

void ChannelLfo::setWaveform (int index) noexcept
{
    // The waveform number is stored even for 5, but the table selection changes only for 0..4.
    if (index == waveform)
        return;

    waveform = index;

    if (index >= 0 && index < WavetableOscillator::numTables)
        wavetable.setWaveform (index);
}

void ChannelLfo::setRate (float hz) noexcept
{
    if (! std::isfinite (hz) || pluginCore::approximatelyEqual (hz, rate.load (std::memory_order_relaxed)))
        return;

    rate.store (hz, std::memory_order_relaxed);
    // The random oscillator follows every finite rate change.
    random.setFrequency (hz);

    if (pluginCore::approximatelyEqual (hz, appliedRate))
        return;

    appliedRate = hz;
    wavetable.setFrequency (hz);

    if (! pluginCore::approximatelyEqual (hz, 0.0f))
    {
        if (stopped)
        {
            // Glide from the held value back to where the oscillator stopped.
            ramping = true;
            // The glide starts from wherever the ramp now is, either the held value or a value
            // partway to 0.
            resetRamp.setTargetValue (lastOutput);
        }

        stopped = false;
    }
    else if (returnToZero)
    {
        // Glide to 0 from where the output is now, not from wherever the ramp last rested.
        if (! ramping)
            resetRamp.setCurrentAndTargetValue (lastOutput);

        resetRamp.setTargetValue (0.0f);
        stopped = true;
    }
    else
    {
        // Without return-to-zero, the output holds its last value, with no glide.
        resetRamp.setCurrentAndTargetValue (lastOutput);
        stopped = true;
    }
}
} // namespace zv::Grelm2
