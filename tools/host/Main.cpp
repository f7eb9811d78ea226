// grelm2_host: renders audio offline through a VST3 plug-in. `grelm2_host --help` lists the options.

#include "host/AudioInput.h"
#include "host/CommandLine.h"
#include "host/EditorWindow.h"
#include "host/HiddenDisplay.h"
#include "host/HostedParameters.h"
#include "host/OfflineHost.h"
#include "host/OutputFile.h"
#include "host/RegularFile.h"
#include "host/SignalGenerator.h"
#include "host/StateFile.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>
#include <unistd.h>

namespace
{
constexpr int exitFailed = 1; // the plug-in or a file failed
constexpr int exitUsage = 2;  // the command line is wrong; nothing was rendered or written

// Renders of more audio than this show their progress on a terminal.
constexpr double progressAfterSeconds = 5.0;

int fail (int code, const juce::String& message)
{
    std::cerr << "grelm2_host: " << message << std::endl;
    return code;
}

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

juce::File fileFor (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

// Shows how far a render is, as a percentage on one terminal line.
class Progress
{
public:
    Progress (int totalSamples, double sampleRate)
        : total (totalSamples), active (isatty (STDERR_FILENO) == 1 && totalSamples > progressAfterSeconds * sampleRate)
    {
    }

    void update (int samplesDone)
    {
        if (! active)
            return;
        const auto percent = static_cast<int> (static_cast<juce::int64> (samplesDone) * 100 / total);
        if (percent != shown)
        {
            shown = percent;
            std::fprintf (stderr, "\rrendering %3d %%", percent);
            std::fflush (stderr);
        }
    }

    void finish()
    {
        update (total);
        if (active)
            std::fputs ("\n", stderr);
    }

private:
    const int total;
    const bool active;
    int shown = -1;
};

struct Setting
{
    const zv::tools::HostedParameters::Entry* entry;
    float normalised;
};

// Checks every --set against the plug-in's parameters before any is applied; returns an error message, or nothing.
juce::String readSettings (const zv::tools::HostedParameters& parameters, const juce::StringArray& settings,
                           std::vector<Setting>& read)
{
    using zv::tools::HostedParameters;
    for (const auto& setting : settings)
    {
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();

        const auto* entry = parameters.find (id);
        if (entry == nullptr)
            return "no parameter " + quoted (id) + "; closest: " + parameters.closestIdentifiers (id, 3).joinIntoString (", ")
                 + " (--list shows them all)";

        float normalised = 0.0f;
        if (! HostedParameters::readText (*entry, text, normalised))
        {
            const auto example = entry->identifier + "=" + HostedParameters::defaultText (*entry);
            return "cannot set " + entry->identifier + " to " + quoted (text) + ": " + entry->name + " takes "
                 + HostedParameters::acceptedText (*entry) + ", e.g. --set "
                 + (example.containsChar (' ') ? quoted (example) : example);
        }
        read.push_back ({ entry, normalised });
    }
    return {};
}
// Shows the editor in a window, resizes it when asked, waits, and writes its pixels; returns what went
// wrong, or nothing.
juce::String writeEditorPicture (juce::AudioPluginInstance& plugin, const zv::tools::HostOptions& options, const juce::File& file,
                                 std::ostream& messages)
{
    juce::String error;
    auto window = zv::tools::EditorWindow::open (plugin, error);
    if (window == nullptr)
        return "cannot open the editor: " + error;

    if (options.editorSizeGiven)
        window->resizeAsUser (options.editorWidth, options.editorHeight);

    if (! window->waitUntilDrawn())
        messages << "note: the editor was still changing when the picture was taken" << std::endl;
    zv::tools::EditorWindow::runFor (static_cast<int> (options.editorWaitSeconds * 1000.0));

    const auto picture = window->capture (error);
    const auto size = window->getEditor().getLocalBounds();
    window.reset();

    if (! picture.isValid())
        return "cannot read the editor's pixels: " + error;

    const auto why = zv::tools::writeOutputFile (file, [&picture] (juce::OutputStream& out)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (picture, out);
    });
    if (why.isNotEmpty())
        return "cannot write " + file.getFullPathName() + ": " + why;

    messages << "wrote the editor (" << size.getWidth() << " x " << size.getHeight() << ") to "
              << file.getFullPathName() << std::endl;
    if (picture.getBounds() != size)
        messages << "note: only " << picture.getWidth() << " x " << picture.getHeight()
                  << " of it is on the screen, and in the picture" << std::endl;
    return {};
}

// Runs the command line; returns the exit code.
int run (int argc, const char* const* argv)
{
    using zv::tools::HostCommandLine;

    juce::StringArray args;
    if (const auto error = HostCommandLine::readArguments (argc, argv, args); error.isNotEmpty())
        return fail (exitUsage, error);

    if (args.isEmpty())
    {
        std::cerr << HostCommandLine::usage() << "grelm2_host --help describes every option.\n";
        return exitUsage;
    }

    zv::tools::HostOptions options;
    if (const auto error = HostCommandLine::parse (args, options); error.isNotEmpty())
        return fail (exitUsage, error);

    if (options.help)
    {
        std::cout << HostCommandLine::help();
        return 0;
    }

    if (options.plugin.isEmpty())
        return fail (exitUsage, "--plugin is needed: the VST3 bundle to load\n  e.g. " + HostCommandLine::exampleFor ("--plugin"));
    if (options.input.isNotEmpty() && options.demoSeconds > 0.0)
        return fail (exitUsage, "--input and --demo exclude each other: render one or the other");

    const bool render = options.input.isNotEmpty() || options.demoSeconds > 0.0;
    if ((options.output.isNotEmpty() || options.output24Bit) && ! render)
        return fail (exitUsage, juce::String (options.output.isNotEmpty() ? "--output" : "--output-24bit")
                                    + " needs something to render: add --input FILE or --demo SECONDS");
    if ((options.editorSizeGiven || options.editorWaitGiven) && options.editorPicture.isEmpty())
        return fail (exitUsage, juce::String (options.editorSizeGiven ? "--editor-size" : "--editor-wait")
                                    + " needs --editor-picture FILE: the picture it is for");
    if (! render && ! options.list && options.saveState.isEmpty() && options.editorPicture.isEmpty())
        return fail (exitUsage, "nothing to do: add --list, --input FILE, --demo SECONDS or --editor-picture FILE "
                                "(grelm2_host --help)");

    const auto outputFile = fileFor (options.output.isNotEmpty() ? options.output : juce::String ("grelm2-output.wav"));
    const auto stateFile = fileFor (options.saveState);
    const auto pictureFile = fileFor (options.editorPicture);

    // Each output is written whole in its own file: two in one would leave only the one written last.
    {
        std::vector<std::pair<juce::String, juce::File>> outputs;
        if (render)
            outputs.emplace_back (options.output.isNotEmpty() ? "--output" : "--output (grelm2-output.wav by default)", outputFile);
        if (options.editorPicture.isNotEmpty())
            outputs.emplace_back ("--editor-picture", pictureFile);
        if (options.saveState.isNotEmpty())
            outputs.emplace_back ("--save-state", stateFile);

        for (size_t i = 0; i < outputs.size(); ++i)
            for (size_t j = i + 1; j < outputs.size(); ++j)
                if (zv::tools::isSameFile (outputs[i].second, outputs[j].second))
                    return fail (exitUsage, outputs[i].first + " and " + outputs[j].first + " name the same file, "
                                                + outputs[j].second.getFullPathName() + ": give each a file of its own");

        // No output replaces a file the run reads; only a state may be saved over the one loaded, which
        // is read whole before anything is written.
        std::vector<std::pair<juce::String, juce::File>> inputs;
        if (options.input.isNotEmpty())
            inputs.emplace_back ("--input", fileFor (options.input));
        if (options.loadState.isNotEmpty())
            inputs.emplace_back ("--load-state", fileFor (options.loadState));

        for (const auto& output : outputs)
            for (const auto& input : inputs)
                if (! (output.first == "--save-state" && input.first == "--load-state") && zv::tools::isSameFile (output.second, input.second))
                    return fail (exitUsage, output.first + " names the file " + input.first + " reads, " + input.second.getFullPathName()
                                                + ": the tool never writes over a file it reads; give the output another name");
    }

    // Where an output goes to stdout, nothing else may: the messages go to stderr.
    const bool outputOnStdout = (render && zv::tools::isStandardOutput (outputFile))
                             || (options.editorPicture.isNotEmpty() && zv::tools::isStandardOutput (pictureFile))
                             || (options.saveState.isNotEmpty() && zv::tools::isStandardOutput (stateFile));
    std::ostream& messages = outputOnStdout ? std::cerr : std::cout;

    // Files first, so that nothing is rendered in vain.
    const auto bundle = fileFor (options.plugin);
    if (! bundle.exists())
        return fail (exitFailed, "cannot load " + bundle.getFullPathName() + ": no such bundle");

    // A file renders at its own rate; --rate is the demo's.
    double rate = options.rate;
    juce::AudioBuffer<float> input;
    if (options.input.isNotEmpty())
    {
        const auto file = fileFor (options.input);
        zv::tools::AudioInput read;
        try
        {
            if (const auto why = zv::tools::readAudioFile (file, read); why.isNotEmpty())
                return fail (exitFailed, "cannot read " + file.getFullPathName() + ": " + why);
        }
        catch (const std::bad_alloc&)
        {
            return fail (exitFailed, "cannot read " + file.getFullPathName() + ": its audio does not fit in memory");
        }

        input = std::move (read.audio);
        if (read.claimedSamples > input.getNumSamples())
            std::cerr << "grelm2_host: warning: " << file.getFullPathName() << " is shorter than its header claims: it holds "
                      << input.getNumSamples() << " of the " << read.claimedSamples << " samples claimed; rendering those"
                      << std::endl;
        if (options.rateGiven && std::abs (read.sampleRate - options.rate) > 0.5)
            return fail (exitUsage, "--rate " + juce::String (options.rate) + " Hz differs from the input's "
                                        + juce::String (read.sampleRate) + " Hz, and the tool does not resample: leave out --rate "
                                        + "to render " + file.getFullPathName() + " at its own rate");
        rate = read.sampleRate;
    }

    // A state is read whole and checked before JUCE's hosting parses it; what cannot be a state the
    // plug-in takes stops the tool here, before anything is rendered or written.
    juce::MemoryBlock stateToLoad;
    const auto stateToLoadFile = fileFor (options.loadState);
    if (options.loadState.isNotEmpty())
    {
        if (const auto why = zv::tools::readRegularFile (stateToLoadFile, zv::tools::maxStateFileBytes, stateToLoad); why.isNotEmpty())
            return fail (exitFailed, "cannot read state " + stateToLoadFile.getFullPathName() + ": " + why);
        if (const auto why = zv::tools::checkState (stateToLoad.getData(), stateToLoad.getSize(), {}); why.isNotEmpty())
            return fail (exitFailed, "cannot load state " + stateToLoadFile.getFullPathName() + ": " + why);
    }

    if (render)
        if (const auto problem = zv::tools::findWriteProblem (outputFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write " + outputFile.getFullPathName() + ": " + problem);

    if (options.saveState.isNotEmpty())
        if (const auto problem = zv::tools::findWriteProblem (stateFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write state " + stateFile.getFullPathName() + ": " + problem);

    if (options.editorPicture.isNotEmpty())
        if (const auto problem = zv::tools::findWriteProblem (pictureFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write " + pictureFile.getFullPathName() + ": " + problem);

    // Only the editor needs the display (HiddenDisplay.h): a run that renders keeps the plug-in off it,
    // and shows the editor, if asked, on a new instance with the same state once the render is written.
    std::optional<zv::tools::ScopedHiddenDisplay> hiddenDisplay;
    if (options.editorPicture.isEmpty() || render)
        hiddenDisplay.emplace();

    // A mono file goes to the plug-in's mono input, as a host gives it a mono track.
    const int inputChannels = input.getNumChannels() == 1 ? 1 : 2;

    juce::String error;
    auto plugin = zv::tools::OfflineHost::load (bundle, rate, options.block, error, inputChannels);
    if (plugin == nullptr)
        return fail (exitFailed, "cannot load " + bundle.getFullPathName() + ": " + error);

    messages << plugin->getName() << " loaded, latency " << plugin->getLatencySamples() << " samples" << std::endl;

    if (stateToLoad.getSize() > 0)
    {
        // The plug-in's part must be a state of the kind the plug-in itself saves.
        juce::MemoryBlock own;
        plugin->getStateInformation (own);
        const auto tag = zv::tools::pluginStateTag (own);
        if (const auto why = zv::tools::checkState (stateToLoad.getData(), stateToLoad.getSize(), tag); why.isNotEmpty())
            return fail (exitFailed, "cannot load state " + stateToLoadFile.getFullPathName() + ": " + why);
        plugin->setStateInformation (stateToLoad.getData(), static_cast<int> (stateToLoad.getSize()));
    }

    const zv::tools::HostedParameters parameters (*plugin);
    std::vector<Setting> settings;
    if (const auto problem = readSettings (parameters, options.settings, settings); problem.isNotEmpty())
        return fail (exitUsage, problem);

    for (const auto& setting : settings)
    {
        auto& parameter = *setting.entry->parameter;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (setting.normalised);
        parameter.endChangeGesture();
        messages << "set " << setting.entry->identifier << " to "
                  << zv::tools::HostedParameters::valueText (*setting.entry, parameter.getValue()) << std::endl;
    }

    // A new setting may change the latency (oversampling does); the plug-in works it out when it
    // next processes, so it is given the settings first.
    if (! settings.empty() || stateToLoad.getSize() > 0)
    {
        zv::tools::OfflineHost::applyParameterChanges (*plugin);
        messages << "latency " << plugin->getLatencySamples() << " samples with these settings" << std::endl;
    }

    if (options.list)
        messages << parameters.describe();

    if (render)
    {
        const int latency = juce::jmax (0, plugin->getLatencySamples());
        juce::AudioBuffer<float> output;
        juce::int64 inputSamples = 0;
        try
        {
            if (options.demoSeconds > 0.0)
                input = zv::tools::SignalGenerator::demo (rate, options.demoSeconds);

            // A plug-in without a mono input hears a mono file as the same signal on both channels.
            if (input.getNumChannels() == 1 && plugin->getTotalNumInputChannels() > 1)
            {
                juce::AudioBuffer<float> both (2, input.getNumSamples());
                both.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
                both.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
                input = std::move (both);
            }
            inputSamples = input.getNumSamples();

            // The latency's worth of silence after the input brings out what the plug-in makes of its last samples.
            if (input.getNumSamples() > std::numeric_limits<int>::max() - latency)
                return fail (exitFailed, "the input and the latency make more than the "
                                             + juce::String (std::numeric_limits<int>::max()) + " samples the tool renders at once");
            Progress progress (input.getNumSamples() + latency, rate);
            output = zv::tools::OfflineHost::render (*plugin, input, options.block,
                                                     [&progress] (int start, int) { progress.update (start); }, latency);
            progress.finish();
        }
        catch (const std::bad_alloc&)
        {
            const auto samples = options.demoSeconds > 0.0 ? static_cast<juce::int64> (rate * options.demoSeconds)
                                                           : static_cast<juce::int64> (input.getNumSamples());
            return fail (exitFailed, "not enough memory to render " + juce::String (samples) + " samples ("
                                         + juce::String (static_cast<double> (samples) / rate, 1) + " s at "
                                         + juce::String (rate) + " Hz): render less, or at a lower rate");
        }
        input = {};

        const int bits = options.output24Bit ? 24 : 32;
        juce::String why;
        if (! zv::tools::OfflineHost::writeWav (outputFile, output, rate, bits, &why))
            return fail (exitFailed, "cannot write " + outputFile.getFullPathName() + ": " + why);

        messages << "rendered " << inputSamples << " samples to " << outputFile.getFullPathName()
                  << (bits == 24 ? " (24-bit integer WAV" : " (32-bit float WAV") << " of " << output.getNumSamples()
                  << " samples, delayed by the latency of " << latency << ")" << std::endl;

        if (bits == 24)
            if (const auto overs = zv::tools::OfflineHost::findOvers (output); overs.count > 0)
                std::cerr << "grelm2_host: warning: " << overs.count << (overs.count == 1 ? " sample" : " samples")
                          << " above 0 dBFS clipped in the 24-bit output (peak +" << juce::String (juce::Decibels::gainToDecibels (overs.peak), 1) << " dBFS); "
                          << "leave out --output-24bit for a 32-bit float file that keeps them" << std::endl;
    }

    if (options.editorPicture.isNotEmpty())
    {
        if (hiddenDisplay.has_value())
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            plugin->releaseResources();
            plugin.reset();
            hiddenDisplay.reset();

            plugin = zv::tools::OfflineHost::load (bundle, rate, options.block, error, inputChannels);
            if (plugin == nullptr)
                return fail (exitFailed, "cannot load " + bundle.getFullPathName() + " again for the editor: " + error);
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        if (const auto problem = writeEditorPicture (*plugin, options, pictureFile, messages); problem.isNotEmpty())
            return fail (exitFailed, problem);
    }

    if (options.saveState.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto why = zv::tools::writeOutputFile (stateFile, [&state] (juce::OutputStream& out)
        {
            return out.write (state.getData(), state.getSize());
        });
        if (why.isNotEmpty())
            return fail (exitFailed, "cannot write state " + stateFile.getFullPathName() + ": " + why);
        messages << "saved the state to " << stateFile.getFullPathName() << std::endl;
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    zv::tools::handleStopSignals();
    juce::ScopedJuceInitialiser_GUI juce;

    // No exception leaves the tool: what runs out of memory or fails unforeseen ends it with a message.
    try
    {
        return run (argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        return fail (exitFailed, "not enough memory");
    }
    catch (...)
    {
        return fail (exitFailed, "stopped by an unexpected error");
    }
}
