/*
 * Makes the small horizontal slider that sits under a big knob, with no text box, filled with the
 * section background and given its thumb colour by the current theme. If it is built with a
 * dual-mode parameter id, it listens to mouse events on the slider and its children, and a
 * right-button release opens a two-item menu. The menu's answer is written to that parameter
 * through an attachment. The subclasses only fix the parameter ids and tooltips, and only the
 * drive character control has no dual mode.
 */
#include "editor/SmallKnobControls.h"

#include "editor/ThemeColours.h"
#include "editor_framework/GuiUtils.h"
#include "product/PluginAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zv::Grelm2
{
SmallKnobControl::SmallKnobControl (PluginAudioProcessor& processorToUse, const juce::String& parameterId,
                                    const juce::String& tooltip, const juce::String& dualModeParameterId)
    : processor (processorToUse),
      control (processorToUse, parameterId, juce::Slider::LinearHorizontal, {}),
      backgroundColour (sectionBackground)
{
    // Being opaque is only correct because paint fills every pixel with the background colour.
    setOpaque (true);

    auto& slider = control.getSlider();
    slider.setTooltip (juce::translate (tooltip));
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A click does not jump the value to the pointer, so a drag moves the value from where it
    // already was.
    slider.setSliderSnapsToMousePosition (false);
    // Listening deep (true) lets right-button releases on the slider's own child components reach
    // mouseUp.
    control.addMouseListener (this, true);
    addAndMakeVisible (control);

    // Written through an attachment so that a menu choice is one gesture and one undo step.
    if (dualModeParameterId.isNotEmpty())
    {
        dualModeParameter = processor.getParameterTree().getParameter (dualModeParameterId);
        // The attachment's change callback is empty because the menu reads the parameter directly
        // each time it opens.
        dualModeAttachment = pluginCore::GuiUtils::createParameterAttachment (processor, dualModeParameterId, [] (float) {});
    }
}

SmallKnobControl::~SmallKnobControl()
{
    // Open menus are dismissed while this control still exists, because their result callback
    // captures this.
    menus.dismissAll();
    control.removeMouseListener (this);
}

void SmallKnobControl::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void SmallKnobControl::resized()
{
    control.setBounds (getLocalBounds());
}

void SmallKnobControl::colourChanged()
{
    control.setColour (juce::Slider::thumbColourId, getThemeColours (processor).main);
}

void SmallKnobControl::mouseUp (const juce::MouseEvent& e)
{
    // Only a right-button release counts, and only on a control that was built with a dual mode.
    if (dualModeAttachment == nullptr || ! e.mods.isRightButtonDown())
        return;

    // This component also receives its own mouse events, so anything not from the slider or inside
    // it is ignored.
    if (e.eventComponent != &control && ! control.isParentOf (e.eventComponent))
        return;

    showDualModeMenu();
}

void SmallKnobControl::showDualModeMenu()
{
    if (dualModeAttachment == nullptr)
        return;

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withStandardItemHeight (2 * getHeight());

    menus.show (makeDualModeMenu(), options, [this] (int result)
    {
        // Only a change of mode is written; choosing the mode in force, or nothing, writes nothing.
        const bool nowPerChannel = dualModeParameter->getValue() > 0.5f;
        // A value above 0.5 reads as per-channel. For example, at 1.0, choosing Shared (1) writes
        // 0.0 and choosing Per-Channel writes nothing. A dismissed menu gives result 0 and matches
        // neither branch.
        if (result == 1 && nowPerChannel)
            dualModeAttachment->setValueAsCompleteGesture (0.0f);
        else if (result == 2 && ! nowPerChannel)
            dualModeAttachment->setValueAsCompleteGesture (1.0f);
    });
}

juce::PopupMenu SmallKnobControl::makeDualModeMenu() const
{
    juce::PopupMenu menu;
    if (dualModeParameter == nullptr)
        return menu;

    // The tick follows the same 0.5 threshold that the result callback uses, so the ticked item is
    // the one whose choice would write nothing.
    const bool perChannel = dualModeParameter->getValue() > 0.5f;
    menu.addItem (1, "Shared", true, ! perChannel);
    menu.addItem (2, "Per-Channel", true, perChannel);
    return menu;
}

DriveCharacterControl::DriveCharacterControl (PluginAudioProcessor& p)
    : SmallKnobControl (p, Grelm2Params::driveCharacter.getParamID(),
                        "Character: adds extra saturation and harmonics (scales with Drive)")
{
}

CrushDitherControl::CrushDitherControl (PluginAudioProcessor& p)
    : SmallKnobControl (p, Grelm2Params::crushDitherAmount.getParamID(), "Dither noise level",
                        Grelm2Params::crushDitherDualMode.getParamID())
{
}

DownsampJitterControl::DownsampJitterControl (PluginAudioProcessor& p)
    : SmallKnobControl (p, Grelm2Params::downsampJitter.getParamID(), "Jitter. Randomises downsampling timing",
                        Grelm2Params::downsampJitterDualMode.getParamID())
{
}
} // namespace zv::Grelm2
