#pragma once

#include <juce_core/juce_core.h>

namespace zv::tools
{
/** What a grelm2_host command line asks for. */
struct HostOptions
{
    juce::String plugin, input, output, loadState, saveState, editorPicture;
    juce::StringArray settings;
    double rate = 48000.0, demoSeconds = 0.0, editorWaitSeconds = 0.5;
    int block = 512, editorWidth = 0, editorHeight = 0;
    bool list = false, help = false, editorSizeGiven = false, editorWaitGiven = false, output24Bit = false, rateGiven = false;
};

/** grelm2_host's command line: its options, their help, and the reading of arguments into them. */
struct HostCommandLine
{
    HostCommandLine() = delete;

    /** The arguments (argv[1] on) as strings. Each is checked as UTF-8 before a string is made of it:
        JUCE's strings trust the bytes they are made from, and walk past the end of a sequence that
        is cut short. Returns what is wrong with the first that is not UTF-8, naming it by its
        position, or nothing. */
    static juce::String readArguments (int argc, const char* const* argv, juce::StringArray& arguments);

    /** Reads the arguments into the options; returns an error message, or nothing. */
    static juce::String parse (const juce::StringArray& arguments, HostOptions& options);

    /** The option closest to a mistyped one, or nothing when none is close. */
    static juce::String suggestOption (const juce::String& typed);

    /** The usage line(s), and the whole help. */
    static juce::String usage();
    static juce::String help();

    /** An option's example, a whole command line. */
    static juce::String exampleFor (const juce::String& option);

    /** Everything the options' values are bounded to (the help tells them). */
    static constexpr double minRate = 8000.0, maxRate = 768000.0, maxDemoSeconds = 600.0, maxEditorWaitSeconds = 60.0;
    static constexpr int maxBlock = 65536, maxEditorSide = 16384;
};
} // namespace zv::tools
