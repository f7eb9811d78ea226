#pragma once

#include "engine/AdaaBase.h"
#include "engine/SharedTable.h"
#include "engine/TanhADAA.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

namespace zv::Grelm2
{
/** Table-driven tanh ADAA1: tanh over [-16, 16] in N points, log cosh over [-32, 32] in 2N points.
    Lookups clamp to +-16 and interpolate linearly; beyond +-16 the antiderivative continues as a
    straight line of slope tanh(16), so steps between large inputs still give +-1 rather than 0.
    The tables (about 6 MB for N = 262144) are read-only and shared by every object of the process
    (see SharedTable): the first constructor builds them, never the audio thread. Latency: half a
    sample, as every ADAA1 shaper (reported as 0). */
template <int N>
class TanhADAA1LUT final : public AdaaBase
{
public:
    TanhADAA1LUT() : tables (SharedTable<Tables>::get()) {}

    void nonlinearityBlock (double* out, const double* in, int numSamples) const noexcept override
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = nonlinearity (in[i]);
    }

    double nonlinearity (double x) const noexcept override
    {
        return tables->tanh.processSampleUnchecked (clampToTable (x));
    }

    void antiderivativeBlock (double* out, const double* in, int numSamples) const noexcept override
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = antiderivative (in[i]);
    }

    double antiderivative (double x) const noexcept override
    {
        const auto& t = *tables;
        const double magnitude = std::abs (x);

        if (magnitude > tableLimit)  // log cosh is even and straight out here
            return t.edgeValue + t.edgeSlope * (magnitude - tableLimit);

        return t.logCosh.processSampleUnchecked (clampToTable (x));
    }

private:
    static constexpr double tableLimit = 16.0;

    struct Tables
    {
        Tables()
        {
            TanhADAA exact;
            tanh.initialise ([&exact] (double x) { return exact.nonlinearity (x); }, -tableLimit, tableLimit, (size_t) N);
            logCosh.initialise ([&exact] (double x) { return exact.antiderivative (x); }, -2.0 * tableLimit, 2.0 * tableLimit, (size_t) (2 * N));
            edgeValue = logCosh.processSampleUnchecked (tableLimit);
            edgeSlope = exact.nonlinearity (tableLimit);
        }

        juce::dsp::LookupTableTransform<double> tanh;
        juce::dsp::LookupTableTransform<double> logCosh;
        double edgeValue = 0.0;
        double edgeSlope = 1.0;
    };

    // NaN lands on the lower edge, so the table index is always defined.
    static double clampToTable (double x) noexcept
    {
        return x > -tableLimit ? (x < tableLimit ? x : tableLimit) : -tableLimit;
    }

    std::shared_ptr<const Tables> tables;
};
} // namespace zv::Grelm2
