#include "editor/PluginAudioProcessorEditor.h"
#include "editor/PluginEntry.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
// The product's processor as a host creates it, on scratch data folders.
struct ProductSetUp
{
    ProductSetUp()
        : scratch (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "")),
          folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en")
    {
    }

    ~ProductSetUp()
    {
        processor.reset();
        scratch.deleteRecursively();
    }

    std::unique_ptr<zv::Grelm2::PluginAudioProcessorEditor> openEditor (int width, int height)
    {
        processor->setEditorSize (width, height);
        return std::unique_ptr<zv::Grelm2::PluginAudioProcessorEditor> (
            dynamic_cast<zv::Grelm2::PluginAudioProcessorEditor*> (processor->createEditor()));
    }

    juce::File scratch;
    zv::platform::ScopedPlatformOverride folders;
    std::unique_ptr<zv::Grelm2::PluginAudioProcessor> processor = zv::Grelm2::createPluginProcessor();
};

// A full repaint of the product editor in JUCE's software renderer, in milliseconds per frame.
void fullRepaintOfTheProductEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ProductSetUp setUp;
        const auto width = static_cast<int> (state.range (0));
        const auto height = static_cast<int> (state.range (1));
        auto editor = setUp.openEditor (width, height);
        if (editor == nullptr || editor->getWidth() != width)
            state.SkipWithError ("the editor did not open at the size asked");

        juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            benchmark::DoNotOptimize (frame.getPixelAt (width / 2, height / 2));
        }
    }
}

// Opening the editor as a host does (createEditor: the constructor and the finishing step) until its
// first full paint is done, at the default size, in milliseconds.
void openingTheProductEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        ProductSetUp setUp;
        juce::Image frame (juce::Image::ARGB, 1050, 413, true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            auto editor = setUp.openEditor (-1, -1); // a new instance: the default size
            {
                juce::Graphics g (frame);
                editor->paintEntireComponent (g, true);
            }
            const auto end = std::chrono::steady_clock::now();
            state.SetIterationTime (std::chrono::duration<double> (end - start).count());
            editor.reset();
        }
    }
}

BENCHMARK (fullRepaintOfTheProductEditor)->Args ({ 1270, 500 })->Args ({ 3114, 1226 })->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (openingTheProductEditor)->UseManualTime()->Unit (benchmark::kMillisecond)->MinTime (2.0);
} // namespace
