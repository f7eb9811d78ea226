// What one more instance costs once one is running, as a host with many tracks pays it: the time to
// build and prepare it (48 kHz, 512-sample blocks) and the resident memory it adds. Both for the
// processor in this process and for the built VST3 through JUCE's VST3 hosting.
//
// Memory: one instance is built first (it creates whatever all instances share), freed heap pages
// go back to the system, then 20 more are built, prepared and run for a block; the growth of the
// resident set divided by 20 is the "resident_per_instance" counter.

#include "product/PluginAudioProcessor.h"
#include "platform/Platform.h"
#include "host/OfflineHost.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int furtherInstances = 20;

// Resident set size of this process, from /proc/self/statm (second field, in pages).
double residentBytes()
{
    long long pages = 0, resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%lld %lld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE));
}

// Resident growth per instance over furtherInstances more of them, made by make().
template <typename Make>
double residentPerFurtherInstance (Make&& make)
{
    auto first = make();
    malloc_trim (0);
    const double before = residentBytes();

    std::vector<decltype (first)> more;
    for (int i = 0; i < furtherInstances; ++i)
        more.push_back (make());

    return (residentBytes() - before) / furtherInstances;
}

void runOneBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

void setMemoryCounter (benchmark::State& state, double bytes)
{
    state.counters["resident_per_instance"] = benchmark::Counter (bytes, benchmark::Counter::kDefaults,
                                                                  benchmark::Counter::OneK::kIs1024);
}

// Data folders in a scratch folder, for the processor here and for the hosted bundle alike.
struct ScratchDataFolders
{
    ScratchDataFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("grelm2_bench", "")),
          folders (root.getChildFile ("user"), root.getChildFile ("common"), "en")
    {
        const auto* previous = std::getenv ("GRELM2_DATA_ROOT");
        previousRoot = previous != nullptr ? juce::String::fromUTF8 (previous) : juce::String();
        hadRoot = previous != nullptr;
        setenv ("GRELM2_DATA_ROOT", root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchDataFolders()
    {
        if (hadRoot)
            setenv ("GRELM2_DATA_ROOT", previousRoot.toRawUTF8(), 1);
        else
            unsetenv ("GRELM2_DATA_ROOT");

        root.deleteRecursively();
    }

    juce::File root;
    zv::platform::ScopedPlatformOverride folders;
    juce::String previousRoot;
    bool hadRoot = false;
};

//==============================================================================
std::unique_ptr<zv::Grelm2::PluginAudioProcessor> makePreparedProcessor()
{
    // As the plug-in's entry point builds it, then as a host prepares it.
    auto processor = std::make_unique<zv::Grelm2::PluginAudioProcessor>();
    processor->initialise();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void processorBuildAndPrepare (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDataFolders folders;
    auto first = makePreparedProcessor();

    for (auto _ : state)
    {
        auto processor = makePreparedProcessor();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}

void processorResidentMemory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDataFolders folders;
    double perInstance = 0.0;

    for (auto _ : state)
        perInstance = residentPerFurtherInstance ([] {
            auto processor = makePreparedProcessor();
            runOneBlock (*processor);
            return processor;
        });

    setMemoryCounter (state, perInstance);
}

//==============================================================================
const juce::File bundle { GRELM2_BENCH_VST3_PATH };

std::unique_ptr<juce::AudioPluginInstance> loadHosted()
{
    juce::String error;
    auto instance = zv::tools::OfflineHost::load (bundle, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw std::runtime_error (error.toStdString());

    return instance;
}

// OfflineHost::load: the bundle's description (JUCE builds an instance of its own for it), the
// instance, buses and prepare. The first load, which opens the library, stays alive throughout.
void hostedInstanceLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDataFolders folders;

    if (! bundle.isDirectory())
    {
        state.SkipWithError ("the VST3 bundle has not been built");
        return;
    }

    auto first = loadHosted();

    for (auto _ : state)
    {
        auto instance = loadHosted();
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

// As a host with a scanned plug-in list adds a track: the instance from a description it already
// holds, then prepare.
void hostedInstanceFromDescription (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDataFolders folders;

    if (! bundle.isDirectory())
    {
        state.SkipWithError ("the VST3 bundle has not been built");
        return;
    }

    auto first = loadHosted();
    const auto description = first->getPluginDescription();
    juce::VST3PluginFormat format;

    for (auto _ : state)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

        if (instance == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }

        instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
        instance->prepareToPlay (sampleRate, blockSize);
        benchmark::DoNotOptimize (instance.get());

        state.PauseTiming();
        instance.reset();
        state.ResumeTiming();
    }
}

void hostedInstanceResidentMemory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ScratchDataFolders folders;

    if (! bundle.isDirectory())
    {
        state.SkipWithError ("the VST3 bundle has not been built");
        return;
    }

    double perInstance = 0.0;

    for (auto _ : state)
        perInstance = residentPerFurtherInstance ([] {
            auto instance = loadHosted();
            runOneBlock (*instance);
            return instance;
        });

    setMemoryCounter (state, perInstance);
}

BENCHMARK (processorBuildAndPrepare)->Unit (benchmark::kMillisecond);
BENCHMARK (processorResidentMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (hostedInstanceLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (hostedInstanceFromDescription)->Unit (benchmark::kMillisecond);
BENCHMARK (hostedInstanceResidentMemory)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
