/*
 * Builds the dry/wet section: two level faders, two enable switches, the lock button, and the link
 * toggle. setDryWetLevelsLocked edits the processor's locked-parameter set. When the link is on, a
 * user move of one fader runs linkStep from onValueChange, which sets the other fader to keep the
 * captured offset in decibels. Per-slider flags, set by drag callbacks and by mouse trackers for
 * wheel and press events, decide whether a change comes from the user or from outside. While the
 * user moves one fader, the other's parameter is held in a change gesture of its own until the
 * user's gesture ends.
 */
#include "editor/DryWetComponent.h"

#include "editor/DesignLayout.h"
#include "editor/KnobSetup.h"
#include "editor/ThemeColours.h"
#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "editor_framework/ParameterSlider.h"
#include "product/PluginAudioProcessor.h"

#include <utility>

namespace zv::Grelm2
{
namespace
{
    using P = Grelm2Params;

    // The four parameters that the lock covers.
    juce::StringArray lockedIds()
    {
        return { P::wet.getParamID(), P::dry.getParamID(), P::wetEnabled.getParamID(), P::dryEnabled.getParamID() };
    }
} // namespace

void setDryWetLevelsLocked (PluginAudioProcessor& processor, bool locked)
{
    // The whole read, modify and write of the set runs inside one ScopedAction of the processor's
    // state lock.
    const pluginCore::StateLock::ScopedAction action (processor.getStateLock());
    auto set = processor.getLockedParameters();
    for (const auto& id : lockedIds())
    {
        // Adds only IDs that are missing and removes only those that are present. Other locked IDs
        // stay untouched, and none is added twice. For example, locking with "wet" already locked
        // adds only the other three.
        const bool isLocked = set.contains (id);
        if (isLocked == locked)
            continue;
        if (locked)
            set.add (id);
        else
            set.removeString (id);
    }
    // The edited set is written back once, after all four IDs have been handled.
    processor.setLockedParameters (set);
}

//==============================================================================
DryWetComponent::SliderUserGestureTracker::SliderUserGestureTracker (bool& userChangingFlag, bool& changedByWheelFlag,
                                                                     juce::Slider& sliderToTrack)
    : userChanging (userChangingFlag), changedByWheel (changedByWheelFlag), slider (sliderToTrack)
{
}

void DryWetComponent::SliderUserGestureTracker::mouseDown (const juce::MouseEvent&)
{
    // A press starts a user change. The wheel flag is cleared so the press counts as a drag, not
    // as a wheel step.
    userChanging = true;
    changedByWheel = false;
}

void DryWetComponent::SliderUserGestureTracker::mouseUp (const juce::MouseEvent&)
{
    // After a wheel step, the release leaves userChanging alone: the wheel gesture decides it, and
    // linkStep clears both flags after each step.
    if (! changedByWheel)
        userChanging = false;
}

void DryWetComponent::SliderUserGestureTracker::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // The slider has already taken this notch (a component hears its events before its listeners).
    // Its following notches belong to the user as long as the slider keeps its wheel gesture open.
    changedByWheel = true;
    // Any slider that is not a ParameterSlider treats every wheel notch as the user's.
    if (auto* parameterSlider = dynamic_cast<pluginCore::ParameterSlider*> (&slider))
        userChanging = parameterSlider->isWheelGestureOpen();
    else
        userChanging = true;
}

