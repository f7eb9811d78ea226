/*
 * Times one full software repaint of twenty framework rotary knobs bound to the product's float
 * parameters. The benchmark points the platform's data folders at a fresh scratch folder, builds
 * and initialises the processor, and lays out a KnobPanel. Each iteration then paints the whole
 * panel into one reused ARGB image. The scratch folder is deleted only after the processor and
 * panel have gone.
 */
#include "editor_framework/PluginEditor.h"
#include "editor_framework/PluginSliderControl.h"
#include "platform/Platform.h"
#include "product/PluginAudioProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
// Twenty framework knobs with captions, ten by two, filling 1270 x 500.
class KnobPanel : public juce::Component
{
public:
    explicit KnobPanel (zv::pluginCore::PluginProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            // Parameters that are not float are skipped. Once twenty knobs exist, every later
            // parameter is skipped too, so the panel never holds more than twenty.
            if (ranged == nullptr || knobs.size() == 20)
                continue;

            auto& knob = *knobs.emplace_back (std::make_unique<zv::pluginCore::PluginSliderControl> (
                processor, ranged->getParameterID(), juce::Slider::RotaryHorizontalVerticalDrag, ranged->getName (20)));
            knob.getSlider().setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            addAndMakeVisible (knob);
        }
        setSize (1270, 500);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171616)); }

    void resized() override
    {
        // Knobs sit in ten columns of 127 px and two rows of 250 px. For example, knob 13 lands at
        // x 381, y 250. Twenty knobs fill 1270 x 500 exactly.
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds (static_cast<int> (i % 10) * 127, static_cast<int> (i / 10) * 250, 127, 250);
    }

    std::vector<std::unique_ptr<zv::pluginCore::PluginSliderControl>> knobs;
};

// A full repaint in JUCE's software renderer, reported in milliseconds per frame.
void fullRepaintOfTwentyKnobs (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "");
    zv::platform::ScopedPlatformOverride folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en");

    {
        // This inner scope destroys the processor and panel before the scratch folder is deleted.
        zv::Grelm2::PluginAudioProcessor processor;
        processor.initialise();
        const auto lookAndFeel = zv::pluginCore::PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();

        KnobPanel panel (processor);
        if (panel.knobs.size() != 20)
            state.SkipWithError ("fewer than twenty float parameters");

        juce::Image frame (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (frame);
            panel.paintEntireComponent (g, true);
            // Reading one pixel of the frame keeps the paint from being optimised away.
            benchmark::DoNotOptimize (frame.getPixelAt (635, 250));
        }
    }

    scratch.deleteRecursively();
}

BENCHMARK (fullRepaintOfTwentyKnobs)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
