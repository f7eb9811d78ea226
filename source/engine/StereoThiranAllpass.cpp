#include "engine/StereoThiranAllpass.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace zv::Grelm2
{
void StereoThiranAllpass::setDelay (float samples) noexcept
{
    // JUCE's split: a fraction below 0.618 borrows a whole sample, so the allpass coefficient stays
    // away from the unstable end. Up to 1.618 samples the whole part is then always 0.
    const float delay = juce::jlimit (0.0f, maximumDelay, samples);
    const int whole = (int) std::floor (delay);
    float fraction = delay - (float) whole;

    if (fraction < 0.618f && whole >= 1)
        fraction += 1.0f;

    passThrough = fraction == 0.0f;
    alpha = vmath::Vec4::broadcast ((1.0f - fraction) / (1.0f + fraction));
}
} // namespace zv::Grelm2
