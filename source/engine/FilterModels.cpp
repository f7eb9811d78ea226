#include "engine/FilterModels.h"

#include "core/MathUtils.h"

#include <cmath>

namespace zv::Grelm2
{
using detail::limitCutoff;

//==============================================================================
GrelmProLowPassFilter::GrelmProLowPassFilter()
{
    setCutoff (0.0f, false);
    setResonance (0.0f);
}

void GrelmProLowPassFilter::reset()
{
    s1 = s2 = s3 = s4 = 0.0f;
}

void GrelmProLowPassFilter::prepare (float sampleRate, int)
{
    // An unusable rate would turn every coefficient into NaN; keep the last good state instead.
    if (! (sampleRate > 0.0f))
        return;

    if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
    {
        currentSampleRate = sampleRate;
        maximumCutoff = maximumCutoffRatio * sampleRate;
        inverseSampleRate = 1.0f / sampleRate;
        setCutoff (requestedCutoff, true);
    }

    reset();
}

void GrelmProLowPassFilter::processBlock (float* data, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}

//==============================================================================
GrelmProHiPassFilter::GrelmProHiPassFilter()
{
    setCutoff (0.0f, false);
    setResonance (0.0f);
}

void GrelmProHiPassFilter::reset()
{
    s1 = s2 = s3 = s4 = 0.0f;
}

void GrelmProHiPassFilter::prepare (float sampleRate, int)
{
    if (! (sampleRate > 0.0f))
        return;

    if (! pluginCore::approximatelyEqual (sampleRate, currentSampleRate))
    {
        currentSampleRate = sampleRate;
        maximumCutoff = maximumCutoffRatio * sampleRate;
        inverseSampleRate = 1.0f / sampleRate;
        setCutoff (requestedCutoff, true);
        prepared = true;
    }

    reset();
}


void GrelmProHiPassFilter::processBlock (float* data, int numSamples)
{
    if (! prepared)
        return;

    for (int i = 0; i < numSamples; ++i)
        data[i] = processSample (data[i]);
}

//==============================================================================
GrelmProBandPassFilter::GrelmProBandPassFilter()
{
    svf.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    // JUCE sizes the filter's state only in prepare; doing it once here at JUCE's default rate
    // makes a model used before the host's prepare a working filter instead of an out-of-bounds write.
    svf.prepare ({ 44100.0, 1, 1 });
}

void GrelmProBandPassFilter::reset()
{
    svf.reset();
}

void GrelmProBandPassFilter::prepare (float sampleRate, int maxBlockSize)
{
    if (! (sampleRate > 0.0f))
        return;

    svf.prepare ({ (double) sampleRate, (juce::uint32) juce::jmax (1, maxBlockSize), 1 });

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
    const float q = 0.4f + 24.6f * amount;

    if (! pluginCore::approximatelyEqual (q, pendingQ))
    {
        pendingQ = q;
        dirty = true;
        qChanged = true;
    }
}

void GrelmProBandPassFilter::applyPendingParameters() noexcept
{
    // Each JUCE setter recomputes the coefficients (a tangent), so only what changed is set.
    if (cutoffChanged)
    {
        const float rate = currentSampleRate > 0.0f ? currentSampleRate : 44100.0f;
        svf.setCutoffFrequency (limitCutoff (pendingCutoff, maximumCutoffRatio * rate));
    }

    if (qChanged)
        svf.setResonance (pendingQ);

    dirty = cutoffChanged = qChanged = false;
}

float GrelmProBandPassFilter::processSample (float x)
{
    if (dirty)
        applyPendingParameters();

    return svf.processSample (0, clipper.processSample (x));
}

void GrelmProBandPassFilter::processBlock (float* data, int numSamples)
{
    if (dirty)
        applyPendingParameters();

    clipper.processBlock (data, numSamples);

    for (int i = 0; i < numSamples; ++i)
        data[i] = svf.processSample (0, data[i]);
}
} // namespace zv::Grelm2
