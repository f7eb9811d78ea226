#pragma once

#include "engine/LadderFilter.h"

namespace zv::Grelm2
{
/** The high-pass counterpart of the ladder: each stage's high-pass output feeds the next.
    Latency: none. No allocation. The block form does nothing until prepared. */
class LadderHighPass final : public LadderFilter<LadderHighPass>
{
public:
    LadderHighPass();

    float processSample (float x) override;

    void processBlock (float* data, int numSamples) override
    {
        if (prepared)
            LadderFilter::processBlock (data, numSamples);
    }

    /** 1 / ((1 - G)^4 k + 1). */
    void updateNormaliser() noexcept
    {
        const float a = 1.0f - G;
        const float a2 = a * a;
        normaliser = 1.0f / (a2 * a2 * k + 1.0f);
    }
};

//==============================================================================
// The per-sample path, inline so that the filter stage's loops can inline it.

inline float LadderHighPass::processSample (float x)
{
    const float a = 1.0f - G;
    const float xin = x * inputGain;
    const float e = ((((xin * a - s1) * a - s2) * a - s3) * a - s4) * normaliser;
    const float u = xin - k * e;

    const float lp1 = G * u + s1;
    s1 = clipper.processSample (G * u - B * lp1);
    const float hp1 = u - lp1;
    const float lp2 = G * hp1 + s2;
    s2 = G * hp1 - B * lp2;
    const float hp2 = hp1 - lp2;
    const float lp3 = G * hp2 + s3;
    s3 = clipper.processSample (G * hp2 - B * lp3);
    const float hp3 = hp2 - lp3;
    s4 = G * hp3 - B * (G * hp3 + s4);

    return e * outputGain;
}
} // namespace zv::Grelm2
