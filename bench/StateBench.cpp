// What a host's save costs, and how long a user's action on the message thread takes while a host
// saves on a thread of its own without pause (both take the one state lock).

#include "product/PluginAudioProcessor.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{
struct Instance
{
    Instance()
    {
        processor.initialise();
        juce::Random random (3);
        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());
        processor.prepareToPlay (48000.0, 512);
    }

    ~Instance() { scratch.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "");
    zv::platform::ScopedPlatformOverride folders { scratch.getChildFile ("user"), scratch.getChildFile ("common"), "en" };
    zv::Grelm2::PluginAudioProcessor processor;
};

// getStateInformation: the time the state lock is held for one save.
void hostStateSave (benchmark::State& state)
{
    Instance instance;
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        instance.processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}

// An A/B switch on the message thread (two switches per iteration), alone or while a host thread
// saves back to back: the difference is what the host's saves hold the user up.
void abSwitch (benchmark::State& state)
{
    Instance instance;
    std::atomic<bool> stop { false };
    std::thread host;

    if (state.range (0) != 0)
        host = std::thread ([&] {
            while (! stop.load())
            {
                juce::MemoryBlock block;
                instance.processor.getStateInformation (block);
            }
        });

    for (auto _ : state)
    {
        instance.processor.switchStateSlot (false);
        instance.processor.switchStateSlot (true);
    }

    stop.store (true);
    if (host.joinable())
        host.join();
}

BENCHMARK (hostStateSave)->Unit (benchmark::kMicrosecond);
// Argument: 1 with a host thread saving meanwhile.
BENCHMARK (abSwitch)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace
