#include "platform/Platform.h"
#include "support/SectionsTestEditor.h"

#include <benchmark/benchmark.h>

namespace
{
// The main panel in an editor of 1270 x 500, both LFOs running and sweeping all five modulated
// knobs, drawn by JUCE's software renderer.
struct ModulatingPanel
{
    explicit ModulatingPanel (float lfoRateHz)
    {
        processor.initialise();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);
        processor.prepareToPlay (48000.0, blockSize);

        auto& tree = processor.getParameterTree();
        const auto set = [&] (const char* id, float value)
        {
            auto* p = tree.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        };
        for (auto* id : { "driveModDepth", "crushModDepth", "downsampModDepth", "filterFreqModDepth", "filterResModDepth" })
            set (id, 70.0f);
        set ("drive", 50.0f);
        set ("crushModSource", 1.0f);
        set ("filterResModSource", 1.0f);
        set ("lfo0FreeRate", lfoRateHz);
        set ("lfo1FreeRate", lfoRateHz * 1.7f);

        editor = std::make_unique<zv::test::SectionsTestEditor> (processor, 1270, 500);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        nextFrame(); // the first refresh of each knob jumps to the LFO without a trail
    }

    /** A display frame's worth of audio (about 10 ms at 48 kHz). */
    void runAudio()
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    /** What a vertical blank does: every modulated knob takes the LFOs' outputs; returns the area the
        knobs asked to repaint, in the editor's coordinates. */
    juce::RectangleList<int> nextFrame()
    {
        juce::RectangleList<int> dirty;
        for (auto* knob : editor->main.getModulatedKnobs())
        {
            knob->refreshModulationDisplay();
            const auto area = knob->getLastRepaintArea();
            if (! area.isEmpty())
                dirty.add (editor->getLocalArea (knob, area));
        }
        return dirty;
    }

    static constexpr int blockSize = 480;
    zv::Grelm2::PluginAudioProcessor processor;
    std::unique_ptr<zv::test::SectionsTestEditor> editor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

struct ScratchFolders
{
    ScratchFolders() : folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en") {}
    ~ScratchFolders() { scratch.deleteRecursively(); }

    juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "");
    zv::platform::ScopedPlatformOverride folders;
};

// One modulation frame: the knobs take the LFOs' new outputs and the areas their dots left and reached
// are painted, as the window would paint them. Milliseconds per frame; the audio is not timed. The
// argument is LFO A's rate in Hz (LFO B runs 1.7 times faster).
void modulationFrameOfTheMainPanel (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolders folders;
    {
        ModulatingPanel panel (static_cast<float> (state.range (0)));
        juce::Image frame (juce::Image::ARGB, 1270, 500, true, juce::SoftwareImageType());
        double repaintedPixels = 0.0;

        for (auto _ : state)
        {
            state.PauseTiming();
            panel.runAudio();
            state.ResumeTiming();

            const auto dirty = panel.nextFrame();
            juce::Graphics g (frame);
            g.reduceClipRegion (dirty);
            panel.editor->paintEntireComponent (g, true);

            for (const auto& r : dirty)
                repaintedPixels += static_cast<double> (r.getWidth() * r.getHeight());
        }
        state.counters["pixelsPerFrame"] = benchmark::Counter (repaintedPixels / static_cast<double> (state.iterations()));
    }
}

// For comparison: the five modulated knobs repainted whole every frame.
void wholeModulatedKnobsRepaint (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchFolders folders;
    {
        ModulatingPanel panel (static_cast<float> (state.range (0)));
        juce::Image frame (juce::Image::ARGB, 1270, 500, true, juce::SoftwareImageType());
        juce::RectangleList<int> knobs;
        for (auto* knob : panel.editor->main.getModulatedKnobs())
            knobs.add (panel.editor->getLocalArea (knob->getParentComponent(), knob->getBounds()));

        for (auto _ : state)
        {
            state.PauseTiming();
            panel.runAudio();
            state.ResumeTiming();

            panel.nextFrame();
            juce::Graphics g (frame);
            g.reduceClipRegion (knobs);
            panel.editor->paintEntireComponent (g, true);
        }
    }
}

BENCHMARK (modulationFrameOfTheMainPanel)->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (wholeModulatedKnobsRepaint)->Arg (1)->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
