/*
 * Keeps a parameter and a row of toggle buttons in step through a juce::ParameterAttachment. The
 * attachment calls setValue, which switches on the button at the rounded index. A click that
 * leaves a button on sends that button's index back as one complete gesture. All the buttons share
 * one radio group, so JUCE switches the others off.
 */
#include "editor_framework/TabAttachment.h"

#include <cmath>

namespace zv::pluginCore
{
TabAttachment::TabAttachment (juce::RangedAudioParameter& parameter, std::initializer_list<juce::Button*> buttonList,
                              juce::UndoManager* undoManager)
    : TabAttachment (parameter, std::vector<juce::Button*> (buttonList), undoManager)
{
}

TabAttachment::TabAttachment (juce::RangedAudioParameter& parameter, const std::vector<juce::Button*>& buttonList,
                              juce::UndoManager* undoManager)
    : setValue ([this] (float value)
      {
          if (! std::isfinite (value))
              return;

          // In the default rounding mode, 1.5 and 2.5 both give 2, and 2.4 gives 2.
          const auto index = static_cast<int> (std::nearbyint (value)); // ties to even
          if (juce::isPositiveAndBelow (index, buttons.size()))
              if (auto* button = buttons.getReference (index).getComponent())
                  button->setToggleState (true, juce::dontSendNotification);
      }),
      attachment (parameter, setValue, undoManager)
{
    const auto& parameterID = parameter.getParameterID();
    const auto group = getRadioGroupId (parameterID);

    for (auto* button : buttonList)
    {
        if (button == nullptr)
            continue;

        // Indices count only the kept buttons: { a, nullptr, b } gives b index 1.
        buttons.add (button);
        button->addListener (this);
        button->setRadioGroupId (group);
        button->setClickingTogglesState (true);
        button->setComponentID (parameterID);
    }

    // Sent after the loop, so the current value can find its button.
    attachment.sendInitialUpdate();
}

TabAttachment::~TabAttachment()
{
    for (auto& button : buttons)
        if (auto* b = button.getComponent())
            b->removeListener (this);
}

// Each character adds to hash × 31, then the result is taken modulo 65535, giving 0 to 65534. So
// the same identifier always yields the same group.
int TabAttachment::getRadioGroupId (const juce::String& parameterID)
{
    juce::uint32 hash = 0;
    for (auto p = parameterID.getCharPointer(); ! p.isEmpty();)
        hash = hash * 31u + static_cast<juce::uint32> (p.getAndAdvance());

    const auto group = static_cast<int> (hash % 65535u);
    return group == 0 ? 1 : group;
}

void TabAttachment::buttonClicked (juce::Button* clicked)
{
    // A click that turns a button off writes nothing.
    if (clicked == nullptr || ! clicked->getToggleState())
        return;

    // There is no break: a button listed twice writes each of its indices, and the last one wins.
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.getReference (i).getComponent() == clicked)
            attachment.setValueAsCompleteGesture (static_cast<float> (i));
}
} // namespace zv::pluginCore
