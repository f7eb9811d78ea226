#include "engine/SampleDelay.h"

namespace zv::Grelm2
{
void SampleDelay::setSize (int n)
{
    if ((int) buffer.size() < n)
        buffer.assign ((size_t) n, 0.0f);

    size = (int) buffer.size();
    clear();
}

void SampleDelay::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    write = 0;
}

namespace
{
    // Copies between a linear block and a ring of the given size, starting at ring position start.
    void copyIntoRing (float* ring, int ringSize, int start, const float* source, int count) noexcept
    {
        const int first = juce::jmin (count, ringSize - start);
        std::copy (source, source + first, ring + start);
        std::copy (source + first, source + count, ring);
    }

    void copyFromRing (const float* ring, int ringSize, int start, float* destination, int count) noexcept
    {
        const int first = juce::jmin (count, ringSize - start);
        std::copy (ring + start, ring + start + first, destination);
        std::copy (ring, ring + (count - first), destination + first);
    }
} // namespace

void SampleDelay::processBlock (float* data, int numSamples) noexcept
{
    if (size <= 0)
        return;

    if (delay < 0 || delay >= size)
    {
        for (int i = 0; i < numSamples; ++i)
            data[i] = processSample (data[i]);
        return;
    }

    // The same as one sample at a time: write a chunk into the ring, then read it back delay samples
    // earlier. Chunks of at most size - delay never overwrite history that is still to be read.
    auto* ring = buffer.data();
    const int chunk = size - delay;
    for (int done = 0; done < numSamples;)
    {
        const int count = juce::jmin (chunk, numSamples - done);
        copyIntoRing (ring, size, write, data + done, count);

        int readIndex = write - delay;
        if (readIndex < 0)
            readIndex += size;
        copyFromRing (ring, size, readIndex, data + done, count);

        write += count;
        if (write >= size)
            write -= size;
        done += count;
    }
}

void SampleDelay::setMaximumDelay (Pair& pair, int n)
{
    for (auto& d : pair)
    {
        d.setSize (n);
        d.clear();
    }
}

void SampleDelay::setDelay (Pair& pair, int n)
{
    for (auto& d : pair)
    {
        if (n < 0)
        {
            d.delay = 0;
            continue;
        }

        // A delay of n needs n + 1 samples of history.
        if (d.size <= n)
            d.setSize (n + 1);

        d.delay = std::min (d.size - 1, n);
    }
}

void SampleDelay::process (Pair& pair, juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = std::min (buffer.getNumChannels(), (int) pair.size());

    for (int ch = 0; ch < channels; ++ch)
        pair[(size_t) ch].processBlock (buffer.getWritePointer (ch), buffer.getNumSamples());
}

} // namespace zv::Grelm2
