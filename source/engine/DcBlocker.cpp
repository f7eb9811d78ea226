/*
 * Derives the one-pole radius R = exp(-2π · corner / rate) with the corner clamped to 0.1..20 Hz,
 * then clears the state.
 */
#include "engine/DcBlocker.h"

namespace zv::Grelm2
{
void DcBlocker::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    if (newSampleRate > 0.0)
    {
        const double corner = juce::jlimit (0.1, 20.0, cutoff);
        R = static_cast<float> (juce::jlimit (1.0e-9, 0.9999999, std::exp (-juce::MathConstants<double>::twoPi * corner / newSampleRate)));
    }

    reset();
}
} // namespace zv::Grelm2
