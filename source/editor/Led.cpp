/*
 * Draws a round indicator split into equal pie slices, each filled with its own colour over a
 * darker disc. resized rebuilds the disc and the slice paths for the current size, and paint fills
 * them. When the LED or its direct parent is disabled, paint draws every slice at half alpha. The
 * setters repaint, and setSegmentColour repaints only when a colour actually changes.
 */
#include "editor/Led.h"

namespace zv::Grelm2
{
Led::Led()
{
    // Every slot, including those beyond numSegments, starts as opaque black.
    segmentColours.fill (juce::Colour (0xff000000));
    setOpaque (true);
}

void Led::setBackgroundColour (juce::Colour c)
{
    backgroundColour = c;
    repaint();
}

bool Led::setSegmentColour (int segment, juce::Colour c)
{
    // Out-of-range indices and unchanged colours return false with no repaint, so a timer can call
    // this on every tick at little cost.
    if (! juce::isPositiveAndBelow (segment, maxSegments) || segmentColours[static_cast<size_t> (segment)] == c)
        return false;

    segmentColours[static_cast<size_t> (segment)] = c;
    repaint();
    return true;
}

void Led::resized()
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    outline.clear();
    outline.addEllipse (0.0f, 0.0f, w, h);

    const auto step = juce::MathConstants<float>::twoPi / static_cast<float> (numSegments);
    for (int i = numSegments - 1; i >= 0; --i)
    {
        // Slice i spans from 2π − (i+1)·step to 2π − i·step in JUCE's clockwise-from-top angles,
        // so with two slices slice 0 is the left half and slice 1 the right half.
        const auto end = juce::MathConstants<float>::twoPi - static_cast<float> (i) * step;
        auto& segment = segments[static_cast<size_t> (i)];
        segment.clear();
        // The 1-pixel inset leaves the dark disc showing as a rim, and jmax keeps the size from
        // going negative on tiny bounds.
        segment.addPieSegment (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), end - step, end, 0.0f);
    }
}

void Led::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (outlineColour);
    g.fillPath (outline);

    auto* parent = getParentComponent();
    // Only the immediate parent is checked, not any further ancestors.
    const bool disabled = ! isEnabled() || (parent != nullptr && ! parent->isEnabled());
    const auto alpha = static_cast<juce::uint8> (disabled ? 128 : 255);

    for (int i = 0; i < numSegments; ++i)
    {
        g.setColour (segmentColours[static_cast<size_t> (i)].withAlpha (alpha));
        g.fillPath (segments[static_cast<size_t> (i)]);
    }
}
} // namespace zv::Grelm2
