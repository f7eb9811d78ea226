#pragma once

#include <juce_core/juce_core.h>

namespace zv::Grelm2
{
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
} // namespace zv::Grelm2
