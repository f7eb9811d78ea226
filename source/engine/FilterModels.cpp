#include "engine/FilterModels.h"

#include "utilities/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
using detail::limitCutoff;

//==============================================================================
// Both ladders start at cutoff 0 and resonance 0: k = 0, gains 1, G = 0, B = -1, normaliser 1.
GrelmProLowPassFilter::GrelmProLowPassFilter()
{
    setCutoff (0.0f, false);
    setResonance (0.0f);
}

GrelmProHiPassFilter::GrelmProHiPassFilter()
{
    setCutoff (0.0f, false);
    setResonance (0.0f);
}

//==============================================================================
GrelmProBandPassFilter::GrelmProBandPassFilter()
{
    updateCoefficients (true);
}

void GrelmProBandPassFilter::reset()
{
    s1 = s2 = 0.0f;
}

void GrelmProBandPassFilter::prepare (float sampleRate, int)
{
    if (! (sampleRate > 0.0f))
        return;

    // As a state-variable filter's prepare: cleared, coefficients for the new rate.
    filterRate = (double) sampleRate;
    reset();
    updateCoefficients (true);

    if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
    {
        currentSampleRate = sampleRate;
        dirty = true;
        cutoffChanged = true;  // the limit moved with the rate
    }
}

void GrelmProBandPassFilter::setCutoff (float hz, bool force)
{
    if (force || ! pluginCore::approximatelyEqual (hz, pendingCutoff))
    {
        pendingCutoff = hz;
        dirty = true;
        cutoffChanged = true;
    }
}

void GrelmProBandPassFilter::setResonance (float amount)
{
    const float q = qFor (amount);

    if (! pluginCore::approximatelyEqual (q, pendingQ))
    {
        pendingQ = q;
        dirty = true;
        qChanged = true;
    }
}

void GrelmProBandPassFilter::updateCoefficients (bool newCutoff) noexcept
{
    // Double precision as in JUCE's state-variable filter; the tangent only when the cutoff moved.
    if (newCutoff)
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / filterRate));

    R2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

void GrelmProBandPassFilter::applyPendingParameters() noexcept
{
    if (cutoffChanged)
        cutoff = limitCutoff (pendingCutoff, getMaximumCutoff());

    if (qChanged)
        resonance = pendingQ;

    updateCoefficients (cutoffChanged);
    dirty = cutoffChanged = qChanged = false;
}

GrelmProBandPassFilter::Coefficients GrelmProBandPassFilter::getCoefficients() noexcept
{
    if (dirty)
        applyPendingParameters();

    return { g, R2, h };
}

void GrelmProBandPassFilter::setControls (float hz, float q) noexcept
{
    // Called with no change pending (after getCoefficients); the tangent only if the cutoff moved.
    pendingCutoff = hz;
    pendingQ = q;
    cutoffChanged = cutoffChanged || limitCutoff (hz, getMaximumCutoff()) != cutoff;
    qChanged = true;
    applyPendingParameters();
}

void GrelmProBandPassFilter::processBlock (float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}
} // namespace zv::Grelm2
