/*
 * Builds the modulations panel: one row for each modulatable control, each row a depth knob with
 * two small source buttons under it for LFO A and LFO B. A static table supplies every row's
 * parameter ids and texts. Tab attachments tie each pair of buttons to its source parameter
 * through the undo manager, and a second attachment in each row recolours the depth knob's thumb
 * from the source value. A filter-enabled attachment enables or disables the filter rows, and the
 * destructor drops the attachments before the controls they reference.
 */
#include "editor/ModDepthComponent.h"

#include "editor/DesignLayout.h"
#include "editor/KnobSetup.h"
#include "editor/ThemeColours.h"
#include "editor_framework/GuiUtils.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
namespace
{
    // Per row: the depth and source parameter ids, the caption given to the knob control, the
    // phrase put into the source tooltips, and the depth knob's tooltip.
    struct Row
    {
        const juce::ParameterID& depth;
        const char* caption;
        const juce::ParameterID& source;
        const char* object;
        const char* depthTooltip;
    };

    const std::array<Row, ModDepthComponent::numRows>& rows()
    {
        using P = Grelm2Params;
        // The table is built on first use and shared by every instance. Its order fixes the row
        // indices, so the filter rows must stay last from firstFilterRow onward.
        static const std::array<Row, ModDepthComponent::numRows> table { {
            { P::driveModDepth, "drive", P::driveModSource, "the drive", "Adjust the modulation depth of the drive control" },
            { P::crushModDepth, "crush", P::crushModSource, "the crush", "Adjust the modulation depth of the crush control" },
            { P::downsampModDepth, "dwnsp", P::downsampModSource, "the downsample", "Adjust the modulation depth of the downsample control" },
            { P::filterFreqModDepth, "freq", P::filterFreqModSource, "the filter's frequency", "Adjust the modulation depth of the filter's frequency" },
            { P::filterResModDepth, "res", P::filterResModSource, "the filter's resonance", "Adjust the modulation depth of the filter's resonance" },
        } };
        return table;
    }

    // Rows from this index onward are the filter frequency and resonance rows, which follow the
    // filter-enabled parameter.
    constexpr int firstFilterRow = 3;
} // namespace

ModDepthComponent::ModDepthComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse), title ({}, "M o d u l a t i o n s"), backgroundColour (sectionBackground)
{
    title.setJustificationType (juce::Justification::centred);
    title.getProperties().set ("cat", 2);
    addAndMakeVisible (title);

    for (size_t i = 0; i < depthControls.size(); ++i)
    {
        // The depth knobs are added before the source buttons, so the buttons, which overlap each
        // knob's lower edge, are drawn in front.
        depthControls[i] = std::make_unique<pluginCore::PluginSliderControl> (
            processor, rows()[i].depth.getParamID(), juce::Slider::RotaryVerticalDrag, rows()[i].caption);
        configureRotaryKnob (depthControls[i]->getSlider());
        addAndMakeVisible (*depthControls[i]);
    }

    setOpaque (true);

    const auto colours = getThemeColours (processor);
    auto& tree = processor.getParameterTree();

    for (int row = 0; row < numRows; ++row)
    {
        const auto& r = rows()[static_cast<size_t> (row)];
        auto& buttonA = getSourceButton (row, 0);
        auto& buttonB = getSourceButton (row, 1);
        addAndMakeVisible (buttonA);
        addAndMakeVisible (buttonB);

        // One translated template is made per row and %source% is filled in for each button, for
        // example "Use LFO A to modulate the drive".
        const auto tooltip = juce::translate (juce::String ("Use %source% to modulate ") + r.object);
        buttonA.setTooltip (tooltip.replace ("%source%", "LFO A"));
        buttonB.setTooltip (tooltip.replace ("%source%", "LFO B"));
        buttonA.setColour (juce::Slider::thumbColourId, colours.lfoA);
        buttonB.setColour (juce::Slider::thumbColourId, colours.lfoB);

        // If the source parameter is not in the tree, that row's buttons stay unattached and its
        // thumb keeps the default colour.
        if (auto* source = tree.getParameter (r.source.getParamID()))
        {
            sourceTabAttachments[static_cast<size_t> (row)] = std::make_unique<pluginCore::TabAttachment> (
                *source, std::initializer_list<juce::Button*> { &buttonA, &buttonB }, &processor.getUndoManager());
            sourceColourAttachments[static_cast<size_t> (row)] = pluginCore::GuiUtils::createParameterAttachment (
                processor, r.source.getParamID(), [this, row] (float value) { setDepthThumbColour (row, value); });
        }
    }

    for (size_t i = 0; i < depthControls.size(); ++i)
        depthControls[i]->getSlider().setTooltip (juce::translate (rows()[i].depthTooltip));

    filterEnabledAttachment = pluginCore::GuiUtils::createParameterAttachment (
        processor, Grelm2Params::filterEnabled.getParamID(), [this] (float value)
        {
            // The parameter counts as on from 0.5 upward, and only rows from firstFilterRow onward
            // are affected.
            const bool on = value >= 0.5f;
            for (int row = firstFilterRow; row < numRows; ++row)
            {
                getDepthControl (row).setEnabled (on);
                getSourceButton (row, 0).setEnabled (on);
                getSourceButton (row, 1).setEnabled (on);
            }
        });
}

