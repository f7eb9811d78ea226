#pragma once

#include "editor/PopupMenuGuard.h"
#include "editor_framework/PluginSliderControl.h"

#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** The small horizontal slider under a big knob: one parameter, no caption, no value box. The two
    with a dual mode open a "Shared" / "Per-Channel" menu on a right click. */
class SmallKnobControl : public juce::Component
{
public:
    SmallKnobControl (PluginAudioProcessor& processor, const juce::String& parameterId, const juce::String& tooltip,
                      const juce::String& dualModeParameterId = {});
    ~SmallKnobControl() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void mouseUp (const juce::MouseEvent& e) override;

    pluginCore::PluginSliderControl& getControl() noexcept { return control; }
    /** The open dual-mode menu's window, else null. */
    juce::Component* getOpenMenuWindow() const { return menus.getOpenMenuWindow(); }
    /** Opens the dual-mode menu (what a right click does). */
    void showDualModeMenu();
    /** "Shared" (1) and "Per-Channel" (2), the mode in force ticked; empty without a dual mode. */
    juce::PopupMenu makeDualModeMenu() const;

private:
    PluginAudioProcessor& processor;
    pluginCore::PluginSliderControl control;
    juce::Colour backgroundColour;
    juce::RangedAudioParameter* dualModeParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> dualModeAttachment;
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallKnobControl)
};

class DriveCharacterControl : public SmallKnobControl
{
public:
    explicit DriveCharacterControl (PluginAudioProcessor& processor);
};

class CrushDitherControl : public SmallKnobControl
{
public:
    explicit CrushDitherControl (PluginAudioProcessor& processor);
};

class DownsampJitterControl : public SmallKnobControl
{
public:
    explicit DownsampJitterControl (PluginAudioProcessor& processor);
};
} // namespace zv::Grelm2
