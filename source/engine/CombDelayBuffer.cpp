/*
 * Sizes the storage behind the inline per-sample delay path. setSize resets every channel's
 * indices and crossfade state; grow keeps each read position's distance behind the write position;
 * clear touches samples only.
 */
#include "engine/CombDelayBuffer.h"

#include "utilities/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
void CombDelayBuffer::setSize (int numChannels, int numSamples)
{
    numChannelsUsed = juce::jmax (1, numChannels);
    size = juce::jmax (1, numSamples);
    samples.setSize (numChannelsUsed, size);
    samples.clear();
    channels.assign ((size_t) numChannelsUsed, ChannelState {});
    fraction = 0.0f;
}

void CombDelayBuffer::grow (int numSamples)
{
    if (numSamples <= size)
        return;

    // Never sized: there are no indices to carry over, so grow falls back to a one-channel
    // setSize.
    if (channels.empty())
    {
        setSize (1, numSamples);
        return;
    }

    const int oldSize = size;
    size = numSamples;
    samples.setSize (numChannelsUsed, size);
    samples.clear();

    for (auto& state : channels)
    {
        // Distance in the old ring: write 2, read 6, old size 8 gives -4 + 8 = 4, so the read
        // lands 4 behind write in the new ring too.
        const auto behindWrite = [&state, oldSize] (int index) noexcept
        {
            const int distance = state.writeIndex - index;
            return distance >= 0 ? distance : distance + oldSize;
        };

        state.readIndexA = wrap (state.writeIndex - behindWrite (state.readIndexA));
        state.readIndexB = wrap (state.writeIndex - behindWrite (state.readIndexB));
    }
}

void CombDelayBuffer::clear() noexcept
{
    samples.clear();
}
} // namespace zv::Grelm2
