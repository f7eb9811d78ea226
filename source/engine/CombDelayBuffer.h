#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
} // namespace zv::Grelm2
