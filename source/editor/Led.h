#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zv::Grelm2
{
/** A round LED of two halves: the left half shows the left channel, the right half the right one. */
class Led : public juce::Component,
            public juce::SettableTooltipClient
{
public:
    static constexpr int maxSegments = 8;

    Led();

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setBackgroundColour (juce::Colour c);
    /** Sets a half's colour; true (and a repaint) when it changed. */
    bool setSegmentColour (int segment, juce::Colour c);
    juce::Colour getSegmentColour (int segment) const { return segmentColours[static_cast<size_t> (segment)]; }
    int getNumSegments() const noexcept { return numSegments; }

private:
    int numSegments = 2;
    juce::Path outline;
    std::array<juce::Path, maxSegments> segments;
    juce::Colour backgroundColour { 0xff1e1e1e };
    juce::Colour outlineColour { 0xff1a1a1a };
    std::array<juce::Colour, maxSegments> segmentColours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Led)
};
} // namespace zv::Grelm2
