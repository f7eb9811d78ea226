/*
 * Builds a centred message label and two text buttons, and reports through onResult: false for the
 * first button, true for the second. Placement comes from the look-and-feel's dialog interface.
 */
#include "editor_framework/ConfirmDialogComponent.h"

namespace zv::pluginCore
{
ConfirmDialogComponent::ConfirmDialogComponent (const juce::String& message,
                                                const juce::String& button1Text,
                                                const juce::String& button2Text)
    : messageLabel (juce::String(), message), button1 (button1Text), button2 (button2Text)
{
    messageLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (button1);
    addAndMakeVisible (button2);

    button1.onClick = [this]
    {
        if (onResult)
            onResult (false);
    };
    button2.onClick = [this]
    {
        if (onResult)
            onResult (true);
    };

    // Called once here so that opacity and the label's text colour follow the colours in effect at
    // construction, and not only later changes.
    colourChanged();
}

void ConfirmDialogComponent::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
}

void ConfirmDialogComponent::resized()
{
    if (auto* methods = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        methods->layoutConfirmDialog (*this, messageLabel, button1, button2);
}

void ConfirmDialogComponent::colourChanged()
{
    // The dialog is opaque only when the background alpha is exactly 255. Any translucency keeps
    // what lies behind it drawn.
    setOpaque (findColour (backgroundColourId).getAlpha() == 255);
    messageLabel.setColour (juce::Label::textColourId, findColour (textColourId));
    repaint();
}
} // namespace zv::pluginCore
