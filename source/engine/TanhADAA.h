#pragma once

#include "engine/AdaaBase.h"

namespace zv::Grelm2
{
/** Exact tanh with log cosh as its antiderivative (double precision, C library). Latency: half a
    sample, as every ADAA1 shaper (reported as 0). */
class TanhADAA final : public AdaaBase
{
public:
    void nonlinearityBlock (double* out, const double* in, int numSamples) const noexcept override;
    double nonlinearity (double x) const noexcept override;
    void antiderivativeBlock (double* out, const double* in, int numSamples) const noexcept override;
    double antiderivative (double x) const noexcept override;
};
} // namespace zv::Grelm2
