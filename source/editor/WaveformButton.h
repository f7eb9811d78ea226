#pragma once

#include "editor/PopupMenuGuard.h"
#include "editor_framework/AnimatedFilledPathButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace zv::Grelm2
{
class PluginAudioProcessor;

/** One entry of the waveform menu: the waveform's icon as a path button. */
class WaveformItemComponent : public juce::PopupMenu::CustomComponent
{
public:
    WaveformItemComponent();

    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    std::unique_ptr<pluginCore::AnimatedFilledPathButton> button;
};

/** The LFO's waveform picker: a button showing the current waveform's icon that opens a menu of the
    six waveforms. */
class WaveformButton : public juce::Component
{
public:
    static constexpr int numWaveforms = 6;

    WaveformButton (PluginAudioProcessor& processor, const juce::String& waveformParameterId, juce::Colour colour);
    ~WaveformButton() override;

    /** The icon of a waveform choice (0 sine, 1 square, 2 triangle, 3 random, 4 ramp down, 5 ramp up). */
    static juce::Path makeWaveformPath (int choice);

    void rebuildMenu();
    void updateImage();
    void showWaveformMenu();

    void resized() override;

    juce::Colour colour;
    pluginCore::AnimatedFilledPathButton& getButton() noexcept { return *button; }
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    juce::Component* getOpenMenuWindow() const { return menus.getOpenMenuWindow(); }

private:
    PluginAudioProcessor& processor;
    std::array<juce::Path, numWaveforms> waveformPaths;
    juce::PopupMenu menu;
    juce::AudioParameterChoice* waveformParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<pluginCore::AnimatedFilledPathButton> button;
    PopupMenuGuard menus { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformButton)
};
} // namespace zv::Grelm2
