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

//==============================================================================
void SwitchCrossfader::prepare (double sampleRate, int blockSize, int numChannels)
{
    if (work.getNumChannels() != numChannels || work.getNumSamples() != blockSize)
        work.setSize (numChannels, blockSize, false, false, true);

    const bool isOff = off.load();
    const int steps = (int) std::floor (sampleRate * (double) 0.01f);
    processedGain.reset (steps);
    dryGain.reset (steps);
    processedGain.setCurrentAndTargetValue (isOff ? 0.0f : 1.0f);
    dryGain.setCurrentAndTargetValue (isOff ? 1.0f : 0.0f);
}

void SwitchCrossfader::setOn (bool shouldBeOn) noexcept
{
    const bool newOff = ! shouldBeOn;

    if (off.exchange (newOff) == newOff)
        return;

    processedGain.setTargetValue (newOff ? 0.0f : 1.0f);
    dryGain.setTargetValue (newOff ? 1.0f : 0.0f);
}

void SwitchCrossfader::copyInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    if (&source == &destination)
        return;

    if (source.hasBeenCleared())
    {
        if (! destination.hasBeenCleared())
            destination.clear();

        return;
    }

    const int channels = std::min (source.getNumChannels(), destination.getNumChannels());

    for (int ch = 0; ch < channels; ++ch)
        destination.copyFrom (ch, 0, source, ch, 0, numSamples);
}

void SwitchCrossfader::process (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& processed, juce::AudioBuffer<float>& out) noexcept
{
    const int numSamples = dry.getNumSamples();

    if (processedGain.isSmoothing())
    {
        work.makeCopyOf (dry, true);
        dryGain.applyGain (work, numSamples);

        copyInto (processed, out, numSamples);
        processedGain.applyGain (out, numSamples);

        if (! work.hasBeenCleared())
        {
            const int channels = std::min (work.getNumChannels(), out.getNumChannels());
            const bool outWasClear = out.hasBeenCleared();

            for (int ch = 0; ch < channels; ++ch)
            {
                if (outWasClear)
                    out.copyFrom (ch, 0, work, ch, 0, numSamples);
                else
                    out.addFrom (ch, 0, work, ch, 0, numSamples);
            }
        }

        return;
    }

    copyInto (off.load (std::memory_order_relaxed) ? dry : processed, out, numSamples);
}

} // namespace zv::Grelm2
