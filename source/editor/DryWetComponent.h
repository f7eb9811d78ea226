#pragma once

#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"

#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** Adds "wet", "dry", "wetEnabled" and "dryEnabled" to the processor's locked parameters (their values
    then survive preset and state loads), or removes exactly those. */
void setDryWetLevelsLocked (PluginAudioProcessor& processor, bool locked);

/** The dry/wet section: a level fader and an on/off switch for each path, the lock that keeps the
    levels through preset loads, and the link that moves the other level by the same number of
    decibels while the user moves one (never for host automation or preset loads). */
class DryWetComponent : public juce::Component
{
public:
    /** Tells one slider's gesture flags whether the user is moving it, and whether by the wheel. */
    class SliderUserGestureTracker : public juce::MouseListener
    {
    public:
        SliderUserGestureTracker (bool& userChanging, bool& changedByWheel, juce::Slider& slider);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    private:
        bool& userChanging;
        bool& changedByWheel;
        juce::Slider& slider;
    };

    explicit DryWetComponent (PluginAudioProcessor& processor);
    ~DryWetComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    /** The link's offset: wet level minus dry level (decibels), read from the parameters when the link
        is switched on, when a gesture on either level starts, and when either level moves from outside. */
    void captureLinkOffset();
    float getLinkOffset() const noexcept { return linkOffset; }
    /** The value limited to the parameter's range (0 to 1 when there is no such parameter). */
    float clampToParameterRange (const juce::String& parameterId, float value) const;

    pluginCore::PluginSliderControl& getDryLevelControl() noexcept { return dryLevelControl; }
    pluginCore::PluginSliderControl& getWetLevelControl() noexcept { return wetLevelControl; }
    pluginCore::PluginToggleControl& getDryEnableControl() noexcept { return dryEnableControl; }
    pluginCore::PluginToggleControl& getWetEnableControl() noexcept { return wetEnableControl; }
    juce::DrawableButton& getLockButton() noexcept { return *lockButton; }
    pluginCore::PluginToggleControl& getLinkControl() noexcept { return *linkControl; }

private:
    void linkStep (bool fromWet);
    /** Each gesture keeps the offset the levels have when it starts: whatever moved them since (host,
        preset, A/B, values still on their way to the sliders) is in the parameters by then. */
    void levelGestureStarted (bool wetMoves);
    void levelGestureEnded (bool wetMoves);
    /** While the user moves one level with the link on, the other moves inside a gesture of its own,
        held as long as the user's: the host records both as the user's, and one undo takes both back.
        Null ends it (also when the section goes mid-gesture). */
    void holdFollowerGesture (juce::RangedAudioParameter* follower);

    PluginAudioProcessor& processor;
    pluginCore::PluginSliderControl dryLevelControl, wetLevelControl;
    pluginCore::PluginToggleControl dryEnableControl, wetEnableControl;
    std::unique_ptr<juce::DrawableButton> lockButton;
    std::unique_ptr<pluginCore::PluginToggleControl> linkControl;
    std::unique_ptr<juce::ParameterAttachment> dryEnabledAttachment, wetEnabledAttachment, linkAttachment;
    juce::RangedAudioParameter* wetParameter = nullptr;
    juce::RangedAudioParameter* dryParameter = nullptr;
    juce::AudioParameterBool* linkParameter = nullptr;
    juce::RangedAudioParameter* followerInGesture = nullptr;
    bool linkActive = false;
    bool updatingLinkedSlider = false;
    bool wetUserChanging = false, wetChangedByWheel = false, dryUserChanging = false, dryChangedByWheel = false;
    float linkOffset = 0.0f;
    SliderUserGestureTracker wetTracker, dryTracker;
    juce::Colour backgroundColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DryWetComponent)
};
} // namespace zv::Grelm2
