// grelm2_host: renders audio offline through a VST3 plug-in.
//
//   grelm2_host --plugin Grelm2.vst3 [--list] [--rate 48000] [--block 512]
//               [--input in.wav | --demo SECONDS] [--output out.wav]
//               [--set id=value ...] [--load-state file] [--save-state file]

#include "host/OfflineHost.h"
#include "host/SignalGenerator.h"

#include <iostream>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "grelm2_host: " << message << std::endl;
    return 1;
}

void printUsage()
{
    std::cout << "usage: grelm2_host --plugin BUNDLE.vst3 [--list] [--rate HZ] [--block N]\n"
                 "                   [--input IN.wav | --demo SECONDS] [--output OUT.wav]\n"
                 "                   [--set ID=VALUE ...] [--load-state FILE] [--save-state FILE]\n";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String pluginPath, inputPath, outputPath, loadStatePath, saveStatePath;
    juce::StringArray settings;
    double sampleRate = 48000.0, demoSeconds = 0.0;
    int blockSize = 512;
    bool list = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (arg == "--plugin") pluginPath = next();
        else if (arg == "--input") inputPath = next();
        else if (arg == "--output") outputPath = next();
        else if (arg == "--demo") demoSeconds = next().getDoubleValue();
        else if (arg == "--rate") sampleRate = next().getDoubleValue();
        else if (arg == "--block") blockSize = next().getIntValue();
        else if (arg == "--set") settings.add (next());
        else if (arg == "--load-state") loadStatePath = next();
        else if (arg == "--save-state") saveStatePath = next();
        else if (arg == "--list") list = true;
        else if (arg == "--help" || arg == "-h") { printUsage(); return 0; }
        else return fail ("unknown argument " + arg);
    }

    if (pluginPath.isEmpty())
    {
        printUsage();
        return 1;
    }

    if (sampleRate < 8000.0 || sampleRate > 768000.0 || blockSize < 1 || blockSize > 65536)
        return fail ("rate or block size out of range");

    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile (pluginPath);
    juce::String error;
    auto plugin = zv::tools::OfflineHost::load (bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail ("cannot load " + bundle.getFullPathName() + ": " + error);

    std::cout << plugin->getName() << " loaded, latency " << plugin->getLatencySamples() << " samples" << std::endl;

    if (loadStatePath.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (loadStatePath).loadFileAsData (state))
            return fail ("cannot read state " + loadStatePath);
        plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    for (const auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! zv::tools::OfflineHost::setParameterFromText (*plugin, id, value))
            return fail ("no parameter " + id);
    }

    if (list)
        std::cout << zv::tools::OfflineHost::describeParameters (*plugin);

    juce::AudioBuffer<float> input;
    if (inputPath.isNotEmpty())
    {
        double fileRate = 0.0;
        if (! zv::tools::OfflineHost::readWav (juce::File::getCurrentWorkingDirectory().getChildFile (inputPath), input, fileRate))
            return fail ("cannot read " + inputPath);
        if (std::abs (fileRate - sampleRate) > 0.5)
            std::cout << "note: input is at " << fileRate << " Hz, rendering at " << sampleRate << " Hz" << std::endl;
    }
    else if (demoSeconds > 0.0)
    {
        input = zv::tools::SignalGenerator::demo (sampleRate, juce::jmin (demoSeconds, 600.0));
    }

    if (input.getNumSamples() > 0)
    {
        const auto output = zv::tools::OfflineHost::render (*plugin, input, blockSize);
        if (outputPath.isEmpty())
            outputPath = "grelm2-output.wav";

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outputPath);
        if (! zv::tools::OfflineHost::writeWav (file, output, sampleRate))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << "rendered " << output.getNumSamples() << " samples to " << file.getFullPathName() << std::endl;
    }

    if (saveStatePath.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (saveStatePath).replaceWithData (state.getData(), state.getSize()))
            return fail ("cannot write state " + saveStatePath);
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
