#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace zv::pluginCore
{
/** Binds a choice parameter to a row of radio buttons (tabs), one per choice in order: the parameter's
    value switches its button on; a click on a button that turns it on writes its index as one complete
    gesture. Values outside the row, and deleted buttons, change nothing. */
class TabAttachment : public juce::Button::Listener
{
public:
    /** Null buttons are skipped and take no index. */
    TabAttachment (juce::RangedAudioParameter& parameter, std::initializer_list<juce::Button*> buttons,
                   juce::UndoManager* undoManager);
    TabAttachment (juce::RangedAudioParameter& parameter, const std::vector<juce::Button*>& buttons,
                   juce::UndoManager* undoManager);
    ~TabAttachment() override;

    /** The radio group of a parameter identifier: a hash of it, never 0 (0 means no group). */
    static int getRadioGroupId (const juce::String& parameterID);

    void buttonClicked (juce::Button*) override;

private:
    std::function<void (float)> setValue;
    juce::ParameterAttachment attachment;
    juce::Array<juce::Component::SafePointer<juce::Button>> buttons;

    JUCE_DECLARE_NON_COPYABLE (TabAttachment)
};
} // namespace zv::pluginCore
