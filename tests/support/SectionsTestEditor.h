/*
 * Test-only editor pieces for the main panel: a look-and-feel that draws rotary sliders as rings
 * (background arc, value arc, modulation segment and LFO dot trails) from the geometry the product
 * computes, a transparent overlay that tallies repaints, and a bare editor that lays the panel out
 * between a header and a footer. The editor picks either the ring look or the product's look, and
 * the paint counter sits over everything so that its own paint sees each repainted clip.
 */
#pragma once

#include "editor/Grelm2LookAndFeel.h"
#include "editor/MainComponent.h"
#include "editor/ModulatedKnobControl.h"
#include "editor_framework/LookAndFeel.h"
#include "product/PluginAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zv::test
{
/** The framework's look-and-feel with the product's ring knobs: background arc, value arc, the
    modulation segment and the LFO dots with their trails, drawn from what the modulated knobs publish.
    It stands in for the product's look-and-feel in tests, pictures and benchmarks of the main panel. */
class RingKnobLookAndFeel : public pluginCore::LookAndFeel
{
public:
    // The ring geometry is built from the slider bounds, position, angles, the slider's "mod"
    // property (0 when unset) and the hover progress; every arc, segment and dot below is placed
    // from it.
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float startAngle,
                           float endAngle, juce::Slider& slider) override
    {
        const bool enabled = slider.isEnabled();
        // A disabled slider draws at half alpha, and its thumb is darkened further below.
        const auto alpha = enabled ? 1.0f : 0.5f;
        const auto hover = pluginCore::GenericComponentAnimator::getMouseOverProgress (slider, slider.isMouseOverOrDragging (true) ? 1.0f : 0.0f);
        const auto mod = static_cast<float> (static_cast<double> (slider.getProperties().getWithDefault ("mod", 0.0)));
        const auto ring = Grelm2::KnobRingGeometry::make (juce::Rectangle<int> (x, y, width, height).toFloat(), pos,
                                                          startAngle, endAngle, mod, hover);

        const auto track = slider.findColour (juce::Slider::trackColourId, true).brighter (0.05f * hover).withMultipliedAlpha (alpha);
        auto thumb = slider.findColour (juce::Slider::thumbColourId, true).withMultipliedAlpha (alpha);
        if (! enabled)
            thumb = thumb.darker (0.4f);
        const auto modColour = slider.findColour (juce::Slider::rotarySliderFillColourId, true).withMultipliedAlpha (alpha);

        // With the "filled" property set, the knob is a solid disc with a pointer bar: for a 40 px
        // diameter the bar is 4 px wide and 14 px long, drawn from the top edge inward and rotated
        // to the value angle.
        if (static_cast<bool> (slider.getProperties().getWithDefault ("filled", false)))
        {
            g.setColour (track);
            g.fillEllipse (juce::Rectangle<float> (ring.diameter, ring.diameter).withCentre (ring.centre));
            const auto m = juce::jmax (1.0f, 0.1f * ring.diameter);
            g.setColour (thumb);
            g.fillRoundedRectangle (juce::Rectangle<float> (-m / 2.0f, -ring.diameter / 2.0f, m, 0.35f * ring.diameter)
                                        .transformedBy (juce::AffineTransform::rotation (ring.valueAngle).translated (ring.centre)),
                                    1.0f);
            return;
        }

        // The background arc is stroked at the ring's thickness around its mid radius, then given
        // a one-pixel offset shadow before being filled.
        juce::Path background;
        background.addCentredArc (ring.centre.x, ring.centre.y, ring.getMidRadius(), ring.getMidRadius(), 0.0f, startAngle, endAngle, true);
        juce::Path outline;
        juce::PathStrokeType (ring.thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (outline, background);
        juce::DropShadow (juce::Colours::black.withAlpha (0.4f * alpha), 1, { 1, 1 }).drawForPath (g, outline);
        g.setColour (track);
        g.fillPath (outline);

        const auto box = juce::Rectangle<float> (2.0f * ring.outerRadius, 2.0f * ring.outerRadius).withCentre (ring.centre);
        // addPieSegment takes the inner radius as a fraction of the outer one.
        const auto inner = ring.getInnerRadius() / ring.outerRadius;
        const auto segment = [&] (float from, float to, juce::Colour colour)
        {
            juce::Path p;
            p.addPieSegment (box, from, to, inner);
            g.setColour (colour);
            g.fillPath (p);
        };
        const auto endDot = [&] (float angle, juce::Colour colour)
        {
            g.setColour (colour);
            g.fillEllipse (juce::Rectangle<float> (ring.thickness, ring.thickness).withCentre (ring.getPointAt (angle, ring.getMidRadius())));
        };

        // Without modulation the thumb colour fills from the start angle to the value, with a
        // round dot capping each end.
        if (! ring.hasModulation())
        {
            segment (startAngle, ring.valueAngle, thumb);
            endDot (startAngle, thumb);
            endDot (ring.valueAngle, thumb);
            return;
        }

        // With modulation the arc splits: thumb colour up to the split angle, the modulation
        // colour from there to the value; the start dot takes the modulation colour when the split
        // sits at the start.
        segment (ring.splitAngle, ring.valueAngle, modColour);
        segment (startAngle, ring.splitAngle, thumb);
        endDot (startAngle, startAngle < ring.splitAngle ? thumb : modColour);
        endDot (ring.valueAngle, modColour);

        // LFO dots are drawn only when the slider sits inside a modulated knob control, for both
        // channels, each trail dot fading by its index.
        auto* knob = slider.findParentComponentOfClass<Grelm2::ModulatedKnobControl>();
        if (knob == nullptr)
            return;

        for (int channel = 0; channel < 2; ++channel)
        {
            const auto dots = knob->getLfoDots (ring, channel);
            for (int i = 0; i < dots.trailCount; ++i)
            {
                g.setColour (modColour.withAlpha (alpha * Grelm2::LfoDotTrail::getTrailAlpha (i)));
                g.fillEllipse (juce::Rectangle<float> (2.0f * dots.radius, 2.0f * dots.radius).withCentre (dots.trail[static_cast<size_t> (i)]));
            }
            g.setColour (modColour);
            g.fillEllipse (juce::Rectangle<float> (2.0f * dots.radius, 2.0f * dots.radius).withCentre (dots.dot));
        }
    }

    // Non-rotary sliders keep the framework layout; a rotary one centres its text box at 80 % of
    // the width and 25 % of the height, so a 100 × 80 slider gets an 80 × 20 box at (10, 30).
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override
    {
        if (! slider.isRotary())
            return pluginCore::LookAndFeel::getSliderLayout (slider);

        // The value sits over the middle of the knob.
        juce::Slider::SliderLayout layout;
        const auto w = slider.getWidth(), h = slider.getHeight();
        layout.sliderBounds = { 0, 0, w, h };
        const auto tw = juce::roundToInt (0.8f * static_cast<float> (w));
        const auto th = juce::roundToInt (0.25f * static_cast<float> (h));
        layout.textBoxBounds = { (w - tw) / 2, (h - th) / 2, tw, th };
        return layout;
    }
};

/** Counts the paints of everything below it, adds up the areas repainted, and counts the paints that
    reached any of its probe rectangles (areas that should not repaint). */
struct AreaPaintCounter : public juce::Component
{
    // It neither takes clicks nor hides behind siblings, so it can cover the whole editor without
    // changing how the panel behaves.
    AreaPaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }

    void paint (juce::Graphics& g) override
    {
        const auto clip = g.getClipBounds();
        ++paints;
        // Widened to 64 bits before multiplying, so a large clip area does not overflow int.
        paintedArea += static_cast<juce::int64> (clip.getWidth()) * clip.getHeight();
        painted = painted.isEmpty() ? clip : painted.getUnion (clip);

        // Probes are in the counter's own coordinates; each probe the clip touches adds one hit
        // per paint.
        for (const auto& probe : probes)
            if (g.clipRegionIntersects (probe))
                ++probeHits;
    }

    // Clears all tallies, so a test can measure only the repaints that follow one action.
    void reset()
    {
        paints = 0;
        paintedArea = 0;
        painted = {};
        probeHits = 0;
    }

    std::atomic<int> paints { 0 };
    juce::int64 paintedArea = 0;
    juce::Rectangle<int> painted;
    std::vector<juce::Rectangle<int>> probes;
    int probeHits = 0;
};

