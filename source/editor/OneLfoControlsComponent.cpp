/*
 * Builds one LFO's control panel: a sync toggle, a free-rate knob and a note-value knob sharing
 * one spot, a stereo phase knob, and a waveform picker with previous and next buttons. An
 * attachment on the sync parameter switches which rate knob is visible whenever that parameter
 * changes. The step buttons write the waveform choice through their own attachment as one complete
 * gesture, wrapping around at either end. colourChanged pushes the LFO's colour onto the knobs and
 * the waveform button, and rebuilds the button images from the current track and thumb colours.
 */
#include "editor/OneLfoControlsComponent.h"

#include "editor/DesignLayout.h"
#include "editor/ThemeColours.h"
#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
// Members initialise in declaration order: the two caption strings are declared before phaseKnob,
// so they are already built when its caption joins them.
OneLfoControlsComponent::OneLfoControlsComponent (PluginAudioProcessor& processorToUse, const Grelm2Params::LfoParams& lfoIds,
                                                  juce::Colour colourToUse)
    : colour (colourToUse), processor (processorToUse), ids (lfoIds),
      freeRateKnob (processorToUse, lfoIds.freeRate.getParamID(), juce::Slider::RotaryVerticalDrag, "freq"),
      syncedPeriodKnob (processorToUse, lfoIds.syncedPeriod.getParamID(), "rate"),
      captionDelta (juce::CharPointer_UTF8 ("\xe2\x88\x86")),
      captionPhi (juce::CharPointer_UTF8 ("\xcf\x86")),
      phaseKnob (processorToUse, lfoIds.phaseDiff.getParamID(), juce::Slider::RotaryVerticalDrag, captionDelta + captionPhi),
      waveformButton (processorToUse, lfoIds.waveform.getParamID(), colourToUse),
      prevWaveformButton (juce::String(), juce::DrawableButton::ImageFitted),
      nextWaveformButton (juce::String(), juce::DrawableButton::ImageFitted),
      backgroundColour (sectionBackground)
{
    setOpaque (true);

    // The sync button ignores right clicks. It has one tooltip for each of the toggle's states.
    syncToggle = std::make_unique<pluginCore::PluginToggleControl> (
        processor, ids.syncOrFree.getParamID(),
        new pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageFitted),
        juce::translate ("Synchronize the LFO speed to the host application tempo"),
        juce::translate ("Set the LFO speed to be independent of the host application tempo"));
    addAndMakeVisible (*syncToggle);

    freeRateKnob.getSlider().setTooltip (juce::translate ("Adjust the LFO speed"));
    addAndMakeVisible (freeRateKnob);
    syncedPeriodKnob.getSlider().setTooltip (juce::translate ("Adjust the LFO speed (drag the knob, or click to open a menu)"));
    addAndMakeVisible (syncedPeriodKnob);

    // Any change of the sync parameter, from the host or the toggle, re-runs the visibility
    // switch.
    syncAttachment = pluginCore::GuiUtils::createParameterAttachment (processor, ids.syncOrFree.getParamID(),
                                                                      [this] (float) { updateRateControlVisibility(); });

    phaseKnob.getSlider().setTextValueSuffix ("%");
    phaseKnob.getSlider().setTooltip (juce::translate ("Stereo LFO: Sets the phase offset between the left and right channels"));
    addAndMakeVisible (phaseKnob);

    addAndMakeVisible (waveformButton);

    // Stepping on mouse-down makes repeated clicking through waveforms respond immediately.
    prevWaveformButton.setTriggeredOnMouseDown (true);
    prevWaveformButton.onClick = [this] { stepWaveform (-1); };
    prevWaveformButton.setTooltip (juce::translate ("Previous waveform"));
    addAndMakeVisible (prevWaveformButton);

    nextWaveformButton.setTriggeredOnMouseDown (true);
    nextWaveformButton.onClick = [this] { stepWaveform (1); };
    nextWaveformButton.setTooltip (juce::translate ("Next waveform"));
    addAndMakeVisible (nextWaveformButton);

    auto& tree = processor.getParameterTree();
    waveformParameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (ids.waveform.getParamID()));
    // The callback is empty because the attachment is used only to write the waveform as an
    // undoable gesture. The waveform button shows the value itself.
    waveformAttachment = pluginCore::GuiUtils::createParameterAttachment (processor, ids.waveform.getParamID(), [] (float) {});

    // Sets the starting visibility from the parameter's current value.
    updateRateControlVisibility();
}

