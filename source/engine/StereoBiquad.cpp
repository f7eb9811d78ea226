/*
 * Loads coefficients into the two-channel biquad, clears its state and flushes tiny states to
 * zero; every lane gets the same value, so both channels run one filter.
 */
#include "engine/StereoBiquad.h"

#include <juce_dsp/juce_dsp.h>

namespace zv::Grelm2
{
void StereoBiquad::setCoefficients (const std::array<float, 6>& raw) noexcept
{
    using vmath::Vec4;
    // Dividing by a0 normalises all five coefficients; a zero a0 gives all-zero coefficients
    // instead of a division by zero.
    const float a0Inverse = raw[3] != 0.0f ? 1.0f / raw[3] : 0.0f;
    b0 = Vec4::broadcast (raw[0] * a0Inverse);
    b1 = Vec4::broadcast (raw[1] * a0Inverse);
    b2 = Vec4::broadcast (raw[2] * a0Inverse);
    a1 = Vec4::broadcast (raw[4] * a0Inverse);
    a2 = Vec4::broadcast (raw[5] * a0Inverse);
}

void StereoBiquad::reset() noexcept
{
    s0 = s1 = vmath::Vec4::broadcast (0.0f);
}

void StereoBiquad::snapToZero() noexcept
{
    for (auto* state : { &s0, &s1 })
    {
        // The lanes pass through memory because JUCE's flush works on one float at a time.
        alignas (16) float lanes[4];
        state->store (lanes);

        for (auto& x : lanes)
            juce::dsp::util::snapToZero (x);

        *state = vmath::Vec4::load (lanes);
    }
}
} // namespace zv::Grelm2
