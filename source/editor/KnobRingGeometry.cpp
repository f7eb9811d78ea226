/*
 * Computes where a ring knob's arcs and LFO dots lie. KnobRingGeometry::make derives the ring from
 * the knob's area, value and modulation. LfoDotTrail::make then places one channel's dot, plus
 * evenly spaced trail points from its previous output, on that channel's orbit; getBounds gives
 * the area they cover.
 */
#include "editor/KnobRingGeometry.h"

#include <cmath>

namespace zv::Grelm2
{
KnobRingGeometry KnobRingGeometry::make (juce::Rectangle<float> area, float sliderPos, float start, float end,
                                         float modulationAmount, float hoverProgress) noexcept
{
    KnobRingGeometry g;
    g.centre = area.getCentre();
    // The hover progress adds up to one pixel, so the ring swells slightly under the mouse.
    g.diameter = juce::jmin (area.getWidth(), area.getHeight()) - 1.0f + hoverProgress;
    g.outerRadius = 0.45f * g.diameter;
    g.thickness = 0.038f * g.diameter;
    g.startAngle = start;
    g.endAngle = end;
    g.valueAngle = start + sliderPos * (end - start);
    g.modulation = modulationAmount;
    // Keeps the last `modulation` fraction of the value arc: start -2.4, value 0.6 and modulation
    // 0.25 give -2.4 + 3.0 * 0.75 = -0.15.
    g.splitAngle = modulationAmount > 0.0f ? start + (g.valueAngle - start) * (1.0f - modulationAmount) : g.valueAngle;
    return g;
}

float KnobRingGeometry::getDotRadius() const noexcept
{
    return juce::jmax (thickness * 0.5f, 1.5f);
}

float KnobRingGeometry::getDotOrbit (int channel) const noexcept
{
    const auto r = getDotRadius();
    // Any channel other than 0 takes the inner orbit; both sit 1.5 dot radii clear of the ring.
    return channel == 0 ? outerRadius + 1.5f * r : outerRadius - thickness - 1.5f * r;
}

float KnobRingGeometry::getDotAngle (float lfoOutput) const noexcept
{
    const auto span = (valueAngle - startAngle) * modulation;
    // With the example above, span is 0.75, so output 0.5 lands at 0.225 and output 1 at the split
    // angle.
    return valueAngle - span * juce::jlimit (0.0f, 1.0f, lfoOutput);
}

juce::Point<float> KnobRingGeometry::getPointAt (float angle, float radius) const noexcept
{
    // Negative cosine for y turns clockwise in screen coordinates, where y grows downward.
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

float LfoDotTrail::getTrailAlpha (int index) noexcept
{
    // Index 0 gets 0.99, index 19 about 0.82.
    return std::pow (0.99f, static_cast<float> (index + 1));
}

int LfoDotTrail::countTrailDots (float fromAngle, float toAngle, int waveform) noexcept
{
    const auto distance = std::abs (toAngle - fromAngle);
    // Distance 0.12 gives ceil(2.4) = 3; zero distance is clamped up to 1, which the next test
    // turns into no trail.
    const auto n = juce::jlimit (1, maxTrailDots, static_cast<int> (std::ceil (distance / trailStep)));
    const bool ramp = waveform == 3 || waveform == 4;

    if (n == 1 || (ramp && distance > rampJumpLimit))
        return 0;
    return n;
}

LfoDotTrail LfoDotTrail::make (const KnobRingGeometry& ring, int channel, float displayed, float previous,
                               bool withTrail, int waveform) noexcept
{
    LfoDotTrail dots;
    dots.radius = ring.getDotRadius();
    const auto orbit = ring.getDotOrbit (channel);
    const auto angle = ring.getDotAngle (displayed);
    dots.dot = ring.getPointAt (angle, orbit);

    if (withTrail)
    {
        const auto from = ring.getDotAngle (previous);
        dots.trailCount = countTrailDots (from, angle, waveform);
        // Points start at the previous angle and stop one step short of the dot itself.
        for (int i = 0; i < dots.trailCount; ++i)
            dots.trail[static_cast<size_t> (i)] = ring.getPointAt (from + (static_cast<float> (i) / static_cast<float> (dots.trailCount)) * (angle - from), orbit);
    }
    return dots;
}

juce::Rectangle<float> LfoDotTrail::getBounds (float margin) const noexcept
{
    auto area = juce::Rectangle<float> (dot, dot);
    for (int i = 0; i < trailCount; ++i)
        area = area.getUnion (juce::Rectangle<float> (trail[static_cast<size_t> (i)], trail[static_cast<size_t> (i)]));
    // Growing by the dot radius covers whole discs, not just their centres.
    return area.expanded (radius + margin);
}
} // namespace zv::Grelm2
