/*
 * Wraps a button in a component that fills it and binds its toggle state to a parameter through
 * JUCE's button attachment, using the processor's undo manager. The button is owned here and
 * listened to so its tooltip can follow the toggle state. If the identifier is unknown, the
 * attachment is never made and the button toggles on its own.
 */
#include "editor_framework/PluginToggleControl.h"

#include "editor_framework/ComponentIgnoringRightButton.h"

namespace zv::pluginCore
{
PluginToggleControl::PluginToggleControl (PluginProcessor& processor, const juce::String& parameterID,
                                          const juce::String& buttonText,
                                          const juce::String& off, const juce::String& on)
    : PluginToggleControl (processor, parameterID, new ComponentIgnoringRightButton<juce::ToggleButton> (buttonText), off, on)
{
}

PluginToggleControl::PluginToggleControl (PluginProcessor& processor, const juce::String& parameterID,
                                          juce::Button* buttonToUse,
                                          const juce::String& off, const juce::String& on)
    : paramID (parameterID), tooltipOff (off), tooltipOn (on), button (buttonToUse)
{
    // Takes ownership; a null button would be dereferenced on the next line.
    jassert (button != nullptr);

    button->addListener (this);
    // The state flips on mouse down, and each click toggles it.
    button->setTriggeredOnMouseDown (true);
    button->setClickingTogglesState (true);
    addAndMakeVisible (*button);

    auto& tree = processor.getParameterTree();
    // The parameter is looked up by identifier; without it the control stays unbound.
    if (auto* parameter = tree.getParameter (paramID))
        attachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *button, &processor.getUndoManager());

    applyTooltip();
}

PluginToggleControl::~PluginToggleControl()
{
    // The attachment, which refers to the button, is released before the button's listener is
    // removed.
    attachment.reset();
    button->removeListener (this);
}

void PluginToggleControl::setTooltips (const juce::String& off, const juce::String& on)
{
    tooltipOff = off;
    tooltipOn = on;
    applyTooltip();
}

void PluginToggleControl::applyTooltip()
{
    button->setTooltip (button->getToggleState() ? tooltipOn : tooltipOff);
}

void PluginToggleControl::resized()
{
    button->setBounds (getLocalBounds());
}

// The attachment carries clicks to the parameter, so the click callback does nothing.
void PluginToggleControl::buttonClicked (juce::Button*)
{
}

// Picks the tooltip that matches the toggle state at each state report.
void PluginToggleControl::buttonStateChanged (juce::Button*)
{
    applyTooltip();
}
} // namespace zv::pluginCore
