/*
 * Builds the main editor panel from the processor. It holds three LFO-modulated knobs for drive,
 * crush and downsample, each with a small control centred under it, plus the modulation-depth,
 * filter, dry/wet, LFO and compressor sections. resized places most children at design-space
 * rectangles and derives the crush and downsample knobs from the drive knob's scaled bounds, so
 * the three form a row of equal size. The accessors give callers direct access to each child.
 */
#include "editor/MainComponent.h"

#include "editor/DesignLayout.h"
#include "editor/ThemeColours.h"
#include "editor_framework/ColourIds.h"
#include "product/PluginAudioProcessor.h"

namespace zv::Grelm2
{
namespace
{
    using P = Grelm2Params;
}

MainComponent::MainComponent (PluginAudioProcessor& processorToUse)
    : processor (processorToUse),
      driveCharacterControl (processorToUse),
      crushDitherControl (processorToUse),
      downsampJitterControl (processorToUse),
      driveKnob (processorToUse, processorToUse.getLfoA(), processorToUse.getLfoB(), P::drive.getParamID(),
                 P::driveModDepth.getParamID(), P::driveModSource.getParamID(), "drive", true),
      crushKnob (processorToUse, processorToUse.getLfoA(), processorToUse.getLfoB(), P::crush.getParamID(),
                 P::crushModDepth.getParamID(), P::crushModSource.getParamID(), "crush", true),
      downsampKnob (processorToUse, processorToUse.getLfoA(), processorToUse.getLfoB(), P::downsamp.getParamID(),
                    P::downsampModDepth.getParamID(), P::downsampModSource.getParamID(), "dwsp", true),
      modDepthComponent (processorToUse),
      filterComponent (processorToUse),
      dryWetComponent (processorToUse),
      lfoControlsComponent (processorToUse),
      compressorComponent (processorToUse)
{
    setOpaque (true);

    // The big knobs are added first, so the children added later are drawn in front wherever they
    // overlap.
    for (auto* knob : { &driveKnob, &crushKnob, &downsampKnob })
        addAndMakeVisible (knob);

    driveKnob.getSlider().setTooltip (juce::translate ("Adjusts the amount of drive/distortion applied to the signal"));
    crushKnob.getSlider().setTooltip (juce::translate ("Crush : bit depth reduction"));
    downsampKnob.getSlider().setTooltip (juce::translate ("Downsample : sample rate reduction"));

    for (auto* child : std::initializer_list<juce::Component*> { &driveCharacterControl, &crushDitherControl, &downsampJitterControl,
                                                                  &modDepthComponent, &filterComponent, &dryWetComponent,
                                                                  &lfoControlsComponent, &compressorComponent })
        addAndMakeVisible (child);
}

MainComponent::~MainComponent() = default;

std::array<ModulatedKnobControl*, 5> MainComponent::getModulatedKnobs() noexcept
{
    // The last two pointers refer to knobs owned by filterComponent, so every pointer lives only
    // as long as this panel.
    return { &driveKnob, &crushKnob, &downsampKnob, &filterComponent.getFreqKnob(), &filterComponent.getResKnob() };
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (sectionBackground);

    // A line of light along the top edge, under the header.
    g.setColour (findColour (pluginCore::ColourIds::pluginHeaderBackground, true).brighter (0.03f));
    // jmin stops the one-pixel line from exceeding a panel of zero height.
    g.fillRect (0, 0, getWidth(), juce::jmin (getHeight(), 1));
}

void MainComponent::resized()
{
    setBoundsFromDesign (dryWetComponent, 2484.0f, 250.0f, 600.0f, 900.0f);
    setBoundsFromDesign (driveKnob, 85.0f, 251.0f, 400.0f, 400.0f);

    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    // The gap scales with the editor width like the design rectangles do: 30 design units become
    // 30 × editorWidth / designWidth pixels, which is 15 for an editor half the design width.
    // Without an editor parent the gap stays at 30.
    const auto gap = editor != nullptr ? static_cast<int> (30.0f * static_cast<float> (editor->getWidth()) / designWidth) : 30;

    const auto drive = driveKnob.getBounds();
    // Crush and downsample copy the drive knob's size and step right by its width plus the gap, so
    // rounding in the design mapping cannot make the three knobs differ.
    crushKnob.setBounds (drive.getX() + gap + drive.getWidth(), drive.getY(), drive.getWidth(), drive.getHeight());
    const auto crush = crushKnob.getBounds();
    downsampKnob.setBounds (crush.getX() + gap + drive.getWidth(), crush.getY(), crush.getWidth(), crush.getHeight());

    // Keeps the small control's y and centres it horizontally on the big rectangle using integer
    // halves. For example, a big x of 100 with width 200 and a small width of 50 gives x 175.
    const auto centreUnder = [] (juce::Component& small, const juce::Rectangle<int>& big)
    {
        small.setTopLeftPosition (big.getX() + big.getWidth() / 2 - small.getWidth() / 2, small.getY());
    };

    setBoundsFromDesign (driveCharacterControl, 180.0f, 646.0f, 150.0f, 30.0f);
    centreUnder (driveCharacterControl, drive);
    setBoundsFromDesign (crushDitherControl, 640.0f, 646.0f, 150.0f, 30.0f);
    centreUnder (crushDitherControl, crush);
    // The jitter control has no design rectangle of its own: it takes the dither control's bounds
    // and is then centred under the downsample knob.
    downsampJitterControl.setBounds (crushDitherControl.getBounds());
    centreUnder (downsampJitterControl, downsampKnob.getBounds());

    setBoundsFromDesign (filterComponent, 1424.0f, 277.0f, 1000.0f, 350.0f);
    setBoundsFromDesign (lfoControlsComponent, 54.0f, 727.0f, 786.0f, 784.0f);
    setBoundsFromDesign (modDepthComponent, 844.0f, 727.0f, 1330.0f, 354.0f);
    setBoundsFromDesign (compressorComponent, 2134.0f, 717.0f, 310.0f, 404.0f);
}

void MainComponent::colourChanged()
{
    // Only the three big knobs are refreshed here; the other sections are not touched.
    for (auto* knob : { &driveKnob, &crushKnob, &downsampKnob })
        knob->updateColours();
}
} // namespace zv::Grelm2