//==============================================================================
DryWetComponent::DryWetComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      dryLevelControl (processorToUse, P::dry.getParamID(), juce::Slider::LinearVertical, "  "),
      wetLevelControl (processorToUse, P::wet.getParamID(), juce::Slider::LinearVertical, "  "),
      dryEnableControl (processorToUse, P::dryEnabled.getParamID(), "D r y", juce::translate ("Enable or disable the dry signal"),
                        juce::translate ("Enable or disable the dry signal")),
      wetEnableControl (processorToUse, P::wetEnabled.getParamID(), "W e t", juce::translate ("Enable or disable the wet signal"),
                        juce::translate ("Enable or disable the wet signal")),
      wetTracker (wetUserChanging, wetChangedByWheel, wetLevelControl.getSlider()),
      dryTracker (dryUserChanging, dryChangedByWheel, dryLevelControl.getSlider()),
      backgroundColour (sectionBackground)
{
    setOpaque (true);
    const auto main = getThemeColours (processor).main;
    // Either may be null. captureLinkOffset then leaves the offset unchanged.
    wetParameter = processor.getParameterTree().getParameter (P::wet.getParamID());
    dryParameter = processor.getParameterTree().getParameter (P::dry.getParamID());

    for (auto* level : { &wetLevelControl, &dryLevelControl })
    {
        level->getProperties().set ("labelAbove", true);
        level->setColour (juce::Slider::thumbColourId, main);
        configureRotaryKnob (level->getSlider());
        addAndMakeVisible (*level);
    }

    for (auto* enable : { &wetEnableControl, &dryEnableControl })
    {
        enable->getButton().getProperties().set ("cat", 2);
        addAndMakeVisible (*enable);
        enable->setColour (juce::Slider::thumbColourId, main);
    }

    lockButton = std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageOnButtonBackground);
    lockButton->setClickingTogglesState (true);
    // The initial state comes from whether "wet" alone is locked, but a click applies to all four
    // parameters.
    lockButton->setToggleState (processor.getLockedParameters().contains (P::wet.getParamID()), juce::dontSendNotification);
    // Because clicking toggles the state before onClick runs, the state read here is already the
    // new one.
    lockButton->onClick = [this] { setDryWetLevelsLocked (processor, lockButton->getToggleState()); };
    addAndMakeVisible (*lockButton);

    const auto linkTooltip = juce::translate ("Link Dry and Wet levels while preserving their dB offset");
    auto* linkButton = new pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (
        juce::String(), juce::DrawableButton::ImageOnButtonBackground);
    linkControl = std::make_unique<pluginCore::PluginToggleControl> (processor, P::dryWetLink.getParamID(), linkButton,
                                                                     linkTooltip, linkTooltip);
    addAndMakeVisible (*linkControl);

    using pluginCore::GuiUtils::createParameterAttachment;
    dryEnabledAttachment = createParameterAttachment (processor, P::dryEnabled.getParamID(),
                                                      [this] (float v) { dryLevelControl.setEnabled (v >= 0.5f); });
    wetEnabledAttachment = createParameterAttachment (processor, P::wetEnabled.getParamID(),
                                                      [this] (float v) { wetLevelControl.setEnabled (v >= 0.5f); });
    // std::exchange returns the previous state, so the offset is captured only on an off-to-on
    // change. A repeated "on" value does not recapture it.
    linkAttachment = createParameterAttachment (processor, P::dryWetLink.getParamID(), [this] (float v)
    {
        const bool wasActive = std::exchange (linkActive, v >= 0.5f);
        if (linkActive && ! wasActive)
            captureLinkOffset();
    });

    auto& wet = wetLevelControl.getSlider();
    // Drags report their start and end here. Wheel steps and presses are tracked by wetTracker and
    // dryTracker instead.
    wet.onDragStart = [this] { levelGestureStarted (true); };
    wet.onDragEnd = [this] { levelGestureEnded (true); };
    wet.onValueChange = [this] { linkStep (true); };

    auto& dry = dryLevelControl.getSlider();
    dry.onDragStart = [this] { levelGestureStarted (false); };
    dry.onDragEnd = [this] { levelGestureEnded (false); };
    dry.onValueChange = [this] { linkStep (false); };

    // true also delivers events from the slider's child components to the tracker.
    wet.addMouseListener (&wetTracker, true);
    dry.addMouseListener (&dryTracker, true);

    linkParameter = dynamic_cast<juce::AudioParameterBool*> (processor.getParameterTree().getParameter (P::dryWetLink.getParamID()));
    // Read straight from the parameter, so the offset is captured at once when the link is already
    // on.
    linkActive = linkParameter != nullptr && linkParameter->get();
    if (linkActive)
        captureLinkOffset();

    // A press does not jump the value to the pointer, so a click alone does not move a linked
    // pair.
    wet.setSliderSnapsToMousePosition (false);
    dry.setSliderSnapsToMousePosition (false);
    dry.setTooltip (juce::translate ("Amount of dry signal in the output mix"));
    wet.setTooltip (juce::translate ("Amount of wet signal in the output mix"));
    lockButton->setTooltip (juce::translate ("Lock or unlock to preserve Dry/Wet levels during preset changes"));
}

