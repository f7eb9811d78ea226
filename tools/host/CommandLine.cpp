/*
 * Turns the tool's arguments into HostOptions, driven by one table that gives each option its
 * placeholder, help text, example and a function that reads its value. A caller first runs
 * readArguments, which refuses any argument that is not UTF-8, and then runs parse on the
 * resulting strings. parse looks each argument up in the table, takes the next argument as its
 * value when the option needs one, and hands it to that option's function. Output names go through
 * readOutputName, which refuses folder names and extensions of other formats. usage and help print
 * from the same table, so the help lists options in the table's order.
 */
#include "host/CommandLine.h"

#include "host/EditDistance.h"
#include "host/MessageText.h"
#include "utilities/Utf8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zv::tools
{
namespace
{
// The whole trimmed text must be a finite number. For example, " 48000 " reads as 48000, "1e2" as
// 100, "70dB" fails because strtod stops at 'd', and "inf" parses but fails isfinite. On any text
// but an empty one, number is written even when the result is false.
bool readNumber (const juce::String& text, double& number)
{
    const auto digits = text.trim().toStdString();
    if (digits.empty())
        return false;
    char* end = nullptr;
    number = std::strtod (digits.c_str(), &end);
    // end reaching the string's end means strtod consumed every character, so trailing text is
    // refused rather than ignored.
    return end == digits.c_str() + digits.size() && std::isfinite (number);
}

// Reads an option's value into the options; returns what is wrong with it, or nothing.
using Apply = juce::String (*) (HostOptions&, const juce::String& value);

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }

// Formats a name's extension promises; an output whose name promises another than the one it is
// written in is refused.
struct NamedFormat
{
    const char* extension;
    const char* format;
};

// Matched against the lower-cased last extension of an output's name, so "Mix.WAV" matches "wav".
// Extensions missing from the table, such as ".txt", pass unchecked.
const NamedFormat namedFormats[] = {
    { "wav", "WAV" }, { "wave", "WAV" }, { "aif", "AIFF" }, { "aiff", "AIFF" }, { "aifc", "AIFF-C" }, { "flac", "FLAC" },
    { "mp3", "MP3" }, { "mp2", "MP2" }, { "ogg", "Ogg" }, { "oga", "Ogg" }, { "opus", "Opus" }, { "m4a", "MPEG-4 audio" },
    { "aac", "AAC" }, { "wma", "WMA" }, { "caf", "CAF" }, { "au", "Sun audio" }, { "snd", "Sun audio" }, { "w64", "Wave64" },
    { "wv", "WavPack" }, { "ape", "Monkey's Audio" }, { "png", "PNG" }, { "jpg", "JPEG" }, { "jpeg", "JPEG" }, { "gif", "GIF" },
    { "bmp", "BMP" }, { "tif", "TIFF" }, { "tiff", "TIFF" }, { "webp", "WebP" }, { "vstpreset", "VST3 preset" },
    { "fxp", "VST preset" }, { "fxb", "VST preset bank" }, { "mp4", "MPEG-4" }, { "mkv", "Matroska" }, { "mka", "Matroska" },
    { "webm", "WebM" }, { "mov", "QuickTime" }, { "raw", "raw audio" }, { "pcm", "raw audio" }, { "sd2", "Sound Designer II" },
};

// Reads an output's name: "-" is stdout; returns what is wrong with the name, or nothing. `writes`
// is the format the output is written in (nullptr for the state, in a format of JUCE's hosting).
juce::String readOutputName (const juce::String& name, const char* writes, const char* suggested, juce::String& output)
{
    // A trailing slash would otherwise give an empty last component, which would be opened as a
    // folder.
    if (name.endsWithChar ('/'))
        return "takes a file's name, not a folder's (" + quoted (name) + " ends in /)";

    const auto last = name.fromLastOccurrenceOf ("/", false, false);
    // The dot must come after the first character, so a name like ".wav" has no extension, while
    // "take.2.aif" gives "aif".
    const auto extension = last.lastIndexOfChar ('.') > 0 ? last.fromLastOccurrenceOf (".", false, false).toLowerCase() : juce::String();
    for (const auto& named : namedFormats)
    {
        // Only a listed extension naming some other format refuses the name. With writes "WAV",
        // "out.wav" passes and "out.aiff" is refused. With writes null, as for a state, every
        // listed extension is refused, so "s.png" is turned down.
        if (extension != named.extension || (writes != nullptr && juce::String (writes) == named.format))
            continue;
        // Dropping only the extension's letters keeps the dot, so "mix.flac" with suggested "wav"
        // becomes "mix.wav".
        const auto wanted = name.dropLastCharacters (extension.length()) + suggested;
        return quoted (name) + " has the extension of " + named.format + " files, but "
             + (writes != nullptr ? "the tool writes " + juce::String (writes) + " only" : "a state is no " + juce::String (named.format) + " file")
             + ": name it " + quoted (wanted);
    }

    // "-" is stored as the path /dev/stdout, so later code writes it like any other file name.
    output = name == "-" ? juce::String ("/dev/stdout") : name;
    return {};
}

// Every option, in the order --help shows them. Each example is a whole command line that works as
// printed once the plug-in is installed (tools/build-and-demo.sh); the examples follow on from one
// another (in.wav and s.bin are made by earlier ones).
struct Option
{
    const char* name;
    const char* value; // the value's placeholder; nullptr for a switch
    const char* help;
    const char* example;
    // parse calls this with the option's value, or with an empty string for a switch; a non-empty
    // return stops parsing.
    Apply apply;
};

// Order matters: usage and help print in this order, findOption returns the first match, and
// suggestOption keeps the earlier option on a tie.
const Option optionTable[] = {
    { "--plugin", "BUNDLE", "the VST3 bundle to load (needed for everything but --help)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --list",
      [] (HostOptions& o, const juce::String& v) -> juce::String { o.plugin = v; return {}; } },

    { "--list", nullptr, "print every parameter: the identifier --set takes, its name, current value,\n"
                         "and range or choices (after --load-state and --set)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --list",
      [] (HostOptions& o, const juce::String&) -> juce::String { o.list = true; return {}; } },

    { "--demo", "SECONDS", "render a built-in demo signal this long (one sample to 600 s) through the plug-in",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 8 --output in.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          // The lower bound is exclusive, so 0 is refused here. A length under one sample is only
          // caught after the whole loop in parse, once the rate is known.
          if (! readNumber (v, o.demoSeconds) || o.demoSeconds <= 0.0 || o.demoSeconds > HostCommandLine::maxDemoSeconds)
              return "takes a length in seconds above 0 and at most 600, not " + quoted (v);
          return {};
      } },

    { "--input", "FILE", "render an audio file (WAV or AIFF, mono or stereo) through the plug-in, at the\n"
                       "file's own rate: 8, 16, 24 or 32-bit integers or 32-bit floats; a mono file goes to\n"
                       "the plug-in's mono input",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --output out.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String { o.input = v; return {}; } },

    { "--output", "FILE", "where the rendered audio goes, as a 32-bit float WAV, which keeps levels above\n"
                          "0 dBFS (default grelm2-output.wav); - or /dev/stdout is stdout, written as it was\n"
                          "given (after what a file holds, with >>), and the messages then go to stderr. It\n"
                          "holds every input sample, delayed by the plug-in's latency L: the input's length\n"
                          "and L more. A name ending in / or with another format's extension (.aiff, .flac,\n"
                          ".mp3, .mp4, ...) is refused, as is a file inside the plug-in's bundle or the tool",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --output demo.wav",
      [] (HostOptions& o, const juce::String& v) { return readOutputName (v, "WAV", "wav", o.output); } },

    { "--output-24bit", nullptr, "write the rendered audio as a 24-bit integer WAV instead, which clips everything\n"
                                 "above 0 dBFS (a warning tells how much)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --output demo24.wav --output-24bit",
      [] (HostOptions& o, const juce::String&) -> juce::String { o.output24Bit = true; return {}; } },

    { "--rate", "HZ", "the sample rate to render --demo at, 8000 to 768000 (default 48000); --input renders\n"
                      "at the file's own rate, which a --rate must match (the tool does not resample)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --demo 2 --rate 96000 --output demo96k.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          // rateGiven is set only after the bounds pass, which lets later code tell a --rate on
          // the command line from the value the options start with.
          if (! readNumber (v, o.rate) || o.rate < HostCommandLine::minRate || o.rate > HostCommandLine::maxRate)
              return "takes a sample rate from 8000 to 768000, not " + quoted (v);
          o.rateGiven = true;
          return {};
      } },

    { "--block", "SAMPLES", "the block size to render in, 1 to 65536 (default 512)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --block 64 --output out.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          double block = 0.0;
          // Comparing with floor refuses fractions such as "64.5", while "1e2" still reads as a
          // whole 100.
          if (! readNumber (v, block) || block < 1.0 || block > HostCommandLine::maxBlock || block != std::floor (block))
              return "takes a whole number of samples from 1 to 65536, not " + quoted (v);
          o.block = static_cast<int> (block);
          return {};
      } },

    { "--set", "ID=VALUE", "set a parameter (an identifier from --list) to a value text it reads: a number,\n"
                           "with or without its unit (70, -6 dB, 1.5k), or a choice's name (x4); repeatable",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --input in.wav --set drive=70 --set oversampling=x4 --output out.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          // At least a non-blank identifier before the first '=' is needed: "=5" and "drive" are
          // refused, while "drive=" passes with its empty value. Settings are kept as raw text, in
          // the order given.
          if (! v.containsChar ('=') || v.upToFirstOccurrenceOf ("=", false, false).trim().isEmpty())
              return "takes ID=VALUE, not " + quoted (v);
          o.settings.add (v);
          return {};
      } },

    { "--save-state", "FILE", "save the plug-in's state at the end (after any render); - is stdout, written as\n"
                              "--output's is. It may be the file --load-state names (read whole first), no\n"
                              "other file the run reads",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --set crush=40 --save-state s.bin",
      [] (HostOptions& o, const juce::String& v) { return readOutputName (v, nullptr, "bin", o.saveState); } },

    { "--load-state", "FILE", "restore a state saved by --save-state, before any --set",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --load-state s.bin --input in.wav --output out.wav",
      [] (HostOptions& o, const juce::String& v) -> juce::String { o.loadState = v; return {}; } },

    { "--editor-picture", "FILE", "open the plug-in's editor in a window (needs an X display: tools/with-display.sh),\n"
                                  "and write what the screen shows of it as a PNG (after any render, before\n"
                                  "--save-state); - is stdout",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --set drive=70 --editor-picture editor.png",
      [] (HostOptions& o, const juce::String& v) { return readOutputName (v, "PNG", "png", o.editorPicture); } },

    { "--editor-size", "WxH", "resize the editor before the picture, as a user does with a host window's corner\n"
                              "once it is shown; the plug-in keeps its aspect ratio and limits, a saved state\n"
                              "keeps the size, and new instances open at it",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --editor-picture wide.png --editor-size 1524x600 --save-state s.bin",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          // The split on the first x ignores case, so "1524X600" works. With no x the height comes
          // out empty, and readNumber refuses it.
          const auto w = v.upToFirstOccurrenceOf ("x", false, true).trim();
          const auto h = v.fromFirstOccurrenceOf ("x", false, true).trim();
          double width = 0.0, height = 0.0;
          if (! readNumber (w, width) || ! readNumber (h, height) || width < 1.0 || height < 1.0 || width > HostCommandLine::maxEditorSide
              || height > HostCommandLine::maxEditorSide || width != std::floor (width) || height != std::floor (height))
              return "takes a width and a height in pixels, 1 to 16384, as WxH, not " + quoted (v);
          o.editorWidth = static_cast<int> (width);
          o.editorHeight = static_cast<int> (height);
          // Set only when both sides pass, so a refused size leaves the flag false even though
          // width and height were already written.
          o.editorSizeGiven = true;
          return {};
      } },

    { "--editor-wait", "SECONDS", "how long the editor shows, once drawn, before the picture: 0 to 60 (default 0.5)",
      "grelm2_host --plugin ~/.vst3/Grelm2.vst3 --editor-picture later.png --editor-wait 2",
      [] (HostOptions& o, const juce::String& v) -> juce::String {
          if (! readNumber (v, o.editorWaitSeconds) || o.editorWaitSeconds < 0.0 || o.editorWaitSeconds > HostCommandLine::maxEditorWaitSeconds)
              return "takes a time in seconds from 0 to 60, not " + quoted (v);
          // Marks the wait as given even when it is 0, which the default could not show.
          o.editorWaitGiven = true;
          return {};
      } },

    { "--help", nullptr, "print this help (also -h)",
      "grelm2_host --help",
      [] (HostOptions& o, const juce::String&) -> juce::String { o.help = true; return {}; } },
};

