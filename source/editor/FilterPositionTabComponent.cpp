/*
 * Builds two stacked text buttons, "In" above "Out", and binds them with a TabAttachment to the
 * filter-position parameter, with edits recorded in the processor's undo manager. When that
 * parameter is absent, no buttons or attachment are made and the component only paints its
 * background. resized splits the height evenly between the buttons, and colourChanged takes the
 * selected-text colour from the processor's theme.
 */
#include "editor/FilterPositionTabComponent.h"

#include "editor/ThemeColours.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
FilterPositionTabComponent::FilterPositionTabComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse), backgroundColour (sectionBackground)
{
    setOpaque (true);

    auto* position = processor.getParameterTree().getParameter (Grelm2Params::filterPosition.getParamID());
    // Returning here leaves buttons empty, so resized lays out nothing and getButton returns null
    // for every index.
    if (position == nullptr)
        return;

    for (const auto* text : { "In", "Out" })
    {
        auto button = std::make_unique<juce::TextButton> (text);
        button->setTooltip (juce::translate ("Filter Position: Input or Output"));
        // Switches the tab as soon as the mouse is pressed, not on release.
        button->setTriggeredOnMouseDown (true);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    // The order of the list sets the choice index each button stands for: "In" is 0 and "Out" is
    // 1.
    attachment = std::make_unique<pluginCore::TabAttachment> (
        *position, std::initializer_list<juce::Button*> { buttons[0].get(), buttons[1].get() }, &processor.getUndoManager());
}

FilterPositionTabComponent::~FilterPositionTabComponent()
{
    // The attachment is dropped first, so it no longer refers to the buttons when they are
    // destroyed.
    attachment.reset();
}

juce::TextButton* FilterPositionTabComponent::getButton (int index) const
{
    return juce::isPositiveAndBelow (index, static_cast<int> (buttons.size())) ? buttons[static_cast<size_t> (index)].get() : nullptr;
}

void FilterPositionTabComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void FilterPositionTabComponent::resized()
{
    // Integer halving: a height of 41 gives two 20-pixel buttons at y 0 and 20, leaving the bottom
    // pixel to the background.
    const auto half = getHeight() / 2;
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (0, static_cast<int> (i) * half, getWidth(), half);
}

void FilterPositionTabComponent::colourChanged()
{
    // Only the "on" text follows the theme's main colour; the "off" text stays a fixed grey.
    const auto main = getThemeColours (processor).main;
    for (auto& button : buttons)
    {
        button->setColour (juce::TextButton::textColourOnId, main);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff808080));
    }
}
} // namespace zv::Grelm2
