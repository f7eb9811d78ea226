/*
 * Keeps a synced LFO's period and bar phase in step with the host. update reads the transport only
 * while synced, and recomputes the period only when the tempo or time signature actually moved, or
 * when forced. setSync and setNoteValue report changes so the caller knows when to force an
 * update.
 */
#include "engine/LfoTempoSync.h"

#include "utilities/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
void LfoTempoSync::updateFromPosition (const HostTransport& transport) noexcept
{
    if (const auto signature = transport.timeSignature)
    {
        // Zero or negative signature parts become 1, so later products and divisions stay
        // positive.
        timeSigNumerator = std::max (signature->numerator, 1);
        timeSigDenominator = std::max (signature->denominator, 1);
    }

    if (const auto bpm = transport.tempo; bpm && std::isfinite (*bpm))
        tempo = std::max (*bpm, minimumTempo);
}

void LfoTempoSync::update (bool force, const HostTransport& transport) noexcept
{
    if (! sync)
        return;

    bool changed = false;

    if (const auto signature = transport.timeSignature)
    {
        const auto numerator = std::max (signature->numerator, 1);
        const auto denominator = std::max (signature->denominator, 1);

        if (numerator != timeSigNumerator || denominator != timeSigDenominator)
        {
            timeSigNumerator = numerator;
            timeSigDenominator = denominator;
            changed = true;
        }
    }

    if (const auto bpm = transport.tempo; bpm && std::isfinite (*bpm))
    {
        const auto newTempo = std::max (*bpm, minimumTempo);

        // A tolerant compare, so small tempo jitter from the host does not recompute the period
        // every block.
        if (! pluginCore::approximatelyEqual (newTempo, tempo))
        {
            tempo = newTempo;
            changed = true;
        }
    }

    if (force || changed)
        recomputePeriod();
}

bool LfoTempoSync::setSync (bool shouldSync) noexcept
{
    // True only on the off-to-on transition; setting it on while already on returns false.
    const bool turnedOn = shouldSync && ! sync;
    sync = shouldSync;
    return turnedOn;
}

bool LfoTempoSync::setNoteValue (int numerator, int denominator) noexcept
{
    if (numerator == noteNumerator && denominator == noteDenominator)
        return false;

    noteNumerator = numerator;
    noteDenominator = denominator;
    return true;
}

void LfoTempoSync::recomputePeriod() noexcept
{
    // Example: in 4/4 with note 1/4 at 120 bpm, 1 beat × 60 / 120 = 0.5 s. The max keeps the
    // divisor positive even if the public tempo field was set below 1.
    period = getBeatsPerCycle() * 60.0f / (float) std::max (tempo, 1.0);
}

float LfoTempoSync::getBeatsPerCycle() const noexcept
{
    return (float) timeSigDenominator * (float) noteNumerator / (float) std::max (noteDenominator, 1);
}

std::optional<double> LfoTempoSync::getPhaseAtPosition (const HostTransport& transport) const noexcept
{
    if (! sync || ! transport.isPlaying)
        return std::nullopt;

    const auto ppq = transport.ppqPosition;
    const auto beatsPerCycle = (double) getBeatsPerCycle();

    // The negated comparison also rejects NaN and zero or negative beats per cycle.
    if (! ppq || ! std::isfinite (*ppq) || ! (beatsPerCycle > 0.0))
        return std::nullopt;

    const double cycles = *ppq / beatsPerCycle;

    if (! std::isfinite (cycles))
        return std::nullopt;

    // Example: 4 beats per cycle at ppq 6.5 gives 1.625 cycles, so the phase is 0.625.
    return cycles - std::floor (cycles);
}
} // namespace zv::Grelm2
