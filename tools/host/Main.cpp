// grelm2_host: renders audio offline through a VST3 plug-in. `grelm2_host --help` lists the options.

#include "host/EditDistance.h"
#include "host/EditorWindow.h"
#include "host/HiddenDisplay.h"
#include "host/HostedParameters.h"
#include "host/OfflineHost.h"
#include "host/OutputFile.h"
#include "host/SignalGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{
constexpr int exitFailed = 1; // the plug-in or a file failed
constexpr int exitUsage = 2;  // the command line is wrong; nothing was rendered or written

// Renders of more audio than this show their progress on a terminal.
constexpr double progressAfterSeconds = 5.0;

struct Options
{
    juce::String plugin, input, output, loadState, saveState, editorPicture;
    juce::StringArray settings;
    double rate = 48000.0, demoSeconds = 0.0, editorWaitSeconds = 0.5;
    int block = 512, editorWidth = 0, editorHeight = 0;
    bool list = false, help = false, editorSizeGiven = false, editorWaitGiven = false, output24Bit = false;
};

bool readNumber (const juce::String& text, double& number)
{
    const auto digits = text.trim().toStdString();
    if (digits.empty())
        return false;
    char* end = nullptr;
    number = std::strtod (digits.c_str(), &end);
    return end == digits.c_str() + digits.size() && std::isfinite (number);
}

// Reads an option's value into the options; returns what is wrong with it, or nothing.
using Apply = juce::String (*) (Options&, const juce::String& value);

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

// Every option, in the order --help shows them. Each example is a whole command line that works as
// printed once the plug-in is installed (tools/build-and-demo.sh); the examples follow on from one
// another (in.wav and s.bin are made by earlier ones).
struct Option
{
    const char* name;
    const char* value; // the value's placeholder; nullptr for a switch
    const char* help;
    const char* example;
    Apply apply;
};

const Option optionTable[] = {
    { "--plugin", "BUNDLE", "the VST3 bundle to load (needed for everything but --help)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --list",
      [] (Options& o, const juce::String& v) -> juce::String { o.plugin = v; return {}; } },

    { "--list", nullptr, "print every parameter: the identifier --set takes, its name, current value,\n"
                         "and range or choices (after --load-state and --set)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --list",
      [] (Options& o, const juce::String&) -> juce::String { o.list = true; return {}; } },

    { "--demo", "SECONDS", "render a built-in demo signal this long (at most 600 s) through the plug-in",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 8 --output in.wav",
      [] (Options& o, const juce::String& v) -> juce::String {
          if (! readNumber (v, o.demoSeconds) || o.demoSeconds <= 0.0 || o.demoSeconds > 600.0)
              return "takes a length in seconds above 0 and at most 600, not " + quoted (v);
          return {};
      } },

    { "--input", "FILE", "render an audio file (WAV, AIFF or FLAC) through the plug-in",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --output out.wav",
      [] (Options& o, const juce::String& v) -> juce::String { o.input = v; return {}; } },

    { "--output", "FILE", "where the rendered audio goes, as a 32-bit float WAV, which keeps levels above\n"
                          "0 dBFS (default grelm2-output.wav)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --output demo.wav",
      [] (Options& o, const juce::String& v) -> juce::String { o.output = v; return {}; } },

    { "--output-24bit", nullptr, "write the rendered audio as a 24-bit integer WAV instead, which clips everything\n"
                                 "above 0 dBFS (a warning tells how much)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --output demo24.wav --output-24bit",
      [] (Options& o, const juce::String&) -> juce::String { o.output24Bit = true; return {}; } },

    { "--rate", "HZ", "the sample rate to render at, 8000 to 768000 (default 48000)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --rate 96000 --output demo96k.wav",
      [] (Options& o, const juce::String& v) -> juce::String {
          if (! readNumber (v, o.rate) || o.rate < 8000.0 || o.rate > 768000.0)
              return "takes a sample rate from 8000 to 768000, not " + quoted (v);
          return {};
      } },

    { "--block", "SAMPLES", "the block size to render in, 1 to 65536 (default 512)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --block 64 --output out.wav",
      [] (Options& o, const juce::String& v) -> juce::String {
          double block = 0.0;
          if (! readNumber (v, block) || block < 1.0 || block > 65536.0 || block != std::floor (block))
              return "takes a whole number of samples from 1 to 65536, not " + quoted (v);
          o.block = static_cast<int> (block);
          return {};
      } },

    { "--set", "ID=VALUE", "set a parameter (an identifier from --list) to a value text it reads: a number,\n"
                           "with or without its unit (70, -6 dB, 1.5k), or a choice's name (x4); repeatable",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --set drive=70 --set oversampling=x4 --output out.wav",
      [] (Options& o, const juce::String& v) -> juce::String {
          if (! v.containsChar ('=') || v.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
              return "takes ID=VALUE, not " + quoted (v);
          o.settings.add (v);
          return {};
      } },

    { "--save-state", "FILE", "save the plug-in's state at the end (after any render)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --set crush=40 --save-state s.bin",
      [] (Options& o, const juce::String& v) -> juce::String { o.saveState = v; return {}; } },

    { "--load-state", "FILE", "restore a state saved by --save-state, before any --set",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --load-state s.bin --input in.wav --output out.wav",
      [] (Options& o, const juce::String& v) -> juce::String { o.loadState = v; return {}; } },

    { "--editor-picture", "FILE", "open the plug-in's editor in a window (needs an X display: tools/with-display.sh),\n"
                                  "and write what the screen shows of it as a PNG (after any render, before\n"
                                  "--save-state)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --editor-picture editor.png",
      [] (Options& o, const juce::String& v) -> juce::String { o.editorPicture = v; return {}; } },

    { "--editor-size", "WxH", "resize the editor before the picture, as a user does with a host window's corner\n"
                              "once it is shown; the plug-in keeps its aspect ratio and limits, a saved state\n"
                              "keeps the size, and new instances open at it",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --editor-picture wide.png --editor-size 1524x600 --save-state s.bin",
      [] (Options& o, const juce::String& v) -> juce::String {
          const auto w = v.upToFirstOccurrenceOf ("x", false, true).trim();
          const auto h = v.fromFirstOccurrenceOf ("x", false, true).trim();
          double width = 0.0, height = 0.0;
          if (! readNumber (w, width) || ! readNumber (h, height) || width < 1.0 || height < 1.0 || width > 16384.0
              || height > 16384.0 || width != std::floor (width) || height != std::floor (height))
              return "takes a width and a height in pixels, 1 to 16384, as WxH, not " + quoted (v);
          o.editorWidth = static_cast<int> (width);
          o.editorHeight = static_cast<int> (height);
          o.editorSizeGiven = true;
          return {};
      } },

    { "--editor-wait", "SECONDS", "how long the editor shows, once drawn, before the picture: 0 to 60 (default 0.5)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --editor-picture later.png --editor-wait 2",
      [] (Options& o, const juce::String& v) -> juce::String {
          if (! readNumber (v, o.editorWaitSeconds) || o.editorWaitSeconds < 0.0 || o.editorWaitSeconds > 60.0)
              return "takes a time in seconds from 0 to 60, not " + quoted (v);
          o.editorWaitGiven = true;
          return {};
      } },

    { "--help", nullptr, "print this help (also -h)",
      "grelm2_host --help",
      [] (Options& o, const juce::String&) -> juce::String { o.help = true; return {}; } },
};

const Option* findOption (const juce::String& name)
{
    for (const auto& option : optionTable)
        if (name == option.name)
            return &option;
    return nullptr;
}

juce::String usageLine()
{
    juce::String text ("usage: grelm2_host");
    int column = text.length();
    for (const auto& option : optionTable)
    {
        juce::String item (option.name);
        if (option.value != nullptr)
            item << " " << option.value;
        if (item != "--plugin BUNDLE")
            item = "[" + item + "]";

        if (column + 1 + item.length() > 78)
        {
            text << "\n                  ";
            column = 18;
        }
        text << " " << item;
        column += 1 + item.length();
    }
    return text + "\n";
}

void printHelp()
{
    std::cout << "grelm2_host renders audio offline through a VST3 plug-in.\n\n" << usageLine() << "\noptions:\n";
    for (const auto& option : optionTable)
    {
        std::cout << "  " << option.name;
        if (option.value != nullptr)
            std::cout << " " << option.value;
        std::cout << "\n      " << juce::String (option.help).replace ("\n", "\n      ") << "\n      e.g. "
                  << option.example << "\n";
    }
    std::cout << "\nexit codes: 0 done; 1 the plug-in or a file failed; 2 a wrong command line\n"
                 "(nothing rendered or written). A render of more than a few seconds shows its progress\n"
                 "when stderr is a terminal.\n";
}

int fail (int code, const juce::String& message)
{
    std::cerr << "grelm2_host: " << message << std::endl;
    return code;
}

juce::String suggestOption (const juce::String& typed)
{
    juce::String best;
    int bestDistance = 3; // anything further is no suggestion
    for (const auto& option : optionTable)
    {
        const auto distance = zv::tools::editDistance (typed, option.name);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = option.name;
        }
    }
    return best;
}

