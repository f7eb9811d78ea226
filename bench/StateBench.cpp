// What a host's save costs, how long a user's action on the message thread takes while a host saves
// on a thread of its own without pause (both take the one state lock), and how long a knob's edit holds
// the lock of its parameter, which the audio thread takes to deliver the host's automation of it.

#include "product/PluginAudioProcessor.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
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

// A knob's edit on the message thread: from JUCE's first call to the parameter's listeners to its last
// call to the processor's, all under the parameter's lock (seconds per edit). Argument: 0, an edit
// among others; 1, the first edit after 30 preset loads were undone (it ends what could be redone).
void userEditUnderTheParameterLock (benchmark::State& state)
{
    Instance instance;
    auto& processor = instance.processor;
    auto& drive = *processor.getParameterTree().getParameter ("drive");
    const auto preset = instance.scratch.getChildFile ("bench.zvpreset");
    processor.getPresetsManager().savePresetToFile (preset, false);

    struct Watch : public juce::AudioProcessorParameter::Listener, public juce::AudioProcessorListener
    {
        using Clock = std::chrono::steady_clock;
        void parameterValueChanged (int, float) override { first = Clock::now(); }
        void parameterGestureChanged (int, bool) override {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { last = Clock::now(); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        Clock::time_point first, last;
    } watch;
    drive.addListener (&watch);
    processor.addListener (&watch);

    float value = 0.1f;
    for (auto _ : state)
    {
        if (state.range (0) != 0)
        {
            for (int i = 0; i < 30; ++i)
                processor.getPresetsManager().loadPresetFile (preset, &processor.getUndoManager());
            for (int i = 0; i < 30; ++i)
                processor.undo();
        }

        value = value > 0.8f ? 0.1f : value + 0.01f;
        processor.getUndoManager().beginNewTransaction(); // as a control begins its gesture
        drive.beginChangeGesture();
        drive.setValueNotifyingHost (value);
        drive.endChangeGesture();
        state.SetIterationTime (std::chrono::duration<double> (watch.last - watch.first).count());
        processor.updateUndoHistory();
    }

    drive.removeListener (&watch);
    processor.removeListener (&watch);
}

BENCHMARK (hostStateSave)->Unit (benchmark::kMicrosecond);
// Argument: 1 with a host thread saving meanwhile.
BENCHMARK (abSwitch)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
// The timed part is short and the undone loads are made afresh for each edit: a fixed count of edits.
BENCHMARK (userEditUnderTheParameterLock)->Arg (0)->Arg (1)->Iterations (300)->UseManualTime()->Unit (benchmark::kMicrosecond);
} // namespace
