#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace zv::Grelm2
{
/** Integer-sample circular delay for one channel; used in pairs (one per stereo channel).
    Latency: the delay it is set to. An empty delay (never sized) passes its input unchanged. */
class SampleDelay
{
public:
    using Pair = std::array<SampleDelay, 2>;

    SampleDelay() = default;

    /** Grows the buffer to n samples when smaller (old contents dropped), then clears it. Never shrinks. */
    void setSize (int n);
    void clear() noexcept;

    int getSize() const noexcept  { return size; }
    int getDelay() const noexcept { return delay; }

    float processSample (float x) noexcept
    {
        if (size <= 0)
            return x;

        buffer[(size_t) write] = x;
        float out = x;

        if (delay >= 0)
        {
            int r = write - delay;

            if (r < 0)
                r += size;
            else if (r >= size)
                r -= size;

            out = buffer[(size_t) r];
        }

        if (++write >= size)
            write -= size;

        return out;
    }

    void processBlock (float* data, int numSamples) noexcept;

    /** setSize (n) on both, then clears both. */
    static void setMaximumDelay (Pair& pair, int n);

    /** n < 0 gives 0; a buffer too short for n is first grown to n + 1 samples. */
    static void setDelay (Pair& pair, int n);

    /** Channel i of the buffer through delay i, in place (at most two channels). */
    static void process (Pair& pair, juce::AudioBuffer<float>& buffer) noexcept;

private:
    std::vector<float> buffer;
    int write = 0;
    int size = 0;
    int delay = 0;
};

} // namespace zv::Grelm2
