#include "engine/StateVariableBandPass.h"

#include "utilities/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
using detail::limitCutoff;

StateVariableBandPass::StateVariableBandPass()
{
    updateCoefficients (true);
}

void StateVariableBandPass::reset()
{
    s1 = s2 = 0.0f;
}

void StateVariableBandPass::prepare (float sampleRate, int)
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

void StateVariableBandPass::setCutoff (float hz, bool force)
{
    if (force || ! pluginCore::approximatelyEqual (hz, pendingCutoff))
    {
        pendingCutoff = hz;
        dirty = true;
        cutoffChanged = true;
    }
}

void StateVariableBandPass::setResonance (float amount)
{
    const float q = qFor (amount);

    if (! pluginCore::approximatelyEqual (q, pendingQ))
    {
        pendingQ = q;
        dirty = true;
        qChanged = true;
    }
}

void StateVariableBandPass::updateCoefficients (bool newCutoff) noexcept
{
    // Double precision as in JUCE's state-variable filter; the tangent only when the cutoff moved.
    if (newCutoff)
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / filterRate));

    R2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

void StateVariableBandPass::applyPendingParameters() noexcept
{
    if (cutoffChanged)
        cutoff = limitCutoff (pendingCutoff, getMaximumCutoff());

    if (qChanged)
        resonance = pendingQ;

    updateCoefficients (cutoffChanged);
    dirty = cutoffChanged = qChanged = false;
}

StateVariableBandPass::Coefficients StateVariableBandPass::getCoefficients() noexcept
{
    if (dirty)
        applyPendingParameters();

    return { g, R2, h };
}

void StateVariableBandPass::setControls (float hz, float q) noexcept
{
    // Called with no change pending (after getCoefficients); the tangent only if the cutoff moved.
    pendingCutoff = hz;
    pendingQ = q;
    cutoffChanged = cutoffChanged || limitCutoff (hz, getMaximumCutoff()) != cutoff;
    qChanged = true;
    applyPendingParameters();
}

void StateVariableBandPass::processBlock (float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}
} // namespace zv::Grelm2
