#pragma once

#include "engine/LfoWavetables.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

namespace zv::Grelm2
{
/** Table-driven LFO oscillator: five pre-computed 4097-point tables (sine, square, triangle,
    rising ramp, falling ramp) with slope tables, read with linear interpolation. The tables are
    those of its output range, shared with every other oscillator of that range (LfoWavetables).

    Latency: none. No allocation after construction; no trigonometry on the audio thread.
    The increment is limited to half a table per sample (a rate of half the sample rate), so the
    phase and the index derived from it always stay inside the table. */
class WavetableOscillator
{
public:
    static constexpr int tableSize = LfoWavetables::tableSize;
    static constexpr int numTables = LfoWavetables::numTables;

    /** Takes (or builds, for the first oscillator of the range) the shared tables: not on the audio thread. */
    WavetableOscillator (float startPhaseInCycles, float minimumOutput, float maximumOutput);

    /** 1 square, 2 triangle, 3 rising ramp, 4 falling ramp, anything else sine. */
    void setWaveform (int index) noexcept;
    void setFrequency (float hz) noexcept;
    void setPhaseOffset (float cycles) noexcept;
    void setPhase (float cycles) noexcept;
    void setSampleRate (float fs) noexcept;

    /** One step: returns the value at the phase before the increment. */
    float getNextSample() noexcept;
    /** numSamples steps into out, the same values getNextSample would give one by one. */
    void render (float* out, int numSamples) noexcept;

    int getWaveform() const noexcept { return waveformIndex; }
    float getFrequency() const noexcept { return frequency; }
    double getPhase() const noexcept { return phase; }
    double getPhaseOffset() const noexcept { return phaseOffset; }
    double getIncrement() const noexcept { return increment; }
    /** Table values (tableSize + 1 points, the last a guard) of waveform 0..4. */
    const float* getTable (int index) const noexcept;

private:
    void updateIncrement() noexcept;

    float sampleRate = 0.0f;
    float frequency = 0.0f;
    double startPhase = 0.0;
    double phase = 0.0;
    double phaseOffset = 0.0;
    double increment = 0.0;
    std::shared_ptr<const LfoWavetables> tables;
    const float* table = nullptr;   // the selected waveform's values and slopes, in tables
    const float* slope = nullptr;
    int waveformIndex = 0;
    float tableSizeOverSampleRate = 0.0f;
};

/** Stepped random LFO: a value shared by both channels of a stereo LFO, drawn once per cycle,
    blended with a per-channel value drawn when the phase crosses this channel's offset.

    Latency: none. No allocation. Output 0..1. */
class RandomOscillator
{
public:
    RandomOscillator();

    void setFrequency (float hz) noexcept;
    void setSampleRate (float fs) noexcept;
    void setPhase (float cycles) noexcept;
    void setPhaseOffset (float cycles) noexcept;
    /** 0: only the shared sequence; 1: only this channel's own generator. */
    void setDecorrelation (float x) noexcept;
    /** Seeds the generator of the shared sequence (the same seed in both channels keeps them equal). */
    void setSharedSeed (juce::int64 seed) noexcept;
    /** Seeds this channel's own generator (randomly seeded otherwise); for repeatable output. */
    void setOwnSeed (juce::int64 seed) noexcept { generatorB.setSeed (seed); }

    float getNextSample() noexcept;
    /** numSamples values into out, the same getNextSample would give one by one. */
    void render (float* out, int numSamples) noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getPhase() const noexcept { return phase; }
    float getPhaseOffset() const noexcept { return phaseOffset; }

private:
    void updatePhaseStep() noexcept;

    juce::Random generatorA;
    juce::Random generatorB;
    float sampleRate = 0.0f;
    float inverseSampleRate = 0.0f;
    float frequency = 0.0f;
    float period = 0.0f;
    float sharedValue = 0.0f;
    float outputValue = 0.0f;
    float phase = 0.0f;
    float phaseOffset = 0.0f;
    float decorrelation = -1.0f;
    float sharedWeight = 1.0f;
    float ownWeight = 0.0f;
    // Phase advance per sample, limited to half a cycle.
    float phaseStep = 0.0f;
};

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