ModDepthComponent::~ModDepthComponent()
{
    // The attachments are released first, so no parameter callback reaches a knob or button during
    // destruction.
    filterEnabledAttachment.reset();
    for (auto& a : sourceColourAttachments)
        a.reset();
    for (auto& a : sourceTabAttachments)
        a.reset();
}

void ModDepthComponent::setDepthThumbColour (int row, float sourceValue)
{
    auto& control = getDepthControl (row);
    // The source value is reduced to a bool at 0.5 and passed to the theme's lfo selector; the
    // slider is repainted explicitly so the new thumb colour shows.
    control.setColour (juce::Slider::thumbColourId, getThemeColours (processor).lfo (sourceValue > 0.5f));
    control.getSlider().repaint();
}

void ModDepthComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void ModDepthComponent::resized()
{
    setBoundsFromDesign (title, 816.0f, 740.0f, 526.0f, 60.0f);

    for (int row = 0; row < numRows; ++row)
    {
        auto& control = getDepthControl (row);
        // Rows sit 258 design units apart with 250-unit knobs, leaving 8 units between them; the
        // last row starts at 856 + 4 × 258 = 1888.
        setBoundsFromDesign (control, 856.0f + 258.0f * static_cast<float> (row), 816.0f, 250.0f, 250.0f);

        const auto b = control.getBounds();
        // Each button is 10% of the knob width and the gap is 45% of a button. The pair is centred
        // and starts 5% of the height above the knob's bottom. With an 80 x 80 knob at (x, y):
        // side 8, gap 4, left x + 30, top y + 76.
        const auto side = juce::roundToInt (static_cast<float> (b.getWidth()) * 0.1f);
        const auto gap = juce::roundToInt (static_cast<float> (side) * 0.45f);
        const auto left = b.getX() + b.getWidth() / 2 - (gap + 2 * side) / 2;
        const auto top = b.getY() + b.getHeight() - juce::roundToInt (static_cast<float> (b.getHeight()) * 0.05f);

        getSourceButton (row, 0).setBounds (left, top, side, side);
        getSourceButton (row, 1).setBounds (left + side + gap, top, side, side);
    }
}

void ModDepthComponent::colourChanged()
{
    const auto colours = getThemeColours (processor);
    auto& tree = processor.getParameterTree();

    for (int row = 0; row < numRows; ++row)
    {
        getSourceButton (row, 0).setColour (juce::Slider::thumbColourId, colours.lfoA);
        getSourceButton (row, 1).setColour (juce::Slider::thumbColourId, colours.lfoB);

        // The parameter's current normalised value is read directly, since a theme change triggers
        // no attachment callback.
        if (auto* source = tree.getParameter (rows()[static_cast<size_t> (row)].source.getParamID()))
            setDepthThumbColour (row, source->getValue());
    }
}
} // namespace zv::Grelm2
