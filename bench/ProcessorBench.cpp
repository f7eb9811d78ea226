#include "core/PluginAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The whole processBlock at default settings, reported per sample and channel.
void processBlockDefault (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    zv::Grelm2::PluginAudioProcessor processor;
    processor.initialise();
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["ns_per_sample_channel"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSize * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (processBlockDefault)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
