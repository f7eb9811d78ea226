// grelm2_host: renders audio offline through a VST3 plug-in. `grelm2_host --help` lists the options.

#include "host/AudioInput.h"
#include "host/CommandLine.h"
#include "host/EditorWindow.h"
#include "host/HiddenDisplay.h"
#include "host/HostedParameters.h"
#include "host/MessageText.h"
#include "host/OfflineHost.h"
#include "host/OutputFile.h"
#include "host/RegularFile.h"
#include "host/ResolvedPath.h"
#include "host/SignalGenerator.h"
#include "host/StateFile.h"
#include "utilities/CheckedFileOutputStream.h"
#include "utilities/Utf8.h"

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

// A file option's path, as the system resolves it when it opens it (ResolvedPath.h).
struct NamedFile
{
    zv::tools::ResolvedPath resolved;
    juce::File file; // the resolved path

    zv::tools::OutputTarget target() const { return { file, resolved.standardOutput }; }
    juce::String name() const { return target().name(); }

    // Why the walk stopped before the file's folder, for a message; empty when it got there.
    juce::String whereItStopped() const
    {
        using Outcome = zv::tools::ResolvedPath::Outcome;
        const auto folder = juce::String::fromUTF8 (resolved.folder.data(), static_cast<int> (resolved.folder.size()));
        switch (resolved.outcome)
        {
            case Outcome::missingFolder: return "folder " + folder + " does not exist";
            case Outcome::notAFolder: return folder + " is not a folder";
            case Outcome::failed: return zv::pluginCore::describeErrno (resolved.error);
            case Outcome::found:
            case Outcome::missing: break;
        }
        return {};
    }
};

