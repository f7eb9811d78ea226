#pragma once

#include "engine/FeedbackComb.h"
#include "engine/LadderHighPass.h"
#include "engine/LadderLowPass.h"
#include "engine/StateVariableBandPass.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace zv::Grelm2
{
/** The stereo filter section: every model for both channels, per-sample cutoff and resonance
    (10 ms smoothing plus LFO modulation) and crossfades through each model's level (about 10 ms)
    when the type changes or the stage is switched on or off. Idle once no model is selected and
    every fade has ended: the block passes untouched at no cost. A model that rested (its pass did
    not run) starts again from a cleared state; one whose state turned non-finite is cleared
    within the block.

    Latency: none. Allocates in prepare; process allocates only when a block is longer than any
    seen before. The four settings are atomics written before each block; everything else belongs
    to the audio thread. Until prepared with a positive rate, process leaves the block untouched. */
class FilterStage
{
public:
    enum Type
    {
        lowPass = 0,
        bandPass = 1,
        highPass = 2,
        comb = 3
    };

    static constexpr float minimumCutoff = 20.0f;
    static_assert (minimumCutoff >= FeedbackComb::lowestCutoff, "the comb's line must hold the longest period");

    FilterStage();

    void prepare (double sampleRate, int blockSize);
    void prepareFilters (double sampleRate, int blockSize);

    /** In place on at most two channels. freqLfo and resLfo: two channels, 0..1, at least as long
        as the block; the depths are 0..1. */
    void process (juce::AudioBuffer<float>& buffer,
                  const juce::AudioBuffer<float>& freqLfo,
                  const juce::AudioBuffer<float>& resLfo,
                  float freqModDepth,
                  float resModDepth);

    /** Clears all eight models; smoothers and levels keep their values. */
    void reset();

    /** The next block starts with every level, the cutoff and the resonance at their targets, as
        if they had always been there (a new instance has nothing to fade or glide from). */
    void settle() noexcept { settlePending = true; }

    // Settings (atomic exchanges), cutoff in Hz, resonance 0..1, type as above (anything else: none).
    void setActive (bool shouldBeActive) noexcept { active.exchange (shouldBeActive); }
    void setType (int newType) noexcept { type.exchange (newType); }
    void setCutoff (float hz) noexcept { cutoff.exchange (hz); }
    void setResonance (float amount) noexcept { resonance.exchange (amount); }

    bool isActive() const noexcept { return active.load(); }
    int getType() const noexcept { return type.load(); }
    float getCutoff() const noexcept { return cutoff.load(); }
    float getResonance() const noexcept { return resonance.load(); }

    /** True while any model of channel 0 is selected or still fading. */
    bool isProcessing() const noexcept;

    // Inspection for tests and the benchmark.
    const juce::AudioBuffer<float>& getCutoffBuffer() const noexcept { return cutoffBuffer; }
    const juce::AudioBuffer<float>& getResonanceBuffer() const noexcept { return resonanceBuffer; }
    float getModelLevel (int modelType, int channel) const noexcept;

private:
    template <typename Model>
    void processFilterPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples);

    /** The ladders and the band-pass: both channels in one vector, coefficients ahead of the recursion. */
    template <typename Model>
    void processVectorPair (std::array<Model, 2>& models, juce::AudioBuffer<float>& buffer, int numSamples);

    /** A per-sample cutoff brought into minimumCutoff..half the rate (NaN to the minimum). */
    float limitToStage (float hz) const noexcept
    {
        const float nyquist = (float) (currentSampleRate * 0.5);
        const float raised = hz > minimumCutoff ? hz : minimumCutoff;
        return raised < nyquist ? raised : nyquist;
    }

    template <typename Function>
    void forEachModel (Function&& function);

    void fillControlBuffer (juce::AudioBuffer<float>& target, juce::SmoothedValue<float>& smoother, int numSamples);

    double currentSampleRate = 0.0;
    std::atomic<float> resonance { 0.0f };
    std::atomic<float> cutoff { 0.0f };
    juce::AudioBuffer<float> cutoffBuffer;
    juce::AudioBuffer<float> resonanceBuffer;
    juce::SmoothedValue<float> cutoffSmoother { 0.0f };
    juce::SmoothedValue<float> resonanceSmoother { 0.0f };
    std::atomic<bool> active { true };
    std::atomic<int> type { highPass };
    std::array<LadderLowPass, 2> lowPassFilters;
    std::array<StateVariableBandPass, 2> bandPassFilters;
    std::array<LadderHighPass, 2> highPassFilters;
    std::array<FeedbackComb, 2> combFilters;
    bool constantControls = false;  // this block's cutoff and resonance are the same for every sample
    bool settlePending = false;
    // Which passes ran in the last block (low-pass, band-pass, high-pass, comb): a model that rested
    // holds the audio of before its rest, and starts again cleared.
    std::array<bool, 4> passRan {};

    JUCE_DECLARE_NON_COPYABLE (FilterStage)
};
} // namespace zv::Grelm2
