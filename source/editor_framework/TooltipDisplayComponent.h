#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::pluginCore
{
/** A one-line strip inside the editor that shows the tooltip of the control under the mouse instead of
    a floating tooltip window. Words between pairs of "**" are drawn in the bold font and the emphasis
    colour. Shows only tooltips of components inside its own editor, and only while the host window is
    in front. Its 40 ms poll compares texts and pointers; it repaints only when the tooltip changed. */
class TooltipDisplayComponent : public juce::Component,
                                public juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xc32aada,
        textColourId = 0xc32aadb,
        emphasisedTextColourId = 0xc32aadc,
        idleTextColourId = 0xc32aadd
    };

    TooltipDisplayComponent();
    ~TooltipDisplayComponent() override;

    /** Replaces both fonts; resized() then sets their heights. */
    void setFonts (const juce::Font& regular, const juce::Font& bold);

    /** Rebuilds the drawn text from the current tooltip and repaints. */
    void updateText();

    const juce::String& getTooltipText() const noexcept { return tooltipText; }
    const juce::AttributedString& getAttributedText() const noexcept { return text; }
    const juce::Font& getRegularFont() const noexcept { return regularFont; }
    const juce::Font& getBoldFont() const noexcept { return boldFont; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    /** One poll of the mouse; the timer calls it every 40 ms. */
    void timerCallback() override;

protected:
    /** The component under the desktop's main mouse (none for touch). Tests stand in for the mouse here. */
    virtual juce::Component* findComponentUnderMouse() const;

private:
    juce::String tooltipText;
    juce::String idleText;
    juce::Font regularFont { 14.0f };
    juce::Font boldFont { 14.0f, juce::Font::bold };
    const juce::Component* lastComponent = nullptr; // compared only, never dereferenced
    juce::String lastTooltip;
    juce::AttributedString text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipDisplayComponent)
};
} // namespace zv::pluginCore