// Resolves a file option's path; returns why the tool cannot take it, or nothing. A link may lead to a
// name that is not UTF-8, which JUCE's strings cannot hold: the path is then kept as given, which the
// system resolves to the same file where it is opened.
juce::String resolve (const juce::String& option, const juce::String& given, NamedFile& named)
{
    named.resolved = zv::tools::resolvePath (given.toStdString());
    auto& resolved = named.resolved;
    if (! zv::pluginCore::isValidUtf8 (resolved.path.data(), resolved.path.size()))
    {
        if (! zv::pluginCore::isValidUtf8 (resolved.asGiven.data(), resolved.asGiven.size()))
            return option + " " + quoted (given) + " is in a folder whose name is not UTF-8 text: \""
                 + zv::tools::escapedBytes (resolved.asGiven.data(), resolved.asGiven.size(), 200)
                 + "\"; the tool reads names as UTF-8 only (a folder named in another encoding can be renamed)";
        resolved.path = resolved.asGiven;
        resolved.folder.clear();
        if (resolved.outcome != zv::tools::ResolvedPath::Outcome::found)
            resolved.outcome = zv::tools::ResolvedPath::Outcome::missing; // the system tells the rest when the file is opened
    }
    named.file = juce::File::createFileWithoutCheckingPath (juce::String::fromUTF8 (resolved.path.data(), static_cast<int> (resolved.path.size())));
    return {};
}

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
juce::String writeEditorPicture (juce::AudioPluginInstance& plugin, const zv::tools::HostOptions& options, const zv::tools::OutputTarget& target,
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

    const auto why = zv::tools::writeOutput (target, [&picture] (juce::OutputStream& out)
    {
        juce::PNGImageFormat png;
        return png.writeImageToStream (picture, out);
    });
    if (why.isNotEmpty())
        return "cannot write " + target.name() + ": " + why;

    messages << "wrote the editor (" << size.getWidth() << " x " << size.getHeight() << ") to "
              << target.name() << std::endl;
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

    // Every file option names the file the system opens for it: links are followed before a ".."
    // after them, and the messages name the file so found.
    NamedFile bundle, inputFile, stateToLoadFile, outputFile, stateFile, pictureFile;
    {
        const std::pair<const char*, std::pair<const juce::String*, NamedFile*>> paths[] = {
            { "--plugin", { &options.plugin, &bundle } },
            { "--input", { &options.input, &inputFile } },
            { "--load-state", { &options.loadState, &stateToLoadFile } },
            { "--save-state", { &options.saveState, &stateFile } },
            { "--editor-picture", { &options.editorPicture, &pictureFile } },
        };
        for (const auto& [option, given] : paths)
            if (given.first->isNotEmpty())
                if (const auto problem = resolve (option, *given.first, *given.second); problem.isNotEmpty())
                    return fail (exitUsage, problem);
        if (render)
            if (const auto problem = resolve ("--output", options.output.isNotEmpty() ? options.output : juce::String ("grelm2-output.wav"), outputFile);
                problem.isNotEmpty())
                return fail (exitUsage, problem);
    }

    std::vector<std::pair<juce::String, const NamedFile*>> outputs;
    if (render)
        outputs.emplace_back (options.output.isNotEmpty() ? "--output" : "--output (grelm2-output.wav by default)", &outputFile);
    if (options.editorPicture.isNotEmpty())
        outputs.emplace_back ("--editor-picture", &pictureFile);
    if (options.saveState.isNotEmpty())
        outputs.emplace_back ("--save-state", &stateFile);

    // Each output is written whole in its own file: two in one would leave only the one written last.
    for (size_t i = 0; i < outputs.size(); ++i)
        for (size_t j = i + 1; j < outputs.size(); ++j)
            if (zv::tools::isSameFile (outputs[i].second->target(), outputs[j].second->target()))
                return fail (exitUsage, outputs[i].first + " and " + outputs[j].first + " name the same file, "
                                            + outputs[j].second->name() + ": give each a file of its own");

    // No output replaces a file the run reads; only a state may be saved over the one loaded, which
    // is read whole before anything is written. The plug-in's bundle and the tool itself are read too.
    std::vector<std::pair<juce::String, const NamedFile*>> inputs;
    if (options.input.isNotEmpty())
        inputs.emplace_back ("--input", &inputFile);
    if (options.loadState.isNotEmpty())
        inputs.emplace_back ("--load-state", &stateToLoadFile);

    for (const auto& [option, output] : outputs)
    {
        for (const auto& [inputOption, read] : inputs)
            if (! (option == "--save-state" && inputOption == "--load-state") && zv::tools::isSameFile (output->target(), read->target()))
                return fail (exitUsage, option + " names the file " + inputOption + " reads, " + read->name()
                                            + ": the tool never writes over a file it reads; give the output another name");

        if (bundle.resolved.outcome == zv::tools::ResolvedPath::Outcome::found && zv::tools::isInsideFolder (output->target(), bundle.file))
            return fail (exitUsage, option + " names " + output->name() + ", inside the plug-in bundle the run loads, " + bundle.name()
                                        + ": the tool never writes into it; give the output another name");

        if (zv::tools::isThisProgram (output->target()))
            return fail (exitUsage, option + " names the tool's own program, " + zv::tools::thisProgramName()
                                        + ": the tool never writes over it; give the output another name");
    }

    // Where an output goes to stdout, nothing else may: the messages go to stderr.
    bool outputOnStdout = false;
    for (const auto& output : outputs)
        outputOnStdout = outputOnStdout || output.second->resolved.standardOutput || zv::tools::isStandardOutput (output.second->file);
    std::ostream& messages = outputOnStdout ? std::cerr : std::cout;

    // Files first, so that nothing is rendered in vain.
    if (bundle.resolved.outcome != zv::tools::ResolvedPath::Outcome::found)
    {
        const auto where = bundle.whereItStopped();
        return fail (exitFailed, "cannot load " + bundle.name() + ": no such bundle" + (where.isNotEmpty() ? " (" + where + ")" : juce::String()));
    }

    // A file renders at its own rate; --rate is the demo's.
    double rate = options.rate;
    juce::AudioBuffer<float> input;
    if (options.input.isNotEmpty())
    {
        const auto& file = inputFile.file;
        if (const auto where = inputFile.whereItStopped(); where.isNotEmpty())
            return fail (exitFailed, "cannot read " + inputFile.name() + ": " + where);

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
    if (options.loadState.isNotEmpty())
    {
        if (const auto where = stateToLoadFile.whereItStopped(); where.isNotEmpty())
            return fail (exitFailed, "cannot read state " + stateToLoadFile.name() + ": " + where);
        if (const auto why = zv::tools::readRegularFile (stateToLoadFile.file, zv::tools::maxStateFileBytes, stateToLoad); why.isNotEmpty())
            return fail (exitFailed, "cannot read state " + stateToLoadFile.name() + ": " + why);
        if (const auto why = zv::tools::checkState (stateToLoad.getData(), stateToLoad.getSize(), {}); why.isNotEmpty())
            return fail (exitFailed, "cannot load state " + stateToLoadFile.name() + ": " + why);
    }

    for (const auto& [option, output] : outputs)
    {
        auto problem = output->whereItStopped();
        if (problem.isEmpty())
            problem = zv::tools::findWriteProblem (output->target());
        if (problem.isNotEmpty())
            return fail (exitFailed, juce::String (output == &stateFile ? "cannot write state " : "cannot write ") + output->name() + ": " + problem);
    }

    // Only the editor needs the display (HiddenDisplay.h): a run that renders keeps the plug-in off it,
    // and shows the editor, if asked, on a new instance with the same state once the render is written.
    std::optional<zv::tools::ScopedHiddenDisplay> hiddenDisplay;
    if (options.editorPicture.isEmpty() || render)
        hiddenDisplay.emplace();

    // A mono file goes to the plug-in's mono input, as a host gives it a mono track.
    const int inputChannels = input.getNumChannels() == 1 ? 1 : 2;

    juce::String error;
    auto plugin = zv::tools::OfflineHost::load (bundle.file, rate, options.block, error, inputChannels);
    if (plugin == nullptr)
        return fail (exitFailed, "cannot load " + bundle.name() + ": " + error);

    messages << plugin->getName() << " loaded, latency " << plugin->getLatencySamples() << " samples" << std::endl;

    if (stateToLoad.getSize() > 0)
    {
        // The plug-in's part must be a state of the kind the plug-in itself saves.
        juce::MemoryBlock own;
        plugin->getStateInformation (own);
        const auto tag = zv::tools::pluginStateTag (own);
        if (const auto why = zv::tools::checkState (stateToLoad.getData(), stateToLoad.getSize(), tag); why.isNotEmpty())
            return fail (exitFailed, "cannot load state " + stateToLoadFile.name() + ": " + why);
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
        const auto why = zv::tools::writeOutput (outputFile.target(), [&] (juce::OutputStream& out)
        {
            return zv::tools::OfflineHost::writeWavContent (out, output, rate, bits);
        });
        if (why.isNotEmpty())
            return fail (exitFailed, "cannot write " + outputFile.name() + ": " + why);

        messages << "rendered " << inputSamples << " samples to " << outputFile.name()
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

            plugin = zv::tools::OfflineHost::load (bundle.file, rate, options.block, error, inputChannels);
            if (plugin == nullptr)
                return fail (exitFailed, "cannot load " + bundle.name() + " again for the editor: " + error);
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        if (const auto problem = writeEditorPicture (*plugin, options, pictureFile.target(), messages); problem.isNotEmpty())
            return fail (exitFailed, problem);
    }

    if (options.saveState.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto why = zv::tools::writeOutput (stateFile.target(), [&state] (juce::OutputStream& out)
        {
            return out.write (state.getData(), state.getSize());
        });
        if (why.isNotEmpty())
            return fail (exitFailed, "cannot write state " + stateFile.name() + ": " + why);
        messages << "saved the state to " << stateFile.name() << std::endl;
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    zv::tools::holdStandardDescriptors();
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
