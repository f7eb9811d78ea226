#pragma once

#include "engine/LadderFilter.h"

namespace zv::Grelm2
{
/** Saturating 4-pole low-pass ladder: four bilinear one-poles with feedback k = 3.99999 x resonance,
    soft clipping in the states of stages 1 and 3. DC gain 1 at any resonance.
    Latency: none. No allocation. Coefficients (one tangent) are recomputed only when the cutoff changes. */
class LadderLowPass final : public LadderFilter<LadderLowPass>
{
public:
    LadderLowPass();

    float processSample (float x) override;

    /** F = 1 / (G^4 k + 1). */
    void updateNormaliser() noexcept
    {
        const float G4 = G * G * G * G;
        normaliser = 1.0f / (G4 * k + 1.0f);
    }
};

//==============================================================================
// The per-sample path, inline so that the filter stage's loops can inline it.

inline float LadderLowPass::processSample (float x)
{
    const float xin = x * inputGain;
    const float e = ((((s1 + xin) * G + s2) * G + s3) * G + s4) * normaliser;
    const float u = xin - k * e;

    const float lp1 = G * u + s1;
    s1 = clipper.processSample (G * u - B * lp1);
    const float lp2 = G * lp1 + s2;
    s2 = G * lp1 - B * lp2;
    const float lp3 = G * lp2 + s3;
    s3 = clipper.processSample (G * lp2 - B * lp3);
    s4 = G * lp3 - B * e;

    return e * outputGain;
}
} // namespace zv::Grelm2
