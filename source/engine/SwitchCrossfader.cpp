/*
 * Switches a stage on or off with a 10 ms crossfade between its dry and processed buffers. setOn
 * flips an atomic flag and retargets two complementary gain ramps. While the ramps move, process
 * sums both buffers; otherwise it copies whichever buffer the flag selects. prepare sizes the work
 * buffer and snaps the ramps to the current state.
 */
#include "engine/SwitchCrossfader.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
void SwitchCrossfader::prepare (double sampleRate, int blockSize, int numChannels)
{
    if (work.getNumChannels() != numChannels || work.getNumSamples() != blockSize)
        work.setSize (numChannels, blockSize, false, false, true);

    const bool isOff = off.load();
    // Because 0.01f sits just below 0.01, 48 kHz gives 479 steps.
    const int steps = (int) std::floor (sampleRate * (double) 0.01f);
    processedGain.reset (steps);
    dryGain.reset (steps);
    processedGain.setCurrentAndTargetValue (isOff ? 0.0f : 1.0f);
    dryGain.setCurrentAndTargetValue (isOff ? 1.0f : 0.0f);
}

void SwitchCrossfader::setOn (bool shouldBeOn) noexcept
{
    const bool newOff = ! shouldBeOn;

    // exchange returns the old flag, so only a real change retargets the ramps.
    if (off.exchange (newOff) == newOff)
        return;

    processedGain.setTargetValue (newOff ? 0.0f : 1.0f);
    dryGain.setTargetValue (newOff ? 1.0f : 0.0f);
}

void SwitchCrossfader::copyInto (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination, int numSamples) noexcept
{
    // Same buffer: it already holds the data.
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

    // Checking one ramp is enough, because both share a step count and are always retargeted
    // together.
    if (processedGain.isSmoothing())
    {
        work.makeCopyOf (dry, true);
        dryGain.applyGain (work, numSamples);

        copyInto (processed, out, numSamples);
        processedGain.applyGain (out, numSamples);

        if (! work.hasBeenCleared())
        {
            const int channels = std::min (work.getNumChannels(), out.getNumChannels());
            // Read once before the loop, because copyFrom clears the flag; when out was flagged
            // clear its samples may be stale, so the dry part is copied rather than added.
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
