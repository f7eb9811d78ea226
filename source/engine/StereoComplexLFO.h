#pragma once

#include "engine/LfoOscillators.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <optional>

namespace zv::Grelm2
{
/** One LFO as a left and a right ChannelLfo at the same rate, the right one offset in phase.
    Output range minimum..maximum (0..1 in this product).

    Latency: none. No allocation after construction. The audio thread writes everything; the
    editor may read getLastOutput, getRate and getWaveform at any time (all atomics, relaxed). */
class StereoComplexLFO
{
public:
    StereoComplexLFO (float startPhase, float minimum, float maximum);

    /** Host prepare: sample rates, phases back to the start phase, 5 ms reset ramps. */
    void prepare (float sampleRate);

    /** Stores the oscillator index (0..5) and hands it to each channel whose index differs. */
    void setWaveform (int index) noexcept;
    /** Hands the rate to each channel whose rate differs. */
    void setRate (float hz) noexcept;
    /** Right channel only: phase offset (cycles), random offset and decorrelation. */
    void setPhaseDifference (float cycles) noexcept;
    /** Both channels, wavetable and random phase; non-finite values are ignored. */
    void setPhase (double cycles) noexcept;

    /** Next value of channel 0 (left) or 1 (right); also published as that channel's last output. */
    float getNextSample (int channel) noexcept;

    /** numSamples values of both channels, the same as calling getNextSample (0) and (1) for every
        sample; the last values of the block are published as the last outputs. */
    void render (float* leftOut, float* rightOut, int numSamples) noexcept;

    // Editor reads, any thread.
    float getLastOutput (int channel) const noexcept;
    float getRate() const noexcept;
    int getWaveform() const noexcept { return waveformIndex.load (std::memory_order_relaxed); }

    ChannelLfo& getChannel (int channel) noexcept { return channel != 0 ? *right : *left; }
    const ChannelLfo& getChannel (int channel) const noexcept { return channel != 0 ? *right : *left; }

private:
    std::unique_ptr<ChannelLfo> left;
    std::unique_ptr<ChannelLfo> right;
    std::atomic<float> lastOutputLeft { 0.0f };
    std::atomic<float> lastOutputRight { 0.0f };
    std::atomic<int> waveformIndex { 0 };

    JUCE_DECLARE_NON_COPYABLE (StereoComplexLFO)
};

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

    /** Takes time signature and tempo from the host; neither consults sync nor recomputes the period. */
    void updateFromPosition (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** While synced: takes time signature and tempo from the host and recomputes the period when
        either changed or when forced. Does nothing while not synced. */
    void update (bool force, const juce::AudioPlayHead::PositionInfo& position) noexcept;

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
    std::optional<double> getPhaseAtPosition (const juce::AudioPlayHead::PositionInfo& position) const noexcept;
};
} // namespace zv::Grelm2
