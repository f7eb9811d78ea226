/*
 * Keeps a combo box and a choice parameter in step both ways. A parameter change goes through
 * setValue to an item selection, and a user selection goes through comboBoxChanged to the
 * parameter. The ignoreCallbacks flag stops a selection made by setValue from echoing back as a
 * parameter write.
 */
#include "editor_framework/ComboBoxAttachment.h"

#include <cmath>

namespace zv::pluginCore
{
ComboBoxAttachment::ComboBoxAttachment (juce::RangedAudioParameter& parameterToUse, juce::ComboBox& boxToUse,
                                        juce::UndoManager* undoManager)
    : choice (dynamic_cast<const juce::AudioParameterChoice*> (&parameterToUse)),
      box (boxToUse),
      attachment (parameterToUse, [this] (float value) { setValue (value); }, undoManager)
{
    jassert (choice != nullptr);
    box.addListener (this);
}

ComboBoxAttachment::~ComboBoxAttachment()
{
    box.removeListener (this);
}

void ComboBoxAttachment::sendInitialUpdate()
{
    attachment.sendInitialUpdate();
}

void ComboBoxAttachment::addChoiceItems (const juce::AudioParameterChoice& choiceParameter, juce::ComboBox& comboBox)
{
    const auto& choices = choiceParameter.choices;
    for (int i = 0; i < choices.size(); ++i)
        if (choices[i].trim().isNotEmpty())
            comboBox.addItem (choices[i], i + 1);
}

void ComboBoxAttachment::setValue (float plainValue)
{
    if (choice == nullptr)
        return;

    const auto numChoices = choice->choices.size();
    // No choices, no items or a NaN or infinite value leaves the selection untouched.
    if (numChoices == 0 || box.getNumItems() == 0 || ! std::isfinite (plainValue))
        return;

    // Nearest choice (ties to even), within the list; an empty entry selects the named one before it.
    auto index = juce::jlimit (0, numChoices - 1, static_cast<int> (std::nearbyint (plainValue)));
    // With choices {A, "", C} and value 1, id 2 is absent, so the index falls to 0 and A (id 1) is
    // selected.
    while (index > 0 && box.indexOfItemId (index + 1) < 0)
        --index;

    auto itemId = index + 1;
    // Reached when even the first choice is empty: the box's first item is used.
    if (box.indexOfItemId (itemId) < 0)
        itemId = box.getItemId (0);

    if (itemId == box.getSelectedId())
        return;

    // The synchronous notification calls comboBoxChanged inside setSelectedId, where this flag
    // makes it return at once.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    box.setSelectedId (itemId, juce::sendNotificationSync);
}

void ComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto selected = box.getSelectedId();
    // Id 0 means nothing is selected, so nothing is written.
    if (selected > 0)
        attachment.setValueAsCompleteGesture (static_cast<float> (selected - 1));
}
} // namespace zv::pluginCore
