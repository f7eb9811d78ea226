#pragma once

#include "support/SignalMeasure.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace zv::test
{
/** Energy outside DC and the harmonics of a bin-exact sine (bin k of an FFT of 2^order points),
    in dB relative to the energy of the whole spectrum. With k odd and the FFT length a power of two,
    folded (aliased) harmonics never land on a true harmonic's bin. */
inline double nonHarmonicEnergyDb (const float* signal, int order, int k)
{
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * n), 0.0f);
    std::copy (signal, signal + n, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data());

    double total = 0.0, harmonic = 0.0;

    for (int bin = 0; bin <= n / 2; ++bin)
    {
        const double e = (double) data[(size_t) bin] * (double) data[(size_t) bin];
        total += e;

        if (bin == 0 || bin % k == 0)
            harmonic += e;
    }

    return 10.0 * std::log10 (std::max (total - harmonic, 1.0e-30) / total);
}

/** A sine at exactly bin k of an FFT of n points at rate fs. */
inline std::vector<float> binSine (int numSamples, int n, int k, float amplitude)
{
    std::vector<float> s ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * k * (double) (i % n) / n);

    return s;
}

} // namespace zv::test