// Exact, case-sensitive match on the full name; "-h" is mapped to "--help" by parse before this
// lookup.
const Option* findOption (const juce::String& name)
{
    for (const auto& option : optionTable)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

// Converts argv into juce Strings, skipping argv[0]. On the first argument that is not UTF-8,
// arguments is emptied and a message is returned, so the caller never parses a partial list.
juce::String HostCommandLine::readArguments (int argc, const char* const* argv, juce::StringArray& arguments)
{
    arguments.clear();
    for (int i = 1; i < argc; ++i)
    {
        const char* bytes = argv[i];
        if (! pluginCore::isValidUtf8 (bytes, std::strlen (bytes)))
        {
            juce::String message;
            // i counts as argv does, so the first option is argument 1.
            message << "argument " << i;

            // The option it is the value of, when the argument before is one.
            const char* before = i > 1 ? argv[i - 1] : nullptr;
            // The hint is added only when the argument before is an option that takes a value, so
            // a bad file name after --input says "(after --input)".
            if (before != nullptr)
                for (const auto& option : optionTable)
                    if (option.value != nullptr && std::strcmp (before, option.name) == 0)
                        message << " (after " << option.name << ")";

            arguments.clear();
            // escapedBytes is given a limit of 80, which caps how much of the raw argument is
            // echoed back.
            return message + " is not UTF-8 text: \"" + escapedBytes (bytes, std::strlen (bytes), 80)
                 + "\"; the tool reads names and values as UTF-8 only (a file named in another encoding can be renamed)";
        }
        arguments.add (juce::String::fromUTF8 (bytes));
    }
    return {};
}

juce::String HostCommandLine::exampleFor (const juce::String& name)
{
    if (const auto* option = findOption (name))
        return option->example;
    return {};
}

// Every option but --plugin is bracketed as optional. Lines wrap before 78 columns, and
// continuation lines are indented 18 spaces, the length of "usage: grelm2_host".
juce::String HostCommandLine::usage()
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

        // The 1 counts the space printed before the item. At column 70, a 9-character item would
        // reach 80, so it starts a new line at column 18.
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

juce::String HostCommandLine::help()
{
    juce::String text;
    text << "grelm2_host renders audio offline through a VST3 plug-in.\n\n" << usage() << "\noptions:\n";
    for (const auto& option : optionTable)
    {
        text << "  " << option.name;
        if (option.value != nullptr)
            text << " " << option.value;
        // Replacing each newline with a newline and six spaces keeps a multi-line help under its
        // option; the example follows, prefixed "e.g.".
        text << "\n      " << juce::String (option.help).replace ("\n", "\n      ") << "\n      e.g. " << option.example << "\n";
    }
    return text + "\nfiles: each path names the file the system opens for it, a link followed before a .. after\n"
                 "it, and messages name the files so found.\n"
                 "\nexit codes: 0 done; 1 the plug-in or a file failed (a write past a file-size limit, a\n"
                 "folder that does not exist, stdout closed too); 2 a wrong command line, an empty value,\n"
                 "two outputs naming one file, or an output naming a file the run reads (the plug-in's\n"
                 "bundle and the tool included), through links too (nothing rendered or written).\n"
                 "Interrupted while it writes, the tool leaves the earlier file as it was and no temporary\n"
                 "file. A render of more than a few seconds shows its progress when stderr is a terminal.\n";
}

// Returns the table's closest option name when it lies fewer than 3 edits away, or an empty string
// otherwise. The strict comparison keeps the first option found at a given distance.
juce::String HostCommandLine::suggestOption (const juce::String& typed)
{
    juce::String best;
    int bestDistance = 3; // anything further is no suggestion
    for (const auto& option : optionTable)
    {
        const auto distance = editDistance (typed, option.name);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = option.name;
        }
    }
    return best;
}

