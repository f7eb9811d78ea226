/*
 * Draws the LFO waveform picker. The six icon paths are built once. The main button shows the
 * current choice's icon, and a click opens a popup menu of six custom items, each holding its own
 * icon button. A parameter attachment ties both to the waveform choice parameter: every change of
 * it, from any source, rebuilds the menu so the toggled item follows, and swaps the main icon.
 * Menu item ids are choice index plus one, so a dismissed menu (result 0) writes nothing.
 */
#include "editor/WaveformButton.h"

#include "editor/ThemeColours.h"
#include "editor_framework/Icons.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
WaveformItemComponent::WaveformItemComponent() = default;

void WaveformItemComponent::resized()
{
    if (button != nullptr)
        button->setBounds (getLocalBounds());
}

void WaveformItemComponent::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Without an editor ancestor the item is 100 pixels square; inside one it scales with the
    // editor width, e.g. 1557 pixels wide gives 1557 × 100 / 3114 = 50.
    auto size = 100;
    if (auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>())
        size = static_cast<int> (static_cast<float> (editor->getWidth()) * 100.0f / 3114.0f);
    idealWidth = idealHeight = size;
}

//==============================================================================
juce::Path WaveformButton::makeWaveformPath (int choice)
{
    using namespace pluginCore::Icons;
    switch (choice)
    {
        case 0: return waveSine();
        case 1: return waveSquare();
        case 2: return waveTriangle();
        case 3: return waveRandom();
        case 4:
        {
            // The falling ramp is the rising one mirrored left to right.
            auto path = waveRampUp();
            // Mirroring about the path's own centre keeps it within the same bounds; scaling about
            // x = 0 would move it to negative x.
            path.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, path.getBounds().getCentreX(), 0.0f));
            return path;
        }
        case 5: return waveRampUp();
        default: return {};
    }
}

WaveformButton::WaveformButton (PluginAudioProcessor& processorToUse, const juce::String& waveformParameterId, juce::Colour colourToUse)
    : colour (colourToUse), processor (processorToUse)
{
    for (int i = 0; i < numWaveforms; ++i)
        waveformPaths[static_cast<size_t> (i)] = makeWaveformPath (i);

    // Starts with the first icon; the initial update below replaces it with the current choice's
    // icon.
    button = std::make_unique<pluginCore::AnimatedFilledPathButton> (juce::String(), waveformPaths[0]);
    // Fires on release, overriding the press trigger that the animated button sets by default.
    button->setTriggeredOnMouseDown (false);
    button->onClick = [this] { showWaveformMenu(); };
    for (auto id : { pluginCore::FilledPathButton::pathOnColourId, pluginCore::FilledPathButton::pathColourId,
                     pluginCore::FilledPathButton::pathOverColourId })
        button->setColour (id, colour);
    button->setTooltip (juce::translate ("Click to choose an LFO waveform"));
    addAndMakeVisible (*button);

    auto& tree = processor.getParameterTree();
    // Null when the id names no parameter, or one that is not a choice; then no attachment exists,
    // the menu stays empty and the button keeps the first icon.
    waveformParameter = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (waveformParameterId));
    jassert (waveformParameter != nullptr); // the waveform is a choice parameter
    if (waveformParameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (*waveformParameter, [this] (float)
        {
            rebuildMenu();
            updateImage();
        }, &processor.getUndoManager());
        // Runs the callback once now, so menu and icon match the stored value before any change
        // arrives.
        attachment->sendInitialUpdate();
    }
}

WaveformButton::~WaveformButton()
{
    // Menus are dismissed before the attachment goes, and the menu callback checks the attachment
    // for null, so a result arriving after this writes nothing.
    menus.dismissAll();
    attachment.reset();
}

void WaveformButton::resized()
{
    button->setBounds (getLocalBounds());
}

void WaveformButton::updateImage()
{
    if (waveformParameter == nullptr)
        return;

    const auto index = waveformParameter->getIndex();
    // An index outside 0 to 5 leaves the icon as it was.
    if (juce::isPositiveAndBelow (index, numWaveforms))
    {
        const auto& path = waveformPaths[static_cast<size_t> (index)];
        button->setPaths (path, path, path);
        button->repaint();
    }
}

void WaveformButton::rebuildMenu()
{
    juce::StringArray names;
    if (waveformParameter != nullptr)
        for (const auto& choice : waveformParameter->choices)
            if (choice.trim().isNotEmpty() && choice != "reserved")
                names.add (choice);

    // Cleared first, so rebuilding on every parameter change never stacks items.
    menu.clear();
    const auto current = waveformParameter != nullptr ? waveformParameter->getIndex() : -1;

    for (int j = 0; j < numWaveforms; ++j)
    {
        auto item = std::make_unique<WaveformItemComponent>();
        item->button = std::make_unique<pluginCore::AnimatedFilledPathButton> (juce::String(), waveformPaths[static_cast<size_t> (j)]);
        item->button->setToggleState (j == current, juce::dontSendNotification);
        item->button->setColour (pluginCore::FilledPathButton::pathOnColourId, colour);
        // The menu item takes the clicks; the icon only shows.
        item->button->setInterceptsMouseClicks (false, false);
        item->addAndMakeVisible (*item->button);
        // Id j + 1 leaves 0 for a dismissed menu; the label is the j-th of the filtered choice
        // names.
        menu.addCustomItem (j + 1, std::move (item), nullptr, names[j]);
    }
}

void WaveformButton::showWaveformMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withParentComponent (findParentComponentOfClass<juce::AudioProcessorEditor>())
                             .withMinimumNumColumns (3);
    menus.show (menu, options, [this] (int result)
    {
        // Picking ramp up returns id 6 and writes choice 5 as one undoable gesture.
        if (result > 0 && attachment != nullptr)
            attachment->setValueAsCompleteGesture (static_cast<float> (result - 1));
    });
}
} // namespace zv::Grelm2
