#pragma once

#include "editor/KnobDrawingSources.h"
#include "editor/PopupMenuGuard.h"
#include "editor_framework/PluginSliderControl.h"

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The synced LFO's rate knob: a note value, chosen by dragging or from a menu of the 33 note values
    (eleven dotted, eleven plain, eleven triplets, each group from 16/1 down to 1/64). */
class TimeNoteSlider : public pluginCore::PluginSliderControl,
                       public NoteValueMenuSource,
                       private juce::AsyncUpdater
{
public:
    TimeNoteSlider (PluginAudioProcessor& processor, const juce::String& parameterId, const juce::String& caption);
    ~TimeNoteSlider() override;

    /** "16/1d", "16/1", "16/1t", ..., "1/64t": index = synced-period choice. */
    static juce::StringArray makeNoteNames();
    /** The choice index of a menu item (position in the menu, from 0): dotted, then plain, then triplets. */
    static int menuPositionToChoice (int position) noexcept;

    void rebuildMenu();
    /** Opens the note menu under a component (the value label), as a click on it does. */
    void showMenu (juce::Component& target);

    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    const juce::StringArray& getNoteNames() const noexcept { return noteNames; }
    juce::Component* getOpenMenuWindow() const { return menus.getOpenMenuWindow(); }

    // For the value label, which opens the menu on a click.
    juce::Slider& getNoteValueSlider() override { return getSlider(); }
    juce::PopupMenu& getNoteValueMenu() override { return menu; }

    void colourChanged() override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

private:
    void handleAsyncUpdate() override;

    PluginAudioProcessor& processor;
    juce::PopupMenu menu;
    juce::StringArray noteNames;
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeNoteSlider)
};
} // namespace zv::Grelm2
