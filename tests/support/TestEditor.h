#pragma once

#include "editor_framework/AnimatedFilledPathButton.h"
#include "editor_framework/Icons.h"
#include "editor_framework/PluginComboBoxControl.h"
#include "editor_framework/PluginEditor.h"
#include "editor_framework/PluginSliderControl.h"
#include "editor_framework/PluginToggleControl.h"
#include "editor_framework/TabAttachment.h"
#include "editor_framework/TooltipDisplayComponent.h"

#include <array>
#include <atomic>
#include <memory>

namespace zv::test
{
/** A transparent layer over everything that counts how often any part of the editor is painted: every
    repaint below it paints it too. */
struct PaintCounter : public juce::Component
{
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }

    void paint (juce::Graphics&) override { ++paints; }

    std::atomic<int> paints { 0 };
};

/** An editor of the tests' own on the framework's editor base, with one control of each kind bound to
    the product's parameters: a knob, a switch, a choice box, a tab row, an animated path button, a
    component named after a parameter, and the tooltip strip. */
class TestEditor : public pluginCore::PluginEditor
{
public:
    explicit TestEditor (pluginCore::PluginProcessor& p, UpdateServices services = {}, double ratio = 0.0)
        : PluginEditor (p, std::move (services)), aspectRatio (ratio)
    {
        knob.getSlider().setTooltip ("Turns the **drive** up");
        named.setComponentID ("compAmount");

        for (auto* c : std::initializer_list<juce::Component*> { &knob, &toggle, &choice, &button, &named, &tooltips })
            addAndMakeVisible (c);

        const juce::StringArray names { "LP", "HP", "BP", "Comb" };
        for (size_t i = 0; i < tabs.size(); ++i)
        {
            tabs[i].setButtonText (names[static_cast<int> (i)]);
            addAndMakeVisible (tabs[i]);
        }

        if (auto* filterType = p.getParameterTree().getParameter ("filterType"))
            tabAttachment = std::make_unique<pluginCore::TabAttachment> (
                *filterType, std::initializer_list<juce::Button*> { &tabs[0], &tabs[1], &tabs[2], &tabs[3] }, &p.getUndoManager());

        addChildComponent (paintCounter);
    }

    SizeLimits getSizeLimits() override { return { 200, 200, 10000, 10000 }; }
    double getFixedAspectRatio() override { return aspectRatio; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171616)); }

    void resized() override
    {
        auto area = getLocalBounds().reduced (10);
        tooltips.setBounds (area.removeFromBottom (juce::jmax (10, area.getHeight() / 12)));
        auto row = area.removeFromTop (area.getHeight() / 2);
        const auto cell = row.getWidth() / 4;
        knob.setBounds (row.removeFromLeft (cell).reduced (4));
        toggle.setBounds (row.removeFromLeft (cell).reduced (4).withHeight (28));
        choice.setBounds (row.removeFromLeft (cell).reduced (4).withHeight (28));
        button.setBounds (row.removeFromLeft (cell).reduced (4).withSizeKeepingCentre (40, 40));
        auto tabRow = area.removeFromTop (30);
        for (auto& t : tabs)
            t.setBounds (tabRow.removeFromLeft (60));
        named.setBounds (area.removeFromTop (30).withWidth (80));
        paintCounter.setBounds (getLocalBounds());
    }

    // No caption: the value box below the knob shows what it is.
    pluginCore::PluginSliderControl knob { getPluginProcessor(), "drive", juce::Slider::RotaryHorizontalVerticalDrag, {} };
    pluginCore::PluginToggleControl toggle { getPluginProcessor(), "filterEnabled", "Filter", "Switch the filter on",
                                             "Switch the filter off" };
    pluginCore::PluginComboBoxControl choice { getPluginProcessor(), "oversampling" };
    pluginCore::AnimatedFilledPathButton button { "dice", pluginCore::Icons::dice() };
    juce::Component named;
    std::array<juce::TextButton, 4> tabs;
    std::unique_ptr<pluginCore::TabAttachment> tabAttachment;
    pluginCore::TooltipDisplayComponent tooltips;
    PaintCounter paintCounter;

private:
    double aspectRatio;
};
} // namespace zv::test
