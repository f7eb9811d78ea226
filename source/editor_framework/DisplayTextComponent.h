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

    /** Replaces the whole text, without a change notification. Words longer than maxWordLength are
        broken into pieces of that length, and text beyond maxTextLength is left out (an ellipsis says
        so), so that laying it out takes bounded time whatever the text. */
    void setText (const juce::String& newText);

    /** JUCE's text editor splits a word wider than its line afresh for every line, which grows with the
        square of the word's length (a word of 64 KB took 11 s), and counts a word's characters in 16 bits. */
    static constexpr int maxWordLength = 64;
    static constexpr int maxTextLength = 128 * 1024;

    /** The text as it is shown: over-long words broken with spaces, cut after maxTextLength. */
    static juce::String boundedForLayout (const juce::String& text);

    juce::TextEditor textEditor;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayTextComponent)
};
} // namespace zv::pluginCore
