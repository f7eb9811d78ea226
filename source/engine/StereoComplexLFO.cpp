/*
 * Runs a stereo LFO as two ChannelLfo objects kept at one rate, the right one shifted by
 * setPhaseDifference. Setters touch a channel only when its value differs, and prepare hands the
 * generators the sample rate. When no channel uses the random waveform, rendering goes through
 * ChannelLfo's paired or fourfold renderers; otherwise each channel runs alone and random output
 * is scaled into minimum..maximum here. Every path publishes its final sample to relaxed atomics
 * for the editor.
 */
#include "engine/StereoComplexLFO.h"

#include "utilities/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
// Both channels start identical; the right one's offset comes only from setPhaseDifference.
StereoComplexLFO::StereoComplexLFO (float startPhase, float minimum, float maximum)
    : left (std::make_unique<ChannelLfo> (false, 0, startPhase, minimum, maximum)),
      right (std::make_unique<ChannelLfo> (false, 0, startPhase, minimum, maximum))
{
    // Same seed for the shared generator: both channels draw the same shared sequence.
    left->getRandom().setSharedSeed (0);
    right->getRandom().setSharedSeed (0);
}

void StereoComplexLFO::prepare (float sampleRate)
{
    // Five milliseconds of ramp steps from the float 0.005f, which sits just below 0.005, so 48
    // kHz gives 239 rather than 240; a non-positive rate gives 0 after the jmax.
    const auto steps = (int) std::floor ((double) sampleRate * (double) 0.005f);

    for (auto* channel : { left.get(), right.get() })
    {
        // A non-positive rate leaves the generators' rates as they were, though the ramps are
        // still reset.
        if (sampleRate > 0.0f)
        {
            channel->getRandom().setSampleRate (sampleRate);
            channel->getWavetable().setSampleRate (sampleRate);
        }

        auto& ramp = channel->getResetRamp();

        // Channels that return to zero aim their ramp at 0 before it is reset to the new length.
        if (channel->returnsToZero())
            ramp.setTargetValue (0.0f);

        ramp.reset (juce::jmax (0, steps));
    }
}

void StereoComplexLFO::setWaveform (int index) noexcept
{
    // Stored even when no channel changes, so getWaveform reports the last request.
    waveformIndex.store (index, std::memory_order_relaxed);

    for (auto* channel : { left.get(), right.get() })
        if (channel->getWaveform() != index)
            channel->setWaveform (index);
}

void StereoComplexLFO::setRate (float hz) noexcept
{
    for (auto* channel : { left.get(), right.get() })
        if (! pluginCore::approximatelyEqual (channel->getRate(), hz))
            channel->setRate (hz);
}

void StereoComplexLFO::setPhaseDifference (float cycles) noexcept
{
    if (! std::isfinite (cycles))
        return;

    right->getWavetable().setPhaseOffset (cycles);
    // The wavetable takes the full value, the random generator only its fractional part: 1.25
    // gives offsets 1.25 and 0.25, and decorrelation 1.25. The left channel is untouched.
    right->getRandom().setPhaseOffset (cycles - std::floor (cycles));
    right->getRandom().setDecorrelation (cycles);
}

void StereoComplexLFO::setPhase (double cycles) noexcept
{
    if (! std::isfinite (cycles))
        return;

    // Wrapped into one cycle: -0.25 becomes 0.75.
    const auto phase = (float) (cycles - std::floor (cycles));

    for (auto* channel : { left.get(), right.get() })
    {
        channel->getWavetable().setPhase (phase);
        channel->getRandom().setPhase (phase);
    }
}

float StereoComplexLFO::getNextSample (int channel) noexcept
{
    auto& lfo = getChannel (channel);

    // Random output is scaled here: with minimum 0.2 and maximum 0.6, a raw 0.5 gives 0.4.
    const float value = lfo.getWaveform() == ChannelLfo::randomWaveform
                          ? lfo.getRandom().getNextSample() * (lfo.getMaximum() - lfo.getMinimum()) + lfo.getMinimum()
                          : lfo.getNextSample();

    (channel != 0 ? lastOutputRight : lastOutputLeft).store (value, std::memory_order_relaxed);
    return value;
}

void StereoComplexLFO::render (float* leftOut, float* rightOut, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Neither channel is random, so both run through the paired table renderer.
    if (left->getWaveform() != ChannelLfo::randomWaveform && right->getWaveform() != ChannelLfo::randomWaveform)
    {
        ChannelLfo::renderPair (*left, leftOut, *right, rightOut, numSamples);
        // numSamples is at least 1 here, so the last index is valid.
        lastOutputLeft.store (leftOut[numSamples - 1], std::memory_order_relaxed);
        lastOutputRight.store (rightOut[numSamples - 1], std::memory_order_relaxed);
        return;
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        auto& lfo = getChannel (channel);
        float* out = channel != 0 ? rightOut : leftOut;

        if (lfo.getWaveform() == ChannelLfo::randomWaveform)
        {
            lfo.getRandom().render (out, numSamples);
            const float minimum = lfo.getMinimum();
            const float range = lfo.getMaximum() - minimum;

            for (int i = 0; i < numSamples; ++i)
                out[i] = out[i] * range + minimum;
        }
        else
        {
            lfo.render (out, numSamples);
        }

        (channel != 0 ? lastOutputRight : lastOutputLeft).store (out[numSamples - 1], std::memory_order_relaxed);
    }
}

void StereoComplexLFO::renderBoth (StereoComplexLFO& a, float* aLeft, float* aRight,
                                   StereoComplexLFO& b, float* bLeft, float* bRight, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    ChannelLfo* const lfos[4] = { a.left.get(), a.right.get(), b.left.get(), b.right.get() };

    // A single random oscillator among the four sends both LFOs through render, which then chooses
    // its own path for each pair.
    for (auto* lfo : lfos)
    {
        if (lfo->getWaveform() == ChannelLfo::randomWaveform)
        {
            a.render (aLeft, aRight, numSamples);
            b.render (bLeft, bRight, numSamples);
            return;
        }
    }

    ChannelLfo::renderFour (lfos, { aLeft, aRight, bLeft, bRight }, numSamples);
    a.lastOutputLeft.store (aLeft[numSamples - 1], std::memory_order_relaxed);
    a.lastOutputRight.store (aRight[numSamples - 1], std::memory_order_relaxed);
    b.lastOutputLeft.store (bLeft[numSamples - 1], std::memory_order_relaxed);
    b.lastOutputRight.store (bRight[numSamples - 1], std::memory_order_relaxed);
}

float StereoComplexLFO::getLastOutput (int channel) const noexcept
{
    return (channel != 0 ? lastOutputRight : lastOutputLeft).load (std::memory_order_relaxed);
}

float StereoComplexLFO::getRate() const noexcept
{
    // The left channel's rate stands for both, because setRate gives each channel the same value.
    return left->getRate();
}

} // namespace zv::Grelm2
