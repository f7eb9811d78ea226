#pragma once

#include "engine/TanhADAA1LUT.h"
#include "engine/VectorMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace zv::Grelm2
{
/** One channel of first-order antiderivative antialiasing on a shared tanh table: the arithmetic of
    AdaaBase::process (double precision, the midpoint rule for tiny steps, non-finite input as 0),
    calling the table's final type directly, so the lookups inline instead of two virtual calls
    per sample. Latency: half a sample. No allocation. */
class TanhAdaaChannel
{
public:
    using Table = TanhADAA1LUT<262144>;

    void reset() noexcept { x1 = F1 = 0.0; }

    float processSample (const Table& table, float input) noexcept
    {
        const double x = std::isfinite (input) ? static_cast<double> (input) : 0.0;
        const double d = x - x1;
        double y, F;

        if (std::abs (d) < 1.0e-7)
        {
            y = table.nonlinearity ((x + x1) * 0.5);
            F = F1 + y * d;
        }
        else
        {
            F = table.antiderivative (x);
            y = (F - F1) / d;
        }

        x1 = x;
        F1 = F;
        return static_cast<float> (y);
    }

    /** As processSample over the block. The table reads come first, in a pass of their own: they are
        independent, so many are in flight at once, where the per-sample loop waited on each miss.
        The difference quotients then run two at a time. */
    void process (const Table& table, float* data, int numSamples) noexcept
    {
        constexpr int chunk = 64;
        // Slot 0 holds the previous sample's input and antiderivative, sample i of the chunk slot i + 1.
        double xs[chunk + 1], Fs[chunk + 1];
        xs[0] = x1;
        Fs[0] = F1;

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = juce::jmin (chunk, numSamples - start);
            float* const block = data + start;

            for (int i = 0; i < count; ++i)
            {
                xs[i + 1] = std::isfinite (block[i]) ? static_cast<double> (block[i]) : 0.0;
                Fs[i + 1] = table.antiderivative (xs[i + 1]);
            }

            // One sample by the rule: the midpoint replaces the quotient for a tiny step, and the
            // antiderivative it advances to is the one the next sample starts from.
            const auto one = [&] (int i) noexcept
            {
                const double x = xs[i + 1], previousX = xs[i];
                const double d = x - previousX;

                if (std::abs (d) < 1.0e-7)
                {
                    const double y = table.nonlinearity ((x + previousX) * 0.5);
                    Fs[i + 1] = Fs[i] + y * d;
                    block[i] = static_cast<float> (y);
                }
                else
                {
                    block[i] = static_cast<float> ((Fs[i + 1] - Fs[i]) / d);
                }
            };

            using vmath::Vec2d;
            const auto tiny = Vec2d::broadcast (1.0e-7);
            int i = 0;

            for (; i + 2 <= count; i += 2)
            {
                const auto d = Vec2d::load (xs + i + 1) - Vec2d::load (xs + i);

                if (vmath::anyLane (vmath::lessThan (vmath::absolute (d), tiny)))
                {
                    one (i);
                    one (i + 1);
                    continue;
                }

                vmath::storeAsFloats ((Vec2d::load (Fs + i + 1) - Vec2d::load (Fs + i)) / d, block + i);
            }

            for (; i < count; ++i)
                one (i);

            xs[0] = xs[count];
            Fs[0] = Fs[count];
        }

        x1 = xs[0];
        F1 = Fs[0];
    }

private:
    double x1 = 0.0;
    double F1 = 0.0;
};
} // namespace zv::Grelm2