DryWetComponent::~DryWetComponent()
{
    // Ends any follower gesture still open when the section goes mid-drag.
    holdFollowerGesture (nullptr);
    wetLevelControl.getSlider().removeMouseListener (&wetTracker);
    dryLevelControl.getSlider().removeMouseListener (&dryTracker);
    // Clears the callbacks so that no linkStep or gesture call runs while the members are being
    // destroyed.
    for (auto* slider : { &wetLevelControl.getSlider(), &dryLevelControl.getSlider() })
    {
        slider->onDragStart = nullptr;
        slider->onDragEnd = nullptr;
        slider->onValueChange = nullptr;
    }
    linkAttachment.reset();
    wetEnabledAttachment.reset();
    dryEnabledAttachment.reset();
}

void DryWetComponent::levelGestureStarted (bool wetMoves)
{
    (wetMoves ? wetUserChanging : dryUserChanging) = true;
    (wetMoves ? wetChangedByWheel : dryChangedByWheel) = false;
    if (! linkActive)
        return;

    captureLinkOffset();
    // The other level follows inside a gesture of its own: a wheel burst still open on it ends first.
    (wetMoves ? dryLevelControl : wetLevelControl).getSlider().endWheelGesture();
    // The follower is always the fader the user is not touching.
    holdFollowerGesture (wetMoves ? dryParameter : wetParameter);
}

void DryWetComponent::levelGestureEnded (bool wetMoves)
{
    (wetMoves ? wetUserChanging : dryUserChanging) = false;
    (wetMoves ? wetChangedByWheel : dryChangedByWheel) = false;
    // Runs even if the link was switched off mid-drag, so a follower gesture never stays open.
    holdFollowerGesture (nullptr);
}

void DryWetComponent::holdFollowerGesture (juce::RangedAudioParameter* follower)
{
    // Asking for the follower already held does nothing, so change gestures never nest.
    if (followerInGesture == follower)
        return;

    if (followerInGesture != nullptr)
        std::exchange (followerInGesture, nullptr)->endChangeGesture();

    if (follower != nullptr)
        (followerInGesture = follower)->beginChangeGesture();
}

void DryWetComponent::captureLinkOffset()
{
    // From the parameters: a host may deliver their values to the sliders later, by message.
    if (wetParameter != nullptr && dryParameter != nullptr)
        linkOffset = wetParameter->convertFrom0to1 (wetParameter->getValue())
                   - dryParameter->convertFrom0to1 (dryParameter->getValue());
}

float DryWetComponent::clampToParameterRange (const juce::String& parameterId, float value) const
{
    // Falls back to 0 to 1 when the ID has no parameter.
    auto range = juce::Range<float> (0.0f, 1.0f);
    if (auto* parameter = processor.getParameterTree().getParameter (parameterId))
        range = parameter->getNormalisableRange().getRange();

    // With a range of 0 to 10, -2 gives 0, 12 gives 10, and 4 stays 4.
    return value < range.getStart() ? range.getStart() : juce::jmin (value, range.getEnd());
}

