#pragma once

#include "utilities/MathUtils.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

#include <vector>

namespace zv::Grelm2
{
/** Circular delay whose delay never jumps: a new delay crossfades from the old read position to the
    new one over the crossfade length, and a change arriving meanwhile waits (only the last one
    is kept) until the crossfade has ended.

    Latency: the set delay. Allocates only in setSize and grow. Read before push: a delay of D reads
    the sample pushed D samples earlier; the interpolation fraction reaches up to one sample further. */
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

//==============================================================================
// The per-sample path, inline so that the comb's loop can inline it.

inline void CombDelayBuffer::setDelay (float delaySamples) noexcept
{
    if (channels.empty())
        return;

    auto& state = channels[0];
    // NaN and negative delays count as 0.
    const float a = delaySamples > 0.0f ? juce::jmin (delaySamples, (float) size) : 0.0f;

    if (pluginCore::approximatelyEqual (a, state.currentDelay))
        return;

    state.settled = false;

    if (state.crossfadeCounter != 0)
    {
        state.pendingDelay = a;
        state.pending = true;
        return;
    }

    startCrossfade (state, a, false);
}

inline void CombDelayBuffer::startCrossfade (ChannelState& state, float delaySamples, bool readIndicesAdvanced) noexcept
{
    state.currentDelay = delaySamples;
    const int r = juce::roundToInt (delaySamples);
    // Inside a read the indices have already moved on for this sample; the new read position has to
    // move with them, or the delay comes out one sample long.
    state.readIndexB = wrap (state.writeIndex - r + (readIndicesAdvanced ? 1 : 0));
    fraction = delaySamples - (float) r;
}

inline float CombDelayBuffer::valueAt (const float* data, int position, float f) const noexcept
{
    // floor without a library call (f is finite and small here)
    int n = (int) f;
    if ((float) n > f)
        --n;

    const float whole = (float) n;
    int i = position - n;

    if (i < 0 || i >= size)
    {
        i %= size;
        if (i < 0)
            i += size;
    }

    const int j = wrap (i - 1);
    return data[i] + (data[j] - data[i]) * (f - whole);
}

inline void CombDelayBuffer::finishCrossfade (ChannelState& state) noexcept
{
    state.readIndexA = state.readIndexB;
    state.settled = true;
    state.crossfadeCounter = 0;

    if (state.pending)
    {
        state.pending = false;

        if (! pluginCore::approximatelyEqual (state.pendingDelay, state.currentDelay))
        {
            state.settled = false;
            startCrossfade (state, state.pendingDelay, true);
        }
    }
}

inline float CombDelayBuffer::readInterpolated (int channel, float fraction0) noexcept
{
    if (channels.empty())
        return 0.0f;

    auto& state = channels[(size_t) channel];
    const float* data = samples.getReadPointer (channel);
    float f = fraction0 + fraction;

    // Anything not finite or absurdly far reads as the integer position.
    if (! (std::abs (f) < (float) size))
        f = 0.0f;

    state.readIndexA = wrap (state.readIndexA + 1);

    if (! state.settled)
        state.readIndexB = wrap (state.readIndexB + 1);

    const bool integerRead = f == 0.0f;
    const float a = integerRead ? data[state.readIndexA] : valueAt (data, state.readIndexA, f);

    if (state.settled)
        return a;

    const float b = integerRead ? data[state.readIndexB] : valueAt (data, state.readIndexB, f);
    const float w = (float) state.crossfadeCounter / (float) crossfadeLength;
    const float y = (1.0f - w) * a + w * b;

    if (++state.crossfadeCounter >= crossfadeLength)
        finishCrossfade (state);

    return y;
}

inline void CombDelayBuffer::pushSample (int channel, float sample) noexcept
{
    if (channels.empty())
        return;

    auto& state = channels[(size_t) channel];
    state.writeIndex = wrap (state.writeIndex + 1);
    samples.setSample (channel, state.writeIndex, sample);
}
} // namespace zv::Grelm2
