#pragma once

#include <juce_core/juce_core.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace zv::Grelm2
{
/** Sample-and-hold rate reduction without filtering. A rate factor f in (0, 1] holds each captured
    sample for ceil(1/f) samples; jitter lengthens holds at random, from one sequence shared by the
    channels (which then hold in lockstep) or one per channel. The sequences restart from fixed seeds
    (222 + 101 x channel) at every prepare. Latency 0. */
class Downsampler
{
public:
    Downsampler();

    /** Per-channel state anew for numChannels (allocates), generators reseeded, countdowns 1, offsets 0. */
    void prepare (int numChannelsToUse = 2);

    /** Countdowns 1 and offsets 0; the generators run on. */
    void reset() noexcept;

    void setJitter (float newJitter) noexcept  { jitter = newJitter; }
    void setAmount (float newAmount) noexcept  { amount = newAmount; }

    /** Takes the shared-jitter setting; when it has just been switched on, channel 1 and up take
        channel 0's countdown so the channels hold in lockstep from here. */
    void setSharedJitter (bool shouldShare) noexcept;
    bool isSharedJitter() const noexcept { return sharedJitter.load (std::memory_order_relaxed); }

    /** The factor of a constant block, for every channel. */
    void setConstantFactor (float factor) noexcept;

    /** In place; factorsPerSample is null for a constant block. */
    void process (juce::AudioBuffer<float>& buffer, const float* const* factorsPerSample, int numFactorChannels) noexcept;

    float nextHoldLength (float factor, int channel) noexcept;
    void resetRandomGenerators (int numChannelsToUse);

    int getNumChannels() const noexcept { return numChannels; }
    float getCountdown (int channel) const noexcept { return countdown[(size_t) channel]; }

private:
    void resizeChannels (int numChannelsToUse);

    int numChannels = 1;
    float jitter = 0.0f, amount = 0.0f;
    std::atomic<bool> sharedJitter { true };
    float constantFactor = 1.0f;
    std::vector<juce::Random> generators;
    std::vector<float> held, factor, countdown, offset;
};

} // namespace zv::Grelm2
