#pragma once

#include "editor/LfoLabelLedComponent.h"
#include "editor/OneLfoControlsComponent.h"
#include "editor_framework/ComponentVisibilityObserver.h"

#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;
class StereoComplexLFO;

/** The "L F O s" panel: two tabs (letter, global depth, LED) and the controls of the LFO whose tab is
    selected. The selected tab lives in the processor's user-interface state, so it survives the
    editor and travels with the host's state; changing it is never an undo step. The LEDs follow the
    LFOs on a 33 ms timer while the panel is on screen, and repaint only when they change. */
class LfoControlsComponent : public juce::Component,
                             private juce::Timer,
                             private juce::Value::Listener
{
public:
    explicit LfoControlsComponent (PluginAudioProcessor& processor);
    ~LfoControlsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;

    int getSelectedTab() const noexcept { return selectedTab; }
    LfoLabelLedComponent& getTab (int index) noexcept { return index == 0 ? tabA : tabB; }
    OneLfoControlsComponent& getControls (int index) noexcept { return index == 0 ? controlsA : controlsB; }
    juce::Label& getTitle() noexcept { return title; }
    bool isLedTimerRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;
    void valueChanged (juce::Value& value) override;
    void selectTab (int tab);

    PluginAudioProcessor& processor;
    const StereoComplexLFO& lfoA;
    const StereoComplexLFO& lfoB;
    juce::Label title;
    int selectedTab = 0;
    juce::Value selectedTabValue;
    LfoLabelLedComponent tabA, tabB;
    OneLfoControlsComponent controlsA, controlsB;
    std::unique_ptr<pluginCore::GuiUtils::ComponentVisibilityObserver> visibilityObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoControlsComponent)
};
} // namespace zv::Grelm2