void DryWetComponent::linkStep (bool fromWet)
{
    auto& userChanging = fromWet ? wetUserChanging : dryUserChanging;
    auto& changedByWheel = fromWet ? wetChangedByWheel : dryChangedByWheel;

    // updatingLinkedSlider stops the follower's own onValueChange from starting another link step.
    if (! updatingLinkedSlider && linkActive)
    {
        if (userChanging)
        {
            // With an offset of 6, moving wet to -3 sets dry to -9. Moving dry to -20 sets wet to
            // -14. Each target is clamped to its parameter's range.
            const auto source = static_cast<float> ((fromWet ? wetLevelControl : dryLevelControl).getSlider().getValue());
            const auto target = fromWet ? clampToParameterRange (P::dry.getParamID(), source - linkOffset)
                                        : clampToParameterRange (P::wet.getParamID(), source + linkOffset);
            // Notifies synchronously, so the follower's onValueChange runs while the guard is
            // still set and is ignored.
            const juce::ScopedValueSetter<bool> guard (updatingLinkedSlider, true);
            (fromWet ? dryLevelControl : wetLevelControl).getSlider().setValue (target, juce::sendNotificationSync);
        }
        else if (! (wetUserChanging || dryUserChanging))
        {
            // Moved from outside (host, preset, A/B): the levels' new distance is the one to keep.
            captureLinkOffset();
        }
    }

    // A wheel step is settled after each notch. The next notch is judged afresh by the tracker,
    // and this also happens with the link off.
    if (changedByWheel)
        userChanging = changedByWheel = false;
}

void DryWetComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void DryWetComponent::resized()
{
    setBoundsFromDesign (dryEnableControl, 2484.0f, 290.0f, 260.0f, 60.0f);
    setBoundsFromDesign (dryLevelControl, 2484.0f, 340.0f, 260.0f, 750.0f);
    setBoundsFromDesign (wetEnableControl, 2814.0f, 290.0f, 260.0f, 60.0f);
    setBoundsFromDesign (wetLevelControl, 2814.0f, 340.0f, 260.0f, 750.0f);
    setBoundsFromDesign (*lockButton, 2710.0f, 290.0f, 80.0f, 60.0f);
    setBoundsFromDesign (*linkControl, 2739.0f, 940.0f, 80.0f, 60.0f);
}

void DryWetComponent::colourChanged()
{
    const auto main = getThemeColours (processor).main;
    for (auto* c : std::initializer_list<juce::Component*> { &dryLevelControl, &wetLevelControl, &dryEnableControl, &wetEnableControl })
        c->setColour (juce::Slider::thumbColourId, main);

    // Read after the thumb colours are set above, so the icons follow the current theme.
    const auto track = dryLevelControl.findColour (juce::Slider::trackColourId);
    const auto thumb = dryLevelControl.findColour (juce::Slider::thumbColourId);
    const auto trackLight = track.brighter (0.2f);
    const auto thumbDark = thumb.darker (0.08f);

    const auto padlock = pluginCore::Icons::padlock();
    pluginCore::GuiUtils::setButtonImagesFromPaths (*lockButton, padlock, track, padlock, thumb, trackLight, thumbDark);

    if (auto* linkButton = dynamic_cast<juce::DrawableButton*> (&linkControl->getButton()))
    {
        // The icon's height is the button's height. Before layout, 40 design units are scaled to
        // the editor's height, and 40 is used as a last resort.
        auto size = static_cast<float> (linkButton->getHeight());
        if (size <= 0.0f)
            size = scaleFromDesign (*this, 40.0f, false);
        if (size <= 0.0f)
            size = 40.0f; // nothing laid out yet: only the proportions matter

        auto chain = pluginCore::Icons::chainLink();
        // Fits the chain into a box twice as wide as it is tall, keeping the path's proportions.
        chain.applyTransform (chain.getTransformToScaleToFit (juce::Rectangle<float> (0.0f, 0.0f, 2.0f * size, size), true));
        pluginCore::GuiUtils::setButtonImagesFromPaths (*linkButton, chain, track, chain, thumb, trackLight, thumbDark);
    }
}
} // namespace zv::Grelm2
