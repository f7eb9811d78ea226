#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::pluginCore
{
/** Binds a combo box to a choice parameter by choice index: item id = choice index + 1. The items are
    the parameter's non-empty choices, each with the id of its place in the full list, so an empty entry
    anywhere in the list shifts nothing. A selection is one complete gesture; with no undo manager it
    opens no undo transaction. */
class ComboBoxAttachment : public juce::ComboBox::Listener
{
public:
    /** The parameter must be a juce::AudioParameterChoice; with another kind the box is driven by nothing
        (its selections still write the item id minus one). */
    ComboBoxAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box, juce::UndoManager* undoManager);
    ~ComboBoxAttachment() override;

    void sendInitialUpdate();

    /** Adds the parameter's non-empty choices to a box, as described above. */
    static void addChoiceItems (const juce::AudioParameterChoice& parameter, juce::ComboBox& box);

    void comboBoxChanged (juce::ComboBox*) override;

private:
    void setValue (float plainValue);

    const juce::AudioParameterChoice* const choice;
    juce::ComboBox& box;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (ComboBoxAttachment)
};
} // namespace zv::pluginCore