// Reads the command line; returns an error message, or nothing.
juce::String parse (const juce::StringArray& args, Options& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i] == "-h" ? juce::String ("--help") : args[i];
        const auto* option = findOption (arg);
        if (option == nullptr)
        {
            juce::String message ("unknown option " + quoted (arg));
            const auto suggestion = suggestOption (arg);
            if (suggestion.isNotEmpty())
                message << "; did you mean " << suggestion << "?";
            return message + " (grelm2_host --help lists them all)";
        }

        juce::String value;
        if (option->value != nullptr)
        {
            if (i + 1 >= args.size() || (args[i + 1].startsWith ("--") && findOption (args[i + 1]) != nullptr))
                return juce::String (option->name) + " needs a value (" + option->value + ")\n  e.g. " + option->example;
            value = args[++i];
        }

        const auto problem = option->apply (options, value);
        if (problem.isNotEmpty())
            return juce::String (option->name) + " " + problem + "\n  e.g. " + option->example;
    }
    return {};
}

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
juce::String writeEditorPicture (juce::AudioPluginInstance& plugin, const Options& options, const juce::File& file)
{
    juce::String error;
    auto window = zv::tools::EditorWindow::open (plugin, error);
    if (window == nullptr)
        return "cannot open the editor: " + error;

    if (options.editorSizeGiven)
        window->resizeAsUser (options.editorWidth, options.editorHeight);

    if (! window->waitUntilDrawn())
        std::cout << "note: the editor was still changing when the picture was taken" << std::endl;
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

    std::cout << "wrote the editor (" << size.getWidth() << " x " << size.getHeight() << ") to "
              << file.getFullPathName() << std::endl;
    if (picture.getBounds() != size)
        std::cout << "note: only " << picture.getWidth() << " x " << picture.getHeight()
                  << " of it is on the screen, and in the picture" << std::endl;
    return {};
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
    {
        std::cerr << usageLine() << "grelm2_host --help describes every option.\n";
        return exitUsage;
    }

    Options options;
    if (const auto error = parse (args, options); error.isNotEmpty())
        return fail (exitUsage, error);

    if (options.help)
    {
        printHelp();
        return 0;
    }

    if (options.plugin.isEmpty())
        return fail (exitUsage, "--plugin is needed: the VST3 bundle to load\n  e.g. " + juce::String (optionTable[0].example));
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

    // Files first, so that nothing is rendered in vain.
    const auto bundle = fileFor (options.plugin);
    if (! bundle.exists())
        return fail (exitFailed, "cannot load " + bundle.getFullPathName() + ": no such bundle");

    juce::AudioBuffer<float> input;
    if (options.input.isNotEmpty())
    {
        const auto file = fileFor (options.input);
        double fileRate = 0.0;
        if (! file.existsAsFile())
            return fail (exitFailed, "cannot read " + file.getFullPathName() + ": no such file");
        if (! zv::tools::OfflineHost::readWav (file, input, fileRate))
            return fail (exitFailed, "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file");
        if (input.getNumSamples() == 0)
            return fail (exitFailed, "cannot read " + file.getFullPathName() + ": it holds no audio");
        if (std::abs (fileRate - options.rate) > 0.5)
            std::cout << "note: the input is at " << fileRate << " Hz, rendering at " << options.rate << " Hz" << std::endl;
    }

    juce::MemoryBlock stateToLoad;
    if (options.loadState.isNotEmpty())
    {
        const auto file = fileFor (options.loadState);
        if (! file.existsAsFile())
            return fail (exitFailed, "cannot read state " + file.getFullPathName() + ": no such file");
        if (! file.loadFileAsData (stateToLoad) || stateToLoad.getSize() == 0)
            return fail (exitFailed, "cannot read state " + file.getFullPathName());
    }

    const auto outputFile = fileFor (options.output.isNotEmpty() ? options.output : juce::String ("grelm2-output.wav"));
    if (render)
        if (const auto problem = zv::tools::findWriteProblem (outputFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write " + outputFile.getFullPathName() + ": " + problem);

    const auto stateFile = fileFor (options.saveState);
    if (options.saveState.isNotEmpty())
        if (const auto problem = zv::tools::findWriteProblem (stateFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write state " + stateFile.getFullPathName() + ": " + problem);

    const auto pictureFile = fileFor (options.editorPicture);
    if (options.editorPicture.isNotEmpty())
        if (const auto problem = zv::tools::findWriteProblem (pictureFile); problem.isNotEmpty())
            return fail (exitFailed, "cannot write " + pictureFile.getFullPathName() + ": " + problem);

    // Only the editor needs the display (HiddenDisplay.h): a run that renders keeps the plug-in off it,
    // and shows the editor, if asked, on a new instance with the same state once the render is written.
    std::optional<zv::tools::ScopedHiddenDisplay> hiddenDisplay;
    if (options.editorPicture.isEmpty() || render)
        hiddenDisplay.emplace();

    juce::String error;
    auto plugin = zv::tools::OfflineHost::load (bundle, options.rate, options.block, error);
    if (plugin == nullptr)
        return fail (exitFailed, "cannot load " + bundle.getFullPathName() + ": " + error);

    std::cout << plugin->getName() << " loaded, latency " << plugin->getLatencySamples() << " samples" << std::endl;

    if (stateToLoad.getSize() > 0)
        plugin->setStateInformation (stateToLoad.getData(), static_cast<int> (stateToLoad.getSize()));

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
        std::cout << "set " << setting.entry->identifier << " to "
                  << zv::tools::HostedParameters::valueText (*setting.entry, parameter.getValue()) << std::endl;
    }

    // A new setting may change the latency (oversampling does); the plug-in works it out when it
    // next processes, so it is given the settings first.
    if (! settings.empty() || stateToLoad.getSize() > 0)
    {
        zv::tools::OfflineHost::applyParameterChanges (*plugin);
        std::cout << "latency " << plugin->getLatencySamples() << " samples with these settings" << std::endl;
    }

    if (options.list)
        std::cout << parameters.describe();

    if (options.demoSeconds > 0.0)
        input = zv::tools::SignalGenerator::demo (options.rate, options.demoSeconds);

    if (render)
    {
        Progress progress (input.getNumSamples(), options.rate);
        const auto output = zv::tools::OfflineHost::render (*plugin, input, options.block,
                                                            [&progress] (int start, int) { progress.update (start); });
        progress.finish();

        const int bits = options.output24Bit ? 24 : 32;
        juce::String why;
        if (! zv::tools::OfflineHost::writeWav (outputFile, output, options.rate, bits, &why))
            return fail (exitFailed, "cannot write " + outputFile.getFullPathName() + ": " + why);

        std::cout << "rendered " << output.getNumSamples() << " samples to " << outputFile.getFullPathName()
                  << (bits == 24 ? " (24-bit integer WAV)" : " (32-bit float WAV)") << std::endl;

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

            plugin = zv::tools::OfflineHost::load (bundle, options.rate, options.block, error);
            if (plugin == nullptr)
                return fail (exitFailed, "cannot load " + bundle.getFullPathName() + " again for the editor: " + error);
            plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        }

        if (const auto problem = writeEditorPicture (*plugin, options, pictureFile); problem.isNotEmpty())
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
        std::cout << "saved the state to " << stateFile.getFullPathName() << std::endl;
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
