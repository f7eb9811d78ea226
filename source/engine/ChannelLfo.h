#pragma once

#include "engine/RandomOscillator.h"
#include "engine/WavetableOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace zv::Grelm2
{
/** One channel of one LFO: the wavetable oscillator, the random oscillator and a 5 ms ramp that
    keeps the output continuous when the LFO stops (rate 0) and restarts.

    Latency: none. The rate is atomic: the audio thread writes it, the editor reads it. Everything
    else belongs to the audio thread. */
class ChannelLfo
{
public:
    static constexpr int randomWaveform = 5;

    ChannelLfo (bool shouldReturnToZero, int initialWaveform, float startPhase, float minimum, float maximum);

    /** The table waveforms (index 0..4). For index 5 the stereo LFO reads the random oscillator. */
    float getNextSample() noexcept;
    /** numSamples table-waveform values into out, the same getNextSample would give one by one. */
    void render (float* out, int numSamples) noexcept;

    /** a.render (outA) and b.render (outB), the two oscillators side by side where both simply run. */
    static void renderPair (ChannelLfo& a, float* outA, ChannelLfo& b, float* outB, int numSamples) noexcept;
    /** The same for four oscillators (both channels of two LFOs). */
    static void renderFour (ChannelLfo* const (&lfos)[4], float* const (&outs)[4], int numSamples) noexcept;

    /** 0..4 select a table, 5 the random oscillator (the table selection then stays as it is). */
    void setWaveform (int index) noexcept;
    /** Non-finite rates are ignored. Rate 0 holds the output (or glides it to 0 with return-to-zero). */
    void setRate (float hz) noexcept;

    float getRate() const noexcept { return rate.load (std::memory_order_relaxed); }
    int getWaveform() const noexcept { return waveform; }
    float getMinimum() const noexcept { return randomMinimum; }
    float getMaximum() const noexcept { return randomMaximum; }
    bool returnsToZero() const noexcept { return returnToZero; }

    WavetableOscillator& getWavetable() noexcept { return wavetable; }
    const WavetableOscillator& getWavetable() const noexcept { return wavetable; }
    RandomOscillator& getRandom() noexcept { return random; }
    juce::SmoothedValue<float>& getResetRamp() noexcept { return resetRamp; }

private:
    /** Running at a rate, not gliding: render is the wavetable's own. */
    bool isRunningFreely() const noexcept;

    WavetableOscillator wavetable;
    juce::SmoothedValue<float> resetRamp { 0.0f };
    bool returnToZero = false;
    float lastOutput = 0.0f;
    float appliedRate = -1.0f;
    bool ramping = false;
    bool stopped = false;
    RandomOscillator random;
    float randomMinimum = 0.0f;
    float randomMaximum = 1.0f;
    int waveform = 0;
    std::atomic<float> rate { 0.0f };
};
} // namespace zv::Grelm2