/** A bare processor editor holding the main panel where the product editor puts it: between a header
    of 15 % and a footer of 8 % of the height. It draws with the ring-knob look-and-feel, or with the
    product's in the processor's theme colours, as the product editor draws the panel. */
class SectionsTestEditor : public juce::AudioProcessorEditor
{
public:
    enum class Look
    {
        ringKnobs,
        product
    };

    // The main panel is built against the processor before the body picks the look.
    SectionsTestEditor (Grelm2::PluginAudioProcessor& p, int width, int height, Look look = Look::ringKnobs)
        : juce::AudioProcessorEditor (p), main (p)
    {
        setOpaque (true);
        if (look == Look::product)
        {
            // The product look takes the current theme's main and two LFO colours and applies them
            // before it is installed.
            productLookAndFeel = std::make_unique<Grelm2::Grelm2LookAndFeel>();
            const auto& colours = p.getThemesManager().getCurrentColours();
            productLookAndFeel->mainColour = colours.mainColour;
            productLookAndFeel->lfoAColour = colours.lfoAColour;
            productLookAndFeel->lfoBColour = colours.lfoBColour;
            productLookAndFeel->applyColours();
            setLookAndFeel (productLookAndFeel.get());
        }
        else
        {
            setLookAndFeel (&lookAndFeel);
        }
        addAndMakeVisible (main);
        // Added hidden: it counts nothing until a test makes it visible.
        addChildComponent (paintCounter);
        setSize (width, height);
        // As the product editor does once it is built: every component takes its colours.
        sendLookAndFeelChange();
    }

    // The editor's look-and-feel is cleared before the look-and-feel members are destroyed.
    ~SectionsTestEditor() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171616)); }

    void resized() override
    {
        const auto w = getWidth(), h = getHeight();
        // A 600 px tall editor gets a 90 px header, a 48 px footer and a 462 px panel; the jmin
        // calls keep both within the height.
        const auto header = juce::jmin (h, static_cast<int> (0.15f * static_cast<float> (h)));
        const auto footer = juce::jmin (h - header, static_cast<int> (0.08f * static_cast<float> (h)));
        main.setBounds (0, header, w, h - header - footer);
        paintCounter.setBounds (getLocalBounds());
    }

    // Declared before main, so both looks-and-feel outlive the panel that draws with them.
    RingKnobLookAndFeel lookAndFeel;
    std::unique_ptr<Grelm2::Grelm2LookAndFeel> productLookAndFeel;
    Grelm2::MainComponent main;
    AreaPaintCounter paintCounter;
};
} // namespace zv::test
