/*
 * Binds a rotary knob to its value parameter and also shows how the chosen LFO modulates that
 * value. Parameter attachments on the two LFO depth parameters, this knob's depth parameter and
 * its source parameter all feed one shared state: usesLfoB, modDepth and snapPending. From that
 * state the knob recomputes the slider's "mod" property and its fill colour. A vertical-blank
 * callback reads the selected LFO's latest left and right outputs into the published displayed and
 * previous values. It then repaints only the area the LFO dots covered before and cover now, which
 * getRingGeometry and getLfoDots describe for the look-and-feel.
 */
#include "editor/ModulatedKnobControl.h"

#include "editor/KnobSetup.h"
#include "editor/ThemeColours.h"
#include "editor_framework/GuiUtils.h"
#include "product/PluginAudioProcessor.h"
#include "utilities/MathUtils.h"

namespace zv::Grelm2
{
namespace
{
    // Dots are drawn a little larger under the mouse and antialiased: repaint a margin around them.
    constexpr float dotRepaintMargin = 2.0f;
}

ModulatedKnobControl::ModulatedKnobControl (PluginAudioProcessor& processorToUse, const StereoComplexLFO& lfoAToUse,
                                            const StereoComplexLFO& lfoBToUse, const juce::String& valueParameterId,
                                            const juce::String& depthParameterId, const juce::String& sourceId,
                                            const juce::String& caption, bool bigKnob)
    : pluginCore::PluginSliderControl (processorToUse, valueParameterId, juce::Slider::RotaryVerticalDrag, caption),
      processor (processorToUse), lfoA (lfoAToUse), lfoB (lfoBToUse), sourceParameterId (sourceId)
{
    setOpaque (true);

    // Big knobs tag the slider and caption with a "cat" property, which the look-and-feel reads to
    // choose how to draw them.
    if (bigKnob)
    {
        getSlider().getProperties().set ("cat", 5);
        getCaption().getProperties().set ("cat", 6);
    }

    configureRotaryKnob (getSlider());

    auto& tree = processor.getParameterTree();
    // dynamic_cast gives null for a missing or non-float parameter; updateModulationAmount then
    // does nothing rather than dereference it.
    lfoADepthParameter = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (Grelm2Params::lfoA.depth.getParamID()));
    lfoBDepthParameter = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (Grelm2Params::lfoB.depth.getParamID()));

    using pluginCore::GuiUtils::createParameterAttachment;
    // Each LFO depth callback recomputes only while its own LFO is the selected source, so moving
    // the other LFO's depth changes nothing here.
    lfoADepthAttachment = createParameterAttachment (processor, Grelm2Params::lfoA.depth.getParamID(), [this] (float)
    {
        if (! usesLfoB)
            updateModulationAmount();
    });
    lfoBDepthAttachment = createParameterAttachment (processor, Grelm2Params::lfoB.depth.getParamID(), [this] (float)
    {
        if (usesLfoB)
            updateModulationAmount();
    });
    depthAttachment = createParameterAttachment (processor, depthParameterId, [this] (float value)
    {
        // The depth parameter is in percent, so 50 becomes a modDepth of 0.5.
        modDepth = value * 0.01f;
        updateModulationAmount();
    });
    sourceAttachment = createParameterAttachment (processor, sourceParameterId, [this] (float value)
    {
        // A source value above 0.5 selects LFO B. snapPending makes the next dot refresh jump
        // straight to the new LFO's position instead of trailing from the old one.
        usesLfoB = value > 0.5f;
        setModulationSourceColour (value);
        snapPending = 1;
        updateModulationAmount();
    });

    vblankAttachment = std::make_unique<juce::VBlankAttachment> (this, [this] { refreshModulationDisplay(); });

    updateColours();
}

// Removes the vertical-blank callback and the parameter callbacks, all of which capture this,
// before any other teardown.
ModulatedKnobControl::~ModulatedKnobControl()
{
    vblankAttachment.reset();
    sourceAttachment.reset();
    depthAttachment.reset();
    lfoBDepthAttachment.reset();
    lfoADepthAttachment.reset();
}

void ModulatedKnobControl::paint (juce::Graphics& g)
{
    g.fillAll (sectionBackground);
}

void ModulatedKnobControl::updateColours()
{
    const auto colours = getThemeColours (processor);
    setColour (juce::Slider::thumbColourId, colours.main);

    // getValue is the normalised value, read with the same above-0.5 rule the source callback
    // uses.
    if (auto* source = processor.getParameterTree().getParameter (sourceParameterId))
    {
        const auto value = source->getValue();
        usesLfoB = value > 0.5f;
        setModulationSourceColour (value);
    }
}

void ModulatedKnobControl::setModulationSourceColour (float sourceValue)
{
    setColour (juce::Slider::rotarySliderFillColourId, getThemeColours (processor).lfo (sourceValue > 0.5f));
    getSlider().repaint();
}

