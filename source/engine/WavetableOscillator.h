#pragma once

#include "engine/LfoWavetables.h"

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

    /** a.render (outA) and b.render (outB) in one loop: two phases advancing side by side instead of
        one after the other (each step waits for the one before it). The same values. */
    static void renderPair (WavetableOscillator& a, float* outA, WavetableOscillator& b, float* outB, int numSamples) noexcept;

    /** The same for four oscillators (both channels of two LFOs). */
    static void renderFour (WavetableOscillator* const (&oscillators)[4], float* const (&outs)[4], int numSamples) noexcept;

    int getWaveform() const noexcept { return waveformIndex; }
    float getFrequency() const noexcept { return frequency; }
    double getPhase() const noexcept { return phase; }
    double getPhaseOffset() const noexcept { return phaseOffset; }
    double getIncrement() const noexcept { return increment; }
    /** Table values (tableSize + 1 points, the last a guard) of waveform 0..4. */
    const float* getTable (int index) const noexcept;

private:
    template <int N>
    static void renderTogether (WavetableOscillator* const (&oscillators)[N], float* const (&outs)[N], int numSamples) noexcept;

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
} // namespace zv::Grelm2
