#include "engine/FeedbackComb.h"

#include "utilities/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
FeedbackComb::FeedbackComb()
{
    delayBuffer.setCrossfadeLength (crossfadeSamples);
}

int FeedbackComb::lineLengthFor (float sampleRate) noexcept
{
    if (! (sampleRate > 0.0f))
        return 0;

    // Two samples beyond the longest period: the interpolated read reaches one further.
    const double length = std::ceil ((double) sampleRate / (double) lowestCutoff) + 2.0;
    return (int) juce::jmin (length, (double) maximumLineLength);
}

void FeedbackComb::reset()
{
    delayBuffer.clear();
}

void FeedbackComb::prepare (float sampleRate, int)
{
    delayBuffer.grow (lineLengthFor (sampleRate));

    if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
    {
        currentSampleRate = sampleRate;
        markDirty();
    }

    reset();
}

void FeedbackComb::setCutoff (float hz, bool force)
{
    if (! force && pluginCore::approximatelyEqual (hz, cutoff))
        return;

    cutoff = hz;
    markDirty();
}

void FeedbackComb::setResonance (float amount)
{
    if (pluginCore::approximatelyEqual (amount, resonance))
        return;

    resonance = amount;
    markDirty();
}

void FeedbackComb::applyPendingParameters() noexcept
{
    feedback = -0.999f * resonance;

    // Unprepared (rate 0), a cutoff of 0 or a NaN would make the period meaningless; they give a
    // zero delay, and no period may exceed the line.
    float q = currentSampleRate / cutoff;

    if (! (q > 0.0f))
        q = 0.0f;

    q = juce::jmin (q, (float) delayBuffer.getSize());

    integerDelay = (int) q;
    fractionalDelay = q - (float) integerDelay;
    delayBuffer.setDelay ((float) integerDelay);
}

float FeedbackComb::processSampleWith (float x, float delay, float feedbackGain) noexcept
{
    delayBuffer.setDelay (delay);
    return processAtCurrentDelay (x, feedbackGain);
}

float FeedbackComb::processAtCurrentDelay (float x, float feedbackGain) noexcept
{
    // The clipper's vector form in one lane: the same value for any finite input, without the
    // scalar form's branches, which noise in the loop makes unpredictable.
    const auto read = vmath::Vec4::broadcast (delayBuffer.readInterpolated (0, fractionalDelay));
    alignas (16) float lanes[4];
    clipper.processVector (read).store (lanes);
    const float delayed = lanes[0];
    const float y = x + feedbackGain * delayed;
    delayBuffer.pushSample (0, y);
    return y;
}

float FeedbackComb::processSample (float x)
{
    applyIfDirty();
    // processSampleWith (x, integerDelay, feedback) without its setDelay: every change of the
    // integer delay has already been passed to the line, and passing the same delay again changes
    // nothing, crossfading or not.
    return processAtCurrentDelay (x, feedback);
}

void FeedbackComb::processWithControls (float* data, const float* cutoffs, const float* resonances, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        setCutoff (cutoffs[i], false);
        setResonance (resonances[i]);
        data[i] = processSample (data[i]);
    }
}

void FeedbackComb::processBlock (float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}
} // namespace zv::Grelm2
