/*
 * Turns a rotary slider into a tempo-note picker whose popup menu offers 33 note values in three
 * columns. Names are stored base by base as dotted, straight and triplet; the menu lists all
 * dotted values first, then straight, then triplet, and a mapping converts menu positions to
 * choice indices. The menu is rebuilt before each showing and after each parameter change, so the
 * tick follows the current value. Changes arriving off the message thread are deferred through an
 * async update.
 */
#include "editor/TimeNoteSlider.h"

#include "product/PluginAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::Grelm2
{
namespace
{
    // Eleven base note lengths, each in three variants: dotted, straight and triplet.
    constexpr int notesPerGroup = 11;
    constexpr int numGroups = 3;
} // namespace

TimeNoteSlider::TimeNoteSlider (PluginAudioProcessor& processorToUse, const juce::String& parameterId, const juce::String& caption)
    : pluginCore::PluginSliderControl (processorToUse, parameterId, juce::Slider::RotaryVerticalDrag, caption),
      processor (processorToUse),
      noteNames (makeNoteNames())
{
    rebuildMenu();
    getSlider().setTextBoxIsEditable (false);
}

TimeNoteSlider::~TimeNoteSlider()
{
    // Stop hearing the audio thread before this part of the object goes.
    processor.getParameterTree().removeParameterListener (getParameterIDs()[0], this);
    // Any pending rebuild is cancelled so handleAsyncUpdate cannot run on a half-destroyed object.
    cancelPendingUpdate();
    menus.dismissAll();
}

juce::StringArray TimeNoteSlider::makeNoteNames()
{
    juce::StringArray names;
    for (const auto* base : { "16/1", "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" })
    {
        const juce::String value (base);
        // For each base the order is dotted, then straight, then triplet, so a name's index is 3 ×
        // base + variant.
        names.add (value + "d");
        names.add (value);
        names.add (value + "t");
    }
    return names;
}

int TimeNoteSlider::menuPositionToChoice (int position) noexcept
{
    // Position 0 gives 0 ("16/1d"), 1 gives 3 ("8/1d"), 11 gives 1 ("16/1"), and 32 gives 2 + 30 =
    // 32 ("1/64t").
    return position / notesPerGroup + numGroups * (position % notesPerGroup);
}

void TimeNoteSlider::rebuildMenu()
{
    menu.clear();

    auto current = -1;
    if (auto* parameter = processor.getParameterTree().getParameter (getParameterIDs()[0]))
        current = static_cast<int> (parameter->convertFrom0to1 (parameter->getValue()));

    for (int position = 0; position < notesPerGroup * numGroups; ++position)
    {
        const auto choice = menuPositionToChoice (position);
        menu.addItem (noteNames[choice], true, choice == current,
                      [safe = juce::Component::SafePointer<TimeNoteSlider> (this), choice]
                      {
                          // The menu may be answered after the editor closed.
                          if (auto* self = safe.getComponent())
                          {
                              auto& knob = self->getSlider();
                              // Wrapping the set in a drag notification makes the host see one
                              // gesture for the whole change.
                              const juce::Slider::ScopedDragNotification gesture (knob);
                              knob.setValue (choice, juce::sendNotificationSync);
                          }
                      });
    }
}

void TimeNoteSlider::showMenu (juce::Component& target)
{
    rebuildMenu();
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (&target)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withStandardItemHeight (target.getHeight())
                             .withMinimumNumColumns (3)
                             .withMinimumWidth (3 * target.getWidth());
    menus.show (menu, options, [] (int) {});
}

void TimeNoteSlider::colourChanged()
{
    // The menu's highlighted text takes the slider's thumb colour.
    setColour (juce::PopupMenu::highlightedTextColourId, findColour (juce::Slider::thumbColourId));
}

void TimeNoteSlider::parameterChanged (const juce::String& parameterID, float newValue)
{
    pluginCore::PluginSliderControl::parameterChanged (parameterID, newValue);

    // The host may call this on the audio thread: the menu is rebuilt on the message thread only.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        cancelPendingUpdate();
        // On the message thread the rebuild happens at once, and any deferred rebuild is dropped
        // as redundant.
        rebuildMenu();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void TimeNoteSlider::handleAsyncUpdate()
{
    rebuildMenu();
}
} // namespace zv::Grelm2
