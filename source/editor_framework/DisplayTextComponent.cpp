/*
 * Wraps a read-only, multi-line TextEditor in a rounded background inset by one pixel. setText is
 * the way in, and it passes all text through boundedForLayout so that layout cost stays bounded.
 * colourChanged copies this component's colours onto the editor.
 */
#include "editor_framework/DisplayTextComponent.h"

#include <string>

namespace zv::pluginCore
{
DisplayTextComponent::DisplayTextComponent() : textEditor (juce::String())
{
    addAndMakeVisible (textEditor);
    textEditor.setReadOnly (true);
    textEditor.setMultiLine (true, true);
    textEditor.setFont (juce::Font ("arial", 12.0f, juce::Font::plain));
    textEditor.setCaretVisible (false);
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    colourChanged();
}

juce::String DisplayTextComponent::boundedForLayout (const juce::String& text)
{
    std::string shown;
    // The reserve is only a size hint. The string still grows past it if breaks add spaces.
    shown.reserve (juce::jmin (text.getNumBytesAsUTF8(), static_cast<size_t> (maxTextLength) * 4) + 8);

    int wordLength = 0;
    int length = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        // length counts characters, not bytes, so exactly maxTextLength characters are kept. The
        // marker is added only when at least one more character follows, because the loop ends
        // first on empty input.
        if (length++ >= maxTextLength)
        {
            shown += " \xe2\x80\xa6"; // an ellipsis: there was more
            break;
        }

        const auto* start = p.getAddress();
        const auto c = p.getAndAdvance();

        // Whitespace resets the run. Once a run has reached maxWordLength, a space goes before its
        // next character, which starts a new run of 1. For example, a 150-character word becomes
        // pieces of 64, 64 and 22.
        if (juce::CharacterFunctions::isWhitespace (c))
            wordLength = 0;
        else if (++wordLength > maxWordLength)
        {
            shown += ' ';
            wordLength = 1;
        }

        // Copies the encoded bytes of this one character, from its start to the advanced pointer,
        // so multi-byte characters pass through whole.
        shown.append (start, static_cast<size_t> (p.getAddress() - start));
    }

    return juce::String::fromUTF8 (shown.data(), static_cast<int> (shown.size()));
}

void DisplayTextComponent::setText (const juce::String& newText)
{
    textEditor.setText (boundedForLayout (newText), false);
}

void DisplayTextComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (backgroundColourId));
    // The rectangle is inset by half a pixel and shrunk by one. jmax keeps its size non-negative
    // for a component 0 pixels wide.
    g.fillRoundedRectangle (0.5f, 0.5f,
                            juce::jmax (0.0f, static_cast<float> (getWidth()) - 1.0f),
                            juce::jmax (0.0f, static_cast<float> (getHeight()) - 1.0f),
                            2.0f);
}

void DisplayTextComponent::resized()
{
    // The one-pixel gap lets the rounded background show around the editor as a frame.
    textEditor.setBounds (1, 1, juce::jmax (0, getWidth() - 2), juce::jmax (0, getHeight() - 2));
}

void DisplayTextComponent::colourChanged()
{
    // Nothing is copied until a background colour is set, either on this component or in its
    // look-and-feel. Until then the editor keeps its own colours.
    if (! isColourSpecified (backgroundColourId) && ! getLookAndFeel().isColourSpecified (backgroundColourId))
        return;

    const auto background = findColour (backgroundColourId);
    textEditor.setColour (juce::TextEditor::backgroundColourId, background);
    textEditor.setColour (juce::TextEditor::highlightColourId, background.contrasting (0.1f));
    textEditor.setColour (juce::TextEditor::textColourId, findColour (textColourId));
    // setColour alone affects only text added later. This call recolours the text already there.
    textEditor.applyColourToAllText (findColour (textColourId));
}
} // namespace zv::pluginCore