// The sweep is the selected LFO's depth in percent times this knob's depth: an LFO depth of 80
// with a modDepth of 0.5 gives 0.8 * 0.5 = 0.4.
void ModulatedKnobControl::updateModulationAmount()
{
    if (lfoADepthParameter == nullptr || lfoBDepthParameter == nullptr)
        return;

    const auto depth = (usesLfoB ? lfoBDepthParameter : lfoADepthParameter)->get();
    getSlider().getProperties().set ("mod", static_cast<double> (depth * 0.01f * modDepth));
    getSlider().repaint();
}

const StereoComplexLFO& ModulatedKnobControl::selectedLfo() const noexcept
{
    return usesLfoB ? lfoB : lfoA;
}

void ModulatedKnobControl::refreshModulationDisplay()
{
    const auto jumps = processor.getTransportJumpCount();
    // A transport jump moves a host-synced LFO's phase abruptly, so its dots snap rather than draw
    // a trail across the jump.
    if (jumps != lastTransportJumpCount)
    {
        lastTransportJumpCount = jumps;
        if (processor.isLfoSynced (usesLfoB))
            snapPending = 1;
    }

    const auto& lfo = selectedLfo();
    const auto left = lfo.getLastOutput (0);
    const auto right = lfo.getLastOutput (1);
    lfoWaveform = lfo.getWaveform();
    // Trails are allowed only for a running LFO, and never for waveforms 1 and 5.
    trailAllowed = lfo.getRate() > 0.0f && lfoWaveform != 1 && lfoWaveform != 5;

    if (pluginCore::approximatelyEqual (left, displayedLeft) && pluginCore::approximatelyEqual (right, displayedRight))
        return;

    const auto before = getDotsArea();

    // Normally the previous values take the last displayed ones, so the trail runs from there to
    // the new outputs. The very first refresh has no earlier position, so it sets previous to the
    // current outputs and draws no trail.
    if (snapPending <= 0)
    {
        if (hasPrevious)
        {
            previousLeft = displayedLeft;
            previousRight = displayedRight;
        }
        else
        {
            previousLeft = left;
            previousRight = right;
            hasPrevious = true;
        }
    }
    else
    {
        // A pending snap sets previous equal to current, which draws no trail, and uses up one
        // pending snap.
        previousLeft = left;
        previousRight = right;
        hasPrevious = true;
        --snapPending;
    }

    displayedLeft = left;
    displayedRight = right;

    // Only the dots move: repaint where they were and where they are now.
    const auto after = getDotsArea();
    // The two areas are repainted one at a time, so the region between them is not redrawn when
    // the dots jump far.
    lastRepaintArea = before.getUnion (after);
    if (! before.isEmpty())
        repaint (before);
    if (! after.isEmpty())
        repaint (after);
}

// Collects what the ring drawing depends on: the slider layout, the value as a 0-to-1 proportion,
// the rotary angles, the "mod" amount and the hover animation progress.
KnobRingGeometry ModulatedKnobControl::getRingGeometry()
{
    auto& knob = getSlider();
    const auto layout = knob.getLookAndFeel().getSliderLayout (knob);
    const auto pos = static_cast<float> (knob.valueToProportionOfLength (knob.getValue()));
    const auto rotary = knob.getRotaryParameters();
    const auto mod = static_cast<float> (static_cast<double> (knob.getProperties().getWithDefault ("mod", 0.0)));
    const auto hover = pluginCore::GenericComponentAnimator::getMouseOverProgress (knob, knob.isMouseOverOrDragging (true) ? 1.0f : 0.0f);

    return KnobRingGeometry::make (layout.sliderBounds.toFloat(), pos, rotary.startAngleRadians, rotary.endAngleRadians, mod, hover);
}

ModulationDots ModulatedKnobControl::getModulationDots() const
{
    ModulationDots dots;
    dots.displayedLeft = displayedLeft;
    dots.displayedRight = displayedRight;
    dots.previousLeft = previousLeft;
    dots.previousRight = previousRight;
    dots.hasPrevious = hasPrevious;
    dots.trailAllowed = trailAllowed;
    dots.snapPending = snapPending;
    dots.lfoWaveform = lfoWaveform;
    return dots;
}

LfoDotTrail ModulatedKnobControl::getLfoDots (const KnobRingGeometry& ring, int channel) const
{
    // A trail needs an earlier position, a waveform and rate that allow it, and no snap still
    // pending.
    const bool withTrail = hasPrevious && trailAllowed && snapPending == 0;
    return channel == 0 ? LfoDotTrail::make (ring, 0, displayedLeft, previousLeft, withTrail, lfoWaveform)
                        : LfoDotTrail::make (ring, 1, displayedRight, previousRight, withTrail, lfoWaveform);
}

// Returns an empty area when the ring shows no modulation, because no dots are drawn then.
// Otherwise it converts the dots' slider-space bounds to this control's space, rounds them outward
// to whole pixels and clips them to the control.
juce::Rectangle<int> ModulatedKnobControl::getDotsArea()
{
    const auto ring = getRingGeometry();
    if (! ring.hasModulation())
        return {};

    auto& knob = getSlider();
    const auto area = getLfoDots (ring, 0).getBounds (dotRepaintMargin).getUnion (getLfoDots (ring, 1).getBounds (dotRepaintMargin));
    return getLocalArea (&knob, area).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}
} // namespace zv::Grelm2
