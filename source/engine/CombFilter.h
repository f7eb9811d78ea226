#pragma once

#include "engine/FilterModels.h"
#include "engine/SoftClipper.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace zv::Grelm2
{
/** Circular delay whose delay never jumps: a new delay crossfades from the old read position to the
    new one over the crossfade length, and a change arriving meanwhile waits (only the last one
    is kept) until the crossfade has ended.

    Latency: the set delay. Allocates only in setSize and grow. Read before push: a delay of D reads the
    sample pushed D samples earlier; the interpolation fraction reaches up to one sample further. */
class CombDelayBuffer
{
public:
    CombDelayBuffer() = default;

    void setSize (int numChannels, int numSamples);
    /** Lengthens the line to numSamples when shorter (never shortens it). Each read position keeps
        its distance behind the write position; the samples are cleared. */
    void grow (int numSamples);
    void setCrossfadeLength (int numSamples) noexcept { crossfadeLength = juce::jmax (1, numSamples); }
    /** Clears the samples; indices and crossfade state stay. */
    void clear() noexcept;
    /** Channel 0. Clamped to 0..size. */
    void setDelay (float samples) noexcept;
    float readInterpolated (int channel, float fraction) noexcept;
    void pushSample (int channel, float sample) noexcept;
    /** The integer read alone. */
    float readNextSample (int channel) noexcept { return readInterpolated (channel, -fraction); }

    int getSize() const noexcept { return size; }
    float getCurrentDelay (int channel = 0) const noexcept { return channels[(size_t) channel].currentDelay; }
    bool isCrossfading (int channel = 0) const noexcept { return ! channels[(size_t) channel].settled; }
    bool hasPendingDelay (int channel = 0) const noexcept { return channels[(size_t) channel].pending; }

private:
    struct ChannelState
    {
        float currentDelay = 0.0f;
        float pendingDelay = 0.0f;
        bool pending = false;
        bool settled = false;
        int writeIndex = 0;
        int readIndexA = 0;
        int readIndexB = 0;
        int crossfadeCounter = 0;
    };

    int wrap (int index) const noexcept
    {
        if (index < 0)
            return index + size;
        return index >= size ? index - size : index;
    }

    float valueAt (const float* data, int position, float f) const noexcept;
    void finishCrossfade (ChannelState& state) noexcept;
    void startCrossfade (ChannelState& state, float delaySamples, bool readIndicesAdvanced) noexcept;

    int numChannelsUsed = 1;
    int size = 0;
    std::vector<ChannelState> channels;
    juce::AudioBuffer<float> samples;
    int crossfadeLength = 256;
    float fraction = 0.0f;
};

/** Feedback comb: y[n] = x[n] - 0.999 r clip(y[n - T]), T = sample rate / cutoff (fractional).
    The delay line crossfades over 1024 samples when the cutoff moves.

    Latency: none (the direct path is undelayed). Allocates only in prepare: a line long enough for
    the period of lowestCutoff at the prepared rate (longer periods are clamped to the line), grown
    when a higher rate needs more; prepare and reset clear the samples. Unprepared (rate 0) it is
    a zero delay, nothing worse. */
class GrelmProCombFilter final : public FilterBase, public FreqResControlledFilter
{
public:
    static constexpr float lowestCutoff = 20.0f;
    static constexpr int maximumLineLength = 384384;
    static constexpr int crossfadeSamples = 1024;

    /** The line prepare gives a rate: the lowest cutoff's period and room for the interpolation. */
    static int lineLengthFor (float sampleRate) noexcept;

    GrelmProCombFilter();

    void reset() override;
    void prepare (float sampleRate, int maxBlockSize) override;
    void processBlock (float* data, int numSamples) override;
    float processSample (float x) override;
    void setCutoff (float hz, bool force) override;
    void setResonance (float amount) override;

    void applyPendingParameters() noexcept;
    float processSampleWith (float x, float delay, float feedbackGain) noexcept;

    /** For each sample: setCutoff (cutoffs[i], false), setResonance (resonances[i]), then
        processSample, in place. The filter stage's per-sample loop in one call, so that it all
        inlines. */
    void processWithControls (float* data, const float* cutoffs, const float* resonances, int numSamples) noexcept;

    int getIntegerDelay() const noexcept { return integerDelay; }
    float getFractionalDelay() const noexcept { return fractionalDelay; }
    float getFeedback() const noexcept { return feedback; }
    const CombDelayBuffer& getDelayBuffer() const noexcept { return delayBuffer; }

private:
    // Plain loads and stores rather than read-modify-write: under modulation this runs every
    // sample, and the flag is cleared before the parameters are read, so no change is lost.
    void markDirty() noexcept { dirty.store (1, std::memory_order_release); }

    float processAtCurrentDelay (float x, float feedbackGain) noexcept;

    void applyIfDirty() noexcept
    {
        if (dirty.load (std::memory_order_acquire) == 0)
            return;

        dirty.store (0, std::memory_order_relaxed);
        applyPendingParameters();
    }

    CombDelayBuffer delayBuffer;
    float currentSampleRate = 0.0f;
    float cutoff = 1.0f;
    int integerDelay = 0;
    float resonance = 1.0f;
    float feedback = 0.0f;
    float fractionalDelay = 0.0f;
    std::atomic<int> dirty { 0 };
    SoftClipper clipper;
};
} // namespace zv::Grelm2
