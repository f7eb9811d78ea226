#include "editor_framework/PluginComboBoxControl.h"

namespace zv::pluginCore
{
PluginComboBoxControl::PluginComboBoxControl (PluginProcessor& processor, const juce::String& parameterID)
    : box (juce::String())
{
    auto& tree = processor.getParameterTree();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (parameterID)))
    {
        box.setComponentID (parameterID);
        ComboBoxAttachment::addChoiceItems (*choice, box);
        addAndMakeVisible (box);

        // A choice made here is no undo step, and must not ride in the step before it either.
        attachment = std::make_unique<ComboBoxAttachment> (*choice, box, nullptr);
        attachment->sendInitialUpdate();
        processor.keepOutOfUndo (parameterID);
    }

    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    box.setWantsKeyboardFocus (false);
    box.setMouseClickGrabsKeyboardFocus (false);
}

PluginComboBoxControl::~PluginComboBoxControl()
{
    attachment.reset();
}

void PluginComboBoxControl::resized()
{
    box.setBounds (getLocalBounds());
}
} // namespace zv::pluginCore
