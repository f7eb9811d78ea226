#pragma once

#include "engine/HostTransport.h"

#include <optional>

namespace zv::Grelm2
{
/** Turns a note value into an LFO period from the host's tempo and time signature, and a host
    position into the phase that keeps a synced LFO locked to the bar.

    The beat is the time signature's denominator: a note value of n/d whole notes lasts
    tsDenominator x n / d beats of 60 / tempo seconds. Host tempos that are not finite are ignored;
    the tempo is at least 10 bpm. Plain value type; audio thread only. */
struct LfoTempoSync
{
    static constexpr double minimumTempo = 10.0;

    bool sync = false;
    int noteNumerator = 1;
    int noteDenominator = 1;
    double tempo = minimumTempo;
    int timeSigNumerator = 1;
    int timeSigDenominator = 1;
    float period = 0.0f;

    /** Takes time signature and tempo from the host transport; neither consults sync nor recomputes the period. */
    void updateFromPosition (const HostTransport& transport) noexcept;

    /** While synced: takes time signature and tempo from the host and recomputes the period when
        either changed or when forced. Does nothing while not synced. */
    void update (bool force, const HostTransport& transport) noexcept;

    /** Sets the switch; returns true when it turned on (the caller then forces an update). */
    bool setSync (bool shouldSync) noexcept;
    /** Sets the note value (whole notes); returns true when the pair changed. */
    bool setNoteValue (int numerator, int denominator) noexcept;

    /** tsDenominator x noteNumerator / noteDenominator x 60 / tempo, in single precision. */
    void recomputePeriod() noexcept;

    /** Beats of the time signature's denominator in one LFO cycle. */
    float getBeatsPerCycle() const noexcept;

    /** The phase (0..1 cycles) for the host's position while synced and playing with a finite
        quarter-note position; nothing otherwise. */
    std::optional<double> getPhaseAtPosition (const HostTransport& transport) const noexcept;
};
} // namespace zv::Grelm2