OneLfoControlsComponent::~OneLfoControlsComponent()
{
    waveformAttachment.reset();
    syncAttachment.reset();
}

// Wraps in both directions. With N waveforms, index 0 stepped by -1 gives (0 - 1 + N) % N = N - 1,
// and index N - 1 stepped by +1 gives 0. The attachment takes the choice index as a denormalised
// value.
void OneLfoControlsComponent::stepWaveform (int step)
{
    if (waveformParameter == nullptr || waveformAttachment == nullptr)
        return;

    const auto count = WaveformButton::numWaveforms;
    const auto index = waveformParameter->getIndex();
    waveformAttachment->setValueAsCompleteGesture (static_cast<float> ((index + step + count) % count));
}

void OneLfoControlsComponent::updateRateControlVisibility()
{
    auto* sync = processor.getParameterTree().getParameter (ids.syncOrFree.getParamID());
    // Synced means a normalised value above 0.5. A missing parameter counts as free, so the
    // free-rate knob shows.
    const bool synced = sync != nullptr && sync->getValue() > 0.5f;
    freeRateKnob.setVisible (! synced);
    syncedPeriodKnob.setVisible (synced);
}

void OneLfoControlsComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void OneLfoControlsComponent::resized()
{
    setBoundsFromDesign (*syncToggle, 69.0f, 902.0f, 45.0f, 75.0f);
    setBoundsFromDesign (waveformButton, 680.0f, 865.0f, 120.0f, 120.0f);
    setBoundsFromDesign (prevWaveformButton, 680.0f, 985.0f, 50.0f, 50.0f);
    setBoundsFromDesign (nextWaveformButton, 750.0f, 985.0f, 50.0f, 50.0f);
    setBoundsFromDesign (phaseKnob, 403.0f, 816.0f, 250.0f, 250.0f);
    // Both rate knobs share one rectangle; updateRateControlVisibility keeps exactly one of them
    // visible.
    setBoundsFromDesign (freeRateKnob, 145.0f, 816.0f, 250.0f, 250.0f);
    setBoundsFromDesign (syncedPeriodKnob, 145.0f, 816.0f, 250.0f, 250.0f);
}

void OneLfoControlsComponent::colourChanged()
{
    for (auto* knob : std::initializer_list<juce::Component*> { &freeRateKnob, &syncedPeriodKnob, &phaseKnob })
        knob->setColour (juce::Slider::thumbColourId, colour);

    // Track and thumb colours are looked up from this component, its parents or the look-and-feel.
    // The colour set on the knobs just above does not affect them.
    const auto track = findColour (juce::Slider::trackColourId);
    const auto thumb = findColour (juce::Slider::thumbColourId);
    const auto setImages = [&] (juce::DrawableButton& button, const juce::Path& path)
    {
        // Each button's images come from a single path, drawn in the track and thumb colours with
        // a lighter and a darker variant.
        pluginCore::GuiUtils::setButtonImagesFromPaths (button, path, track, path, thumb, track.brighter (0.2f), thumb.darker (0.08f));
    };

    if (auto* syncButton = dynamic_cast<juce::DrawableButton*> (&syncToggle->getButton()))
        setImages (*syncButton, pluginCore::Icons::musicNote());

    // The waveform button takes the LFO colour for all three path states. Its menu is rebuilt so
    // the menu shows the colour too.
    waveformButton.colour = colour;
    for (auto id : { pluginCore::FilledPathButton::pathOnColourId, pluginCore::FilledPathButton::pathColourId,
                     pluginCore::FilledPathButton::pathOverColourId })
        waveformButton.getButton().setColour (id, colour);
    waveformButton.rebuildMenu();
    waveformButton.repaint();

    const auto chevron = pluginCore::Icons::chevronRight();
    auto mirrored = chevron;
    // Mirroring around the chevron's own centre line turns it left for the previous button while
    // keeping it in place.
    mirrored.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, chevron.getBounds().getCentreX(), 0.0f));
    setImages (nextWaveformButton, chevron);
    setImages (prevWaveformButton, mirrored);
}
} // namespace zv::Grelm2
