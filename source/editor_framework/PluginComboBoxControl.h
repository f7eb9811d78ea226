#pragma once

#include "editor_framework/ComboBoxAttachment.h"
#include "editor_framework/ComponentIgnoringRightButton.h"
#include "framework/PluginProcessor.h"

#include <memory>

namespace zv::pluginCore
{
/** A drop-down list bound to a choice parameter by identifier. Its changes open no undo transaction of
    their own. An identifier that is unknown or not a choice parameter leaves the box empty, unshown and
    bound to nothing. Neither the control nor the box takes the keyboard focus. */
class PluginComboBoxControl : public juce::Component
{
public:
    PluginComboBoxControl (PluginProcessor& processor, const juce::String& parameterID);
    ~PluginComboBoxControl() override;

    juce::ComboBox& getComboBox() noexcept { return box; }
    bool isBound() const noexcept { return attachment != nullptr; }

    void resized() override;

private:
    ComponentIgnoringRightButton<juce::ComboBox> box;
    std::unique_ptr<ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginComboBoxControl)
};
} // namespace zv::pluginCore
