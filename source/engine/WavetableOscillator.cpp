#include "engine/WavetableOscillator.h"

#include "utilities/MathUtils.h"

#include <juce_core/juce_core.h>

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

    if (position >= 0.0 && position <= fullTable)
        return position;

    const auto wrapped = position - fullTable * std::floor (position / fullTable);
    return (wrapped >= 0.0 && wrapped <= fullTable) ? wrapped : 0.0;
}

inline double fractionalCycles (double cycles) noexcept
{
    return cycles - std::floor (cycles);
}
} // namespace

WavetableOscillator::WavetableOscillator (float startPhaseInCycles, float minimumOutput, float maximumOutput)
    : startPhase (std::isfinite (startPhaseInCycles) ? (double) startPhaseInCycles : 0.0),
      tables (LfoWavetables::forRange (minimumOutput, maximumOutput))
{
    setWaveform (0);
    phase = fractionalCycles (startPhase) * fullTable;
}

void WavetableOscillator::setWaveform (int index) noexcept
{
    switch (index)
    {
        case 1: case 2: case 3: case 4: waveformIndex = index; break;
        default: waveformIndex = 0; break;
    }

    table = tables->get (waveformIndex);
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

    phase = wrapTablePosition (fractionalCycles ((double) cycles) * fullTable);
}

void WavetableOscillator::setSampleRate (float fs) noexcept
{
    if (! (fs > 0.0f))
        return;

    sampleRate = fs;
    tableSizeOverSampleRate = (float) tableSize / fs;
    updateIncrement();
    phase = fractionalCycles (startPhase) * fullTable;
}

void WavetableOscillator::updateIncrement() noexcept
{
    // More than half a table per sample is no longer an LFO; the limit keeps the phase and the
    // table index in range whatever rate arrives.
    constexpr double limit = fullTable * 0.5;
    const double wanted = (double) frequency * (double) tableSizeOverSampleRate;
    increment = std::isnan (wanted) ? 0.0 : juce::jlimit (-limit, limit, wanted);
}

float WavetableOscillator::getNextSample() noexcept
{
    if (! (sampleRate > 0.0f))
        return 0.0f;

    double position = phase;
    phase = wrapTablePosition (phase + increment);

    if (phaseOffset > 0.0)
        position = wrapTablePosition (position + phaseOffset);

    const auto k = (int) position;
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

    // Standing still (frequency 0): the phase does not move, every sample reads the same place.
    if (inc == 0.0)
    {
        double position = p;

        if (offset > 0.0 && (position += offset) >= fullTable)
            position -= fullTable;

        std::fill (out, out + numSamples, read (position));
        return;
    }

    if (offset > 0.0)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double position = p + offset;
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

    phase = p;
}

namespace
{
    /** One oscillator's loop of render, a step at a time: an offset of 0 adds nothing and never
        needs the wrap. */
    struct PhaseReader
    {
        double p, inc, offset;
        const float* values;
        const float* slopes;

        float next() noexcept
        {
            double position = p + offset;
            if (position >= fullTable)
                position -= fullTable;

            p += inc;
            if (p >= fullTable)
                p -= fullTable;
            else if (p < 0.0)
                p += fullTable;

            const auto k = (int) position;
            return (float) (position - (double) k) * slopes[k] + values[k];
        }
    };
}

template <int N>
void WavetableOscillator::renderTogether (WavetableOscillator* const (&oscillators)[N], float* const (&outs)[N], int numSamples) noexcept
{
    for (auto* o : oscillators)
    {
        if (! (o->sampleRate > 0.0f) || o->increment == 0.0)
        {
            for (int k = 0; k < N; ++k)
                oscillators[k]->render (outs[k], numSamples);

            return;
        }
    }

    PhaseReader readers[N];

    for (int k = 0; k < N; ++k)
    {
        const auto& o = *oscillators[k];
        readers[k] = { o.phase, o.increment, o.phaseOffset > 0.0 ? o.phaseOffset : 0.0, o.table, o.slope };
    }

    for (int i = 0; i < numSamples; ++i)
        for (int k = 0; k < N; ++k)
            outs[k][i] = readers[k].next();

    for (int k = 0; k < N; ++k)
        oscillators[k]->phase = readers[k].p;
}

void WavetableOscillator::renderPair (WavetableOscillator& a, float* outA, WavetableOscillator& b, float* outB, int numSamples) noexcept
{
    renderTogether<2> ({ &a, &b }, { outA, outB }, numSamples);
}

void WavetableOscillator::renderFour (WavetableOscillator* const (&oscillators)[4], float* const (&outs)[4], int numSamples) noexcept
{
    renderTogether<4> (oscillators, outs, numSamples);
}

const float* WavetableOscillator::getTable (int index) const noexcept
{
    return tables->get (index);
}
} // namespace zv::Grelm2
