/*
 * Times the processor's processBlock or processBlockBypassed on one stereo 512-sample block at 48
 * kHz, with defaults or with many parameters set. Each run starts JUCE and points the platform
 * folders at a fresh temp folder. It then builds and initialises a processor, sets parameters the
 * way a host does, and only then calls prepareToPlay. The oversampling choice comes from the
 * benchmark argument. After the loop the processor is destroyed before the scratch folder is
 * deleted, and the counter reports time per sample and channel.
 */
#include "product/PluginAudioProcessor.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Values are given in the parameter's own units and normalised here. The id has to name an
// existing parameter, because the returned pointer is used without a check.
void set (zv::Grelm2::PluginAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.getParameterTree().getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// The whole processBlock, reported in ns per sample and channel.
void runProcessor (benchmark::State& state, bool fullChain, int filterType = 0, bool bypassed = false)
{
    // JUCE's GUI and message systems stay alive for the whole life of the processor, which is
    // destroyed within this scope.
    juce::ScopedJuceInitialiser_GUI juce;

    // Keep the user's and the shared data folders out of it.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "");
    // The override lasts for this scope, so the processor reads and writes under the scratch
    // folder's user and common subfolders.
    zv::platform::ScopedPlatformOverride folders (scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en");

    auto owned = std::make_unique<zv::Grelm2::PluginAudioProcessor>();
    auto& processor = *owned;
    processor.initialise();

    if (fullChain)
    {
        // Every stage on, both LFOs modulating every target.
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "drive", 60.0f }, { "driveCharacter", 50.0f }, { "driveModDepth", 50.0f },
                 { "crush", 40.0f }, { "crushModDepth", 50.0f }, { "crushDitherAmount", 30.0f },
                 { "downsamp", 30.0f }, { "downsampModDepth", 50.0f }, { "downsampJitter", 30.0f },
                 { "filterFreqModDepth", 60.0f }, { "filterResModDepth", 40.0f }, { "filterRes", 40.0f },
                 { "lfo0FreeRate", 2.0f }, { "lfo1FreeRate", 0.5f }, { "lfo1Waveform", 2.0f },
                 { "crushModSource", 1.0f }, { "filterResModSource", 1.0f },
                 { "compEnabled", 1.0f }, { "compAmount", 50.0f } })
            set (processor, id, value);

        // The filter type is a choice index in plain units; for example, 3 selects the comb
        // variant used by processBlockFullChainComb.
        set (processor, "filterType", static_cast<float> (filterType));
    }
    // range(0) is the oversampling choice index, from 0 to 3, and set normalises it.
    set (processor, "oversampling", static_cast<float> (state.range (0)));
    // Preparation comes after every parameter is set, so it sees the final configuration.
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        // Refilling from the input each iteration stops the processor from running on its own
        // output.
        buffer.makeCopyOf (input, true);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // The processor is destroyed before deleteRecursively, so the scratch folder is removed only
    // after the processor is gone.
    owned.reset();
    scratch.deleteRecursively();
    // This is the same invert-rate counter as the oversampler benchmark: iterations × 512 × 2
    // sample-channels.
    state.counters["ns_per_sample_channel"] = benchmark::Counter (
        static_cast<double> (state.iterations()) * blockSize * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void processBlockDefaults (benchmark::State& state) { runProcessor (state, false); }
void processBlockFullChain (benchmark::State& state) { runProcessor (state, true); }
void processBlockFullChainComb (benchmark::State& state) { runProcessor (state, true, 3); }
// The host's bypass: the input delayed by the latency, while the chain keeps running on a copy.
void processBlockBypassedDefaults (benchmark::State& state) { runProcessor (state, false, 0, true); }
void processBlockBypassedFullChain (benchmark::State& state) { runProcessor (state, true, 0, true); }

// Argument: the oversampling choice (0 off, 1 x2, 2 x4, 3 x8).
BENCHMARK (processBlockDefaults)->Arg (0)->Unit (benchmark::kMicrosecond);
// DenseRange(0, 3) runs all four oversampling choices.
BENCHMARK (processBlockFullChain)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
// The same with the comb filter (cutoff and resonance modulated) in place of the low-pass.
BENCHMARK (processBlockFullChainComb)->Arg (0)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlockBypassedDefaults)->Arg (0)->Unit (benchmark::kMicrosecond);
// The bypassed full chain runs only at choice 3, the highest oversampling.
BENCHMARK (processBlockBypassedFullChain)->Arg (3)->Unit (benchmark::kMicrosecond);
} // namespace
