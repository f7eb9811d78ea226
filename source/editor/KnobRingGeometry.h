#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zv::Grelm2
{
/** Where a ring knob's parts lie: the ring over the knob's travel, the value arc, the modulation
    segment at the value end of that arc, and the orbits of the two LFO dots (left channel outside the
    ring, right channel inside). Angles are JUCE's: 0 points up, positive is clockwise. The
    look-and-feel draws from this; the modulated knob repaints from it only what its dots cover. */
struct KnobRingGeometry
{
    juce::Point<float> centre;
    float diameter = 0.0f;    ///< grows by up to one pixel under the mouse
    float outerRadius = 0.0f; ///< 0.45 of the diameter
    float thickness = 0.0f;   ///< 0.038 of the diameter
    float startAngle = 0.0f, endAngle = 0.0f, valueAngle = 0.0f;
    float modulation = 0.0f;  ///< the knob's "mod": fraction of the value arc swept by its LFO
    float splitAngle = 0.0f;  ///< the modulation segment runs from here to valueAngle

    /** `area` is where the knob is drawn, `sliderPos` its value as a proportion (0 to 1),
        `hoverProgress` how far its hover animation is (0 to 1). */
    static KnobRingGeometry make (juce::Rectangle<float> area, float sliderPos, float startAngle, float endAngle,
                                  float modulation, float hoverProgress) noexcept;

    bool hasModulation() const noexcept { return modulation > 0.0f; }
    float getMidRadius() const noexcept { return outerRadius - thickness * 0.5f; }
    float getInnerRadius() const noexcept { return outerRadius - thickness; }
    float getDotRadius() const noexcept;
    /** Radius of the dot orbit of channel 0 (left, outside the ring) or 1 (right, inside). */
    float getDotOrbit (int channel) const noexcept;
    /** Where an LFO output (clamped to 0 to 1) puts its dot: 1 at splitAngle, 0 at valueAngle. */
    float getDotAngle (float lfoOutput) const noexcept;
    juce::Point<float> getPointAt (float angle, float radius) const noexcept;
};

/** One channel's LFO dot as drawn: a fading trail from the previous position, then the dot. */
struct LfoDotTrail
{
    static constexpr int maxTrailDots = 20;
    /** Trail dots are spaced about this far apart (radians). */
    static constexpr float trailStep = 0.05f;
    /** Ramps jump back once per cycle: a jump this large (radians) draws no trail. */
    static constexpr float rampJumpLimit = 0.55f;

    std::array<juce::Point<float>, maxTrailDots> trail {};
    int trailCount = 0;
    juce::Point<float> dot;
    float radius = 0.0f;

    /** Alpha of trail dot i (0 nearest the previous position), before the disabled factor. */
    static float getTrailAlpha (int index) noexcept;

    /** Number of trail dots for a move between two angles (0: no trail). `waveform` is the LFO's
        oscillator (3 and 4 are the ramps). */
    static int countTrailDots (float fromAngle, float toAngle, int waveform) noexcept;

    /** The dots of one channel. `withTrail` when the knob has a previous position, its LFO allows
        trails and no jump is pending. */
    static LfoDotTrail make (const KnobRingGeometry& ring, int channel, float displayed, float previous,
                             bool withTrail, int waveform) noexcept;

    /** The area every dot covers, grown by `margin`. */
    juce::Rectangle<float> getBounds (float margin) const noexcept;
};
} // namespace zv::Grelm2