// Returns at the first problem, leaving options filled up to that point; an empty result means
// every argument was read.
juce::String HostCommandLine::parse (const juce::StringArray& args, HostOptions& options)
{
    juce::String demoText;
    for (int i = 0; i < args.size(); ++i)
    {
        // "-h" is the only short alias; every other name must match the table exactly.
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
            // A next argument counts as a missing value only when it is a known option. "--output
            // --rate" is refused, but "--output --x.wav" takes "--x.wav" as the file name.
            if (i + 1 >= args.size() || (args[i + 1].startsWith ("--") && findOption (args[i + 1]) != nullptr))
                return juce::String (option->name) + " needs a value (" + option->value + ")\n  e.g. " + option->example;
            // The pre-increment consumes the value, so the loop does not read it again as an
            // option.
            value = args[++i];

            // An empty value is no file, rate or setting; taking it as none would act on another.
            if (value.isEmpty())
                return juce::String (option->name) + " needs a value (" + option->value + "), not an empty one\n  e.g. " + option->example;
        }

        // Switches reach their function with the empty value declared above.
        const auto problem = option->apply (options, value);
        if (problem.isNotEmpty())
            return juce::String (option->name) + " " + problem + "\n  e.g. " + option->example;
        // The demo's text is kept for the check after the loop, which multiplies length by rate
        // and truncates. For example, "--demo 0.0001 --rate 8000" gives 0.8 samples, which
        // truncates to 0 and is refused, whichever order the two options come in.
        if (arg == "--demo")
            demoText = value;
    }

    // The rate may come after the length: a demo is checked against it once both are read.
    if (options.demoSeconds > 0.0 && static_cast<juce::int64> (options.demoSeconds * options.rate) < 1)
        return "--demo takes a length of one sample or more, not " + quoted (demoText) + " (a sample at " + juce::String (options.rate)
             + " Hz lasts " + juce::String (1.0 / options.rate, 7) + " s)\n  e.g. " + exampleFor ("--demo");
    return {};
}

} // namespace zv::tools
