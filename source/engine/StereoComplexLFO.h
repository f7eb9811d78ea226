#pragma once

#include "engine/ChannelLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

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

    /** a.render (aLeft, aRight) and b.render (bLeft, bRight), the four oscillators side by side
        where all four run a table. The same values. */
    static void renderBoth (StereoComplexLFO& a, float* aLeft, float* aRight,
                            StereoComplexLFO& b, float* bLeft, float* bRight, int numSamples) noexcept;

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

} // namespace zv::Grelm2
