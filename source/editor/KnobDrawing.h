#pragma once

namespace zv::Grelm2
{
// The geometry of a modulated knob's ring and LFO dots (angles in radians, JUCE's: 0 up, clockwise).

/** Where the value arc turns into the modulation segment: that segment is the last `modulation`
    (0 to 1) of the arc from the start angle to the value angle. */
float modulationSplitAngle (float startAngle, float valueAngle, float modulation) noexcept;

/** The angle of an LFO dot: an output of 1 sits at the start of the modulation segment (the value
    angle minus the span), 0 at the value angle. */
float lfoDotAngle (float valueAngle, float span, float output) noexcept;

/** How many fading dots trail a dot that moved by `movement` radians since the last refresh: one per
    0.05 rad, at most 20; none for a step under 0.05 rad, or for a ramp (waveforms 3 and 4) jumping back
    by more than 0.55 rad. */
int countTrailDots (float movement, int waveform) noexcept;
} // namespace zv::Grelm2
