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

        attachment = std::make_unique<ComboBoxAttachment> (*choice, box, nullptr);
        attachment->sendInitialUpdate();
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
