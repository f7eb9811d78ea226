#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zv::pluginCore
{
/** A read-only, multi-line, word-wrapping text view in a thin rounded frame. */
class DisplayTextComponent : public juce::Component
{
public:
    enum ColourIds
    {
        backgroundColourId = 0xcbdef31,
        textColourId = 0xcbdef32
    };

    DisplayTextComponent();

    /** Replaces the whole text, without a change notification. */
    void setText (const juce::String& newText);

    juce::TextEditor textEditor;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayTextComponent)
};
} // namespace zv::pluginCore
