/*
 * Builds the filter section: an enable switch, cutoff and resonance knobs bound to the processor's
 * two LFOs and to their modulation depth and source parameters, four filter-type buttons, and
 * position tabs. A TabAttachment links the type buttons to the filter-type choice parameter
 * through the processor's undo manager. An attachment on the enable parameter enables or greys
 * every control except the enable switch. colourChanged lets the knobs recolour themselves and
 * applies the theme colour to the type buttons and the switch.
 */
#include "editor/FilterComponent.h"

#include "editor/DesignLayout.h"
#include "editor/ThemeColours.h"
#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/GuiUtils.h"
#include "editor_framework/Icons.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
namespace
{
    using P = Grelm2Params;

    // One string serves as both tooltip arguments of the enable switch.
    juce::String filterTooltip() { return juce::translate ("Enable or disable the filter"); }
}

FilterComponent::FilterComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      enableSwitch (processorToUse, P::filterEnabled.getParamID(), "F i l t e r", filterTooltip(), filterTooltip()),
      freqKnob (processorToUse, processorToUse.getLfoA(), processorToUse.getLfoB(), P::filterFreq.getParamID(),
                P::filterFreqModDepth.getParamID(), P::filterFreqModSource.getParamID(), "freq", false),
      resKnob (processorToUse, processorToUse.getLfoA(), processorToUse.getLfoB(), P::filterRes.getParamID(),
               P::filterResModDepth.getParamID(), P::filterResModSource.getParamID(), "res", false),
      icons { pluginCore::Icons::filterLowPass(), pluginCore::Icons::filterBandPass(), pluginCore::Icons::filterHighPass(),
              pluginCore::Icons::filterComb() },
      positionTabs (processorToUse),
      backgroundColour (sectionBackground)
{
    auto& tree = processor.getParameterTree();
    enableParameter = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter (P::filterEnabled.getParamID()));
    typeParameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (P::filterType.getParamID()));

    enableSwitch.getButton().getProperties().set ("cat", 2);
    addAndMakeVisible (enableSwitch);
    addAndMakeVisible (freqKnob);
    addAndMakeVisible (resKnob);
    addAndMakeVisible (positionTabs);
    setOpaque (true);

    const auto main = getThemeColours (processor).main;
    // Kept in the same order as icons: index i names the button built from icons[i]. For example,
    // i = 3 gives "Set the filter type to comb".
    static const char* const typeNames[] = { "low-pass", "band-pass", "high-pass", "comb" };
    // Raw pointers for the attachment, while typeButtons owns the buttons.
    std::vector<juce::Button*> buttons;

    for (size_t i = 0; i < icons.size(); ++i)
    {
        auto button = std::make_unique<pluginCore::AnimatedFilledPathButton> (juce::String(), icons[i]);
        button->setColour (pluginCore::FilledPathButton::pathOnColourId, main);
        button->setTooltip (juce::translate ("Set the filter type to ") + typeNames[i]);
        addAndMakeVisible (*button);
        buttons.push_back (button.get());
        typeButtons.push_back (std::move (button));
    }

    // Without a choice parameter of that ID, the buttons are shown but attached to nothing.
    if (typeParameter != nullptr)
        typeAttachment = std::make_unique<pluginCore::TabAttachment> (*typeParameter, buttons, &processor.getUndoManager());

    freqKnob.getSlider().setTooltip (juce::translate ("Adjust the filter's cutoff frequency"));
    resKnob.getSlider().setTooltip (juce::translate ("Adjust the filter's resonance"));

    enableAttachment = pluginCore::GuiUtils::createParameterAttachment (processor, P::filterEnabled.getParamID(), [this] (float value)
    {
        // Values of 0.5 or more count as on. Each type button, both knobs and the position tabs
        // follow the result.
        const bool on = value >= 0.5f;
        freqKnob.setEnabled (on);
        resKnob.setEnabled (on);
        positionTabs.setEnabled (on);
        for (auto& button : typeButtons)
            button->setEnabled (on);
    });
}

FilterComponent::~FilterComponent()
{
    // Both are reset in the destructor body, before any member is destroyed, so neither the enable
    // callback nor the tab attachment outlives the buttons it refers to.
    enableAttachment.reset();
    typeAttachment.reset();
}

void FilterComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void FilterComponent::resized()
{
    setBoundsFromDesign (enableSwitch, 1424.0f, 286.0f, 300.0f, 60.0f);
    setBoundsFromDesign (positionTabs, 2235.0f, 411.0f, 150.0f, 140.0f);

    // Lays out a 2 x 2 grid: columns at 1424 and 1554 (130 apart, the width of each button) and
    // rows at 431 and 518. There are four entries, one per type button.
    static constexpr float typeRects[4][2] = { { 1424.0f, 431.0f }, { 1554.0f, 431.0f }, { 1424.0f, 518.0f }, { 1554.0f, 518.0f } };
    for (size_t i = 0; i < typeButtons.size(); ++i)
        setBoundsFromDesign (*typeButtons[i], typeRects[i][0], typeRects[i][1], 130.0f, 70.0f);

    setBoundsFromDesign (freqKnob, 1730.0f, 376.0f, 250.0f, 250.0f);
    setBoundsFromDesign (resKnob, 1988.0f, 376.0f, 250.0f, 250.0f);
}

void FilterComponent::colourChanged()
{
    // The knobs pick up their new colours through updateColours.
    freqKnob.updateColours();
    resKnob.updateColours();

    const auto main = getThemeColours (processor).main;
    for (auto& button : typeButtons)
        button->setColour (pluginCore::FilledPathButton::pathOnColourId, main);
    enableSwitch.setColour (juce::Slider::thumbColourId, main);
}
} // namespace zv::Grelm2
