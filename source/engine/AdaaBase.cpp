/*
 * Runs ADAA1 sample by sample: each output is the change in the antiderivative divided by the
 * change in input. x1 and F1 carry the previous input and its antiderivative across blocks;
 * prepare only resets them to zero.
 */
#include "engine/AdaaBase.h"

#include <cmath>

namespace zv::Grelm2
{
void AdaaBase::prepare (int) noexcept
{
    reset();
}

void AdaaBase::reset() noexcept
{
    x1 = 0.0;
    F1 = 0.0;
}

void AdaaBase::process (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double x = std::isfinite (data[i]) ? static_cast<double> (data[i]) : 0.0;
        const double d = x - x1;
        double y, F;

        // A step this small would divide by nearly zero. The curve at the midpoint is used
        // instead, and F is advanced by y × d, so the next quotient starts from a consistent F1.
        if (std::abs (d) < 1.0e-7)
        {
            y = nonlinearity ((x + x1) * 0.5);
            F = F1 + y * d;
        }
        else
        {
            F = antiderivative (x);
            y = (F - F1) / d;
        }

        data[i] = static_cast<float> (y);
        x1 = x;
        F1 = F;
    }
}
} // namespace zv::Grelm2
