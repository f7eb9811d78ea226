/*
 * Runs one LFO channel's wavetable oscillator, with a smoothing ramp around stops and restarts so
 * the output never jumps. setRate picks the mode. A non-zero applied rate runs the wavetable,
 * after first playing out the restart ramp while ramping is set. Rate 0 freezes the oscillator and
 * outputs the ramp, which either holds lastOutput or glides to 0. getNextSample and render give
 * the same sequence; every path records the last wavetable value in lastOutput, which the next
 * stop or restart ramps from or to.
 */
#include "engine/ChannelLfo.h"

#include "utilities/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace zv::Grelm2
{
ChannelLfo::ChannelLfo (bool shouldReturnToZero, int initialWaveform, float startPhase, float minimum, float maximum)
    : wavetable (startPhase, minimum, maximum),
      returnToZero (shouldReturnToZero),
      randomMinimum (minimum),
      randomMaximum (maximum),
      waveform (initialWaveform)
{
    wavetable.setWaveform (initialWaveform);
    random.setDecorrelation (0.0f);
    random.setFrequency (0.0f);
}

float ChannelLfo::getNextSample() noexcept
{
    if (! pluginCore::approximatelyEqual (appliedRate, 0.0f))
    {
        if (ramping)
        {
            const float value = resetRamp.getNextValue();

            // The restart ramp aims at lastOutput, so on arrival the wavetable takes over; it has
            // not advanced during the glide, so it resumes from the stopped phase.
            if (pluginCore::approximatelyEqual (value, lastOutput))
                ramping = false;

            return value;
        }

        lastOutput = wavetable.getNextSample();
        return lastOutput;
    }

    // Stopped: the ramp glides to 0 with return-to-zero, otherwise it keeps returning its held
    // target.
    return resetRamp.isSmoothing() ? resetRamp.getNextValue() : resetRamp.getTargetValue();
}

void ChannelLfo::render (float* out, int numSamples) noexcept
{
    int i = 0;

    if (pluginCore::approximatelyEqual (appliedRate, 0.0f))
    {
        for (; i < numSamples && resetRamp.isSmoothing(); ++i)
            out[i] = resetRamp.getNextValue();

        std::fill (out + i, out + numSamples, resetRamp.getTargetValue());
        return;
    }

    // A restart glide is drawn sample by sample; once it ends, the rest of the block goes to the
    // wavetable in one call.
    for (; i < numSamples && ramping; ++i)
        out[i] = getNextSample();

    if (i < numSamples)
    {
        wavetable.render (out + i, numSamples - i);
        // Needed so that a later stop holds, or a restart returns to, the last value actually
        // output.
        lastOutput = out[numSamples - 1];
    }
}

bool ChannelLfo::isRunningFreely() const noexcept
{
    return ! pluginCore::approximatelyEqual (appliedRate, 0.0f) && ! ramping;
}

void ChannelLfo::renderPair (ChannelLfo& a, float* outA, ChannelLfo& b, float* outB, int numSamples) noexcept
{
    // Any glide or stop needs the per-channel path; the joint wavetable render is only for two
    // oscillators that both run freely.
    if (numSamples <= 0 || ! a.isRunningFreely() || ! b.isRunningFreely())
    {
        a.render (outA, numSamples);
        b.render (outB, numSamples);
        return;
    }

    WavetableOscillator::renderPair (a.wavetable, outA, b.wavetable, outB, numSamples);
    a.lastOutput = outA[numSamples - 1];
    b.lastOutput = outB[numSamples - 1];
}

void ChannelLfo::renderFour (ChannelLfo* const (&lfos)[4], float* const (&outs)[4], int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // One LFO that is not running freely sends all four through render, one by one.
    for (auto* lfo : lfos)
    {
        if (! lfo->isRunningFreely())
        {
            for (int k = 0; k < 4; ++k)
                lfos[k]->render (outs[k], numSamples);

            return;
        }
    }

    WavetableOscillator::renderFour ({ &lfos[0]->wavetable, &lfos[1]->wavetable, &lfos[2]->wavetable, &lfos[3]->wavetable },
                                     outs, numSamples);

    for (int k = 0; k < 4; ++k)
        lfos[k]->lastOutput = outs[k][numSamples - 1];
}

void ChannelLfo::setWaveform (int index) noexcept
{
    if (index == waveform)
        return;

    waveform = index;

    // Index 5 and out-of-range indices are stored but leave the current table playing.
    if (index >= 0 && index < WavetableOscillator::numTables)
        wavetable.setWaveform (index);
}

void ChannelLfo::setRate (float hz) noexcept
{
    if (! std::isfinite (hz) || pluginCore::approximatelyEqual (hz, rate.load (std::memory_order_relaxed)))
        return;

    rate.store (hz, std::memory_order_relaxed);
    random.setFrequency (hz);

    // The random oscillator follows every stored rate; the wavetable and ramp react only when the
    // applied rate changes.
    if (pluginCore::approximatelyEqual (hz, appliedRate))
        return;

    appliedRate = hz;
    wavetable.setFrequency (hz);

    if (! pluginCore::approximatelyEqual (hz, 0.0f))
    {
        if (stopped)
        {
            // Glide from the held value back to where the oscillator stopped.
            ramping = true;
            resetRamp.setTargetValue (lastOutput);
        }

        stopped = false;
    }
    else if (returnToZero)
    {
        // Glide to 0 from where the output is now, not from wherever the ramp last rested.
        if (! ramping)
            resetRamp.setCurrentAndTargetValue (lastOutput);

        resetRamp.setTargetValue (0.0f);
        stopped = true;
    }
    else
    {
        // Without return-to-zero the ramp jumps straight to lastOutput, so the output holds with
        // no glide.
        resetRamp.setCurrentAndTargetValue (lastOutput);
        stopped = true;
    }
}
} // namespace zv::Grelm2
