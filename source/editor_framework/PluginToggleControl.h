#pragma once

#include "framework/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zv::pluginCore
{
/** An on/off button bound to a boolean parameter by identifier, with one tooltip per state. It triggers
    on mouse down; each click is one gesture and one undo step. With an identifier the tree lacks, the
    button works but is bound to nothing. */
class PluginToggleControl : public juce::Component,
                            public juce::Button::Listener
{
public:
    /** Takes ownership of the button. */
    PluginToggleControl (PluginProcessor& processor, const juce::String& parameterID, juce::Button* button,
                         const juce::String& tooltipOff, const juce::String& tooltipOn);

    /** A toggle button with this text, deaf to right clicks and Ctrl+Alt clicks. */
    PluginToggleControl (PluginProcessor& processor, const juce::String& parameterID, const juce::String& buttonText,
                         const juce::String& tooltipOff, const juce::String& tooltipOn);

    ~PluginToggleControl() override;

    void setTooltips (const juce::String& off, const juce::String& on);

    const juce::String& getParameterID() const noexcept { return paramID; }
    juce::Button& getButton() noexcept { return *button; }
    bool isBound() const noexcept { return attachment != nullptr; }

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;

private:
    void applyTooltip();

    const juce::String paramID;
    juce::String tooltipOff, tooltipOn;
    std::unique_ptr<juce::Button> button;
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginToggleControl)
};
} // namespace zv::pluginCore
