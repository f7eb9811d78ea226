/*
 * Builds the compressor section from three parameter-bound controls: the enable switch, the amount
 * knob and the Phat toggle. A parameter attachment on the enable parameter enables or greys the
 * knob and the Phat toggle. resized places everything from design-space coordinates. colourChanged
 * applies the theme colour and redraws the Phat toggle's circle images. The constructor calls
 * colourChanged only after phatSwitch exists, because colourChanged dereferences it.
 */
#include "editor/CompressorComponent.h"

#include "editor/DesignLayout.h"
#include "editor/KnobSetup.h"
#include "editor/ThemeColours.h"
#include "editor_framework/ComponentIgnoringRightButton.h"
#include "editor_framework/GuiUtils.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
namespace
{
    using P = Grelm2Params;

    // A unit circle in a 1 x 1 box, used as both image shapes of the Phat button.
    juce::Path circle()
    {
        juce::Path path;
        path.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
        return path;
    }
} // namespace

CompressorComponent::CompressorComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      enableSwitch (processorToUse, P::compEnabled.getParamID(), "C o m p", juce::translate ("Enable or disable the compressor"),
                    juce::translate ("Enable or disable the compressor")),
      amountKnob (processorToUse, P::compAmount.getParamID(), juce::Slider::RotaryVerticalDrag, "amnt"),
      backgroundColour (sectionBackground)
{
    setOpaque (true);
    enableParameter = dynamic_cast<juce::AudioParameterBool*> (processor.getParameterTree().getParameter (P::compEnabled.getParamID()));

    const auto main = getThemeColours (processor).main;
    amountKnob.setColour (juce::Slider::thumbColourId, main);
    configureRotaryKnob (amountKnob.getSlider());
    addAndMakeVisible (amountKnob);

    // The same "cat" value of 2 is also set on the enable buttons of the dry/wet and filter
    // sections.
    enableSwitch.getButton().getProperties().set ("cat", 2);
    enableSwitch.setColour (juce::Slider::thumbColourId, main);
    addAndMakeVisible (enableSwitch);

    const auto phatTooltip = juce::translate ("Enable Phat Mode for extra character");
    // The button has no text and is drawn only from the images that colourChanged gives it.
    phatSwitch = std::make_unique<pluginCore::PluginToggleControl> (
        processor, P::compPhat.getParamID(),
        new pluginCore::ComponentIgnoringRightButton<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageOnButtonBackground),
        phatTooltip, phatTooltip);
    addAndMakeVisible (*phatSwitch);

    amountKnob.getSlider().setTooltip (juce::translate ("Sets the compression strength"));

    // Any value of 0.5 or more counts as on: 1.0 enables the knob and the Phat toggle, and 0.0
    // greys both. The enable switch itself always stays usable.
    enableAttachment = pluginCore::GuiUtils::createParameterAttachment (processor, P::compEnabled.getParamID(), [this] (float value)
    {
        const bool on = value >= 0.5f;
        amountKnob.setEnabled (on);
        phatSwitch->setEnabled (on);
    });

    // Gives the Phat button its images before the first paint. This must come after phatSwitch is
    // created above.
    colourChanged();
}

CompressorComponent::~CompressorComponent()
{
    // enableAttachment is declared before phatSwitch, so by default it would be destroyed after
    // it. Resetting it first keeps its callback from reaching an already destroyed phatSwitch.
    enableAttachment.reset();
}

void CompressorComponent::paint (juce::Graphics& g)
{
    // The component is opaque, so the whole area must be filled.
    g.fillAll (backgroundColour);
}

void CompressorComponent::resized()
{
    setBoundsFromDesign (enableSwitch, 2144.0f, 740.0f, 300.0f, 60.0f);
    setBoundsFromDesign (amountKnob, 2174.0f, 816.0f, 250.0f, 250.0f);

    auto phat = getBoundsFromDesign (*phatSwitch, 2174.0f, 1066.0f, 250.0f, 40.0f);
    // A square with the design rectangle's height as its side, centred across its width. For
    // example, a rect 250 x 40 pixels wide gives an x offset of (250 - 40) / 2 = 105 and a 40 x 40
    // button.
    phatSwitch->setBounds (phat.getX() + (phat.getWidth() - phat.getHeight()) / 2, phat.getY(), phat.getHeight(), phat.getHeight());
}

void CompressorComponent::colourChanged()
{
    const auto main = getThemeColours (processor).main;
    amountKnob.setColour (juce::Slider::thumbColourId, main);
    enableSwitch.setColour (juce::Slider::thumbColourId, main);

    // Only when the toggle's button is a DrawableButton, as it is when built in the constructor.
    if (auto* button = dynamic_cast<juce::DrawableButton*> (&phatSwitch->getButton()))
    {
        auto& lf = amountKnob.getLookAndFeel();
        // Uses the section's own colours when set, else those of the amount knob's look-and-feel.
        // The track colour is brightened by 0.2 and the thumb colour darkened by 0.08 for the two
        // extra image colours.
        const auto track = isColourSpecified (juce::Slider::trackColourId) ? findColour (juce::Slider::trackColourId)
                                                                            : lf.findColour (juce::Slider::trackColourId);
        const auto thumb = isColourSpecified (juce::Slider::thumbColourId) ? findColour (juce::Slider::thumbColourId)
                                                                            : lf.findColour (juce::Slider::thumbColourId);
        const auto shape = circle();
        pluginCore::GuiUtils::setButtonImagesFromPaths (*button, shape, track, shape, thumb, track.brighter (0.2f),
                                                        thumb.darker (0.08f));
    }
}
} // namespace zv::Grelm2
