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

void CombDelayBuffer::setDelay (float delaySamples) noexcept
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

void CombDelayBuffer::startCrossfade (ChannelState& state, float delaySamples, bool readIndicesAdvanced) noexcept
{
    state.currentDelay = delaySamples;
    const int r = juce::roundToInt (delaySamples);
    // Inside a read the indices have already moved on for this sample; the new read position has to
    // move with them, or the delay comes out one sample long.
    state.readIndexB = wrap (state.writeIndex - r + (readIndicesAdvanced ? 1 : 0));
    fraction = delaySamples - (float) r;
}

float CombDelayBuffer::valueAt (const float* data, int position, float f) const noexcept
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

void CombDelayBuffer::finishCrossfade (ChannelState& state) noexcept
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

float CombDelayBuffer::readInterpolated (int channel, float fraction0) noexcept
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

void CombDelayBuffer::pushSample (int channel, float sample) noexcept
{
    if (channels.empty())
        return;

    auto& state = channels[(size_t) channel];
    state.writeIndex = wrap (state.writeIndex + 1);
    samples.setSample (channel, state.writeIndex, sample);
}
} // namespace zv::Grelm2
