/*
 * Gives tanh and its antiderivative log cosh in double precision through the C library, one sample
 * at a time or over a block.
 */
#include "engine/TanhADAA.h"

#include <cmath>

namespace zv::Grelm2
{
void TanhADAA::nonlinearityBlock (double* out, const double* in, int numSamples) const noexcept
{
    for (int i = 0; i < numSamples; ++i)
        out[i] = std::tanh (in[i]);
}

double TanhADAA::nonlinearity (double x) const noexcept
{
    return std::tanh (x);
}

void TanhADAA::antiderivativeBlock (double* out, const double* in, int numSamples) const noexcept
{
    // Past about |x| = 710, cosh exceeds the double range, so log cosh comes out as infinity
    // there.
    for (int i = 0; i < numSamples; ++i)
        out[i] = std::log (std::cosh (in[i]));
}

double TanhADAA::antiderivative (double x) const noexcept
{
    return std::log (std::cosh (x));
}
} // namespace zv::Grelm2
