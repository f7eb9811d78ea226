// The built grelm2_host run as a user runs it, as a child process with the built bundle: exit codes,
// messages, files written or not, progress on a terminal, and the examples of --help and the README.

#include "host/OfflineHost.h"
#include "host/SignalGenerator.h"
#include "support/ProcessLaunch.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

// Runs the built host as a child process, the way a user would, and checks its exit code, its
// messages, the files it writes or refuses to write, and its audio read back from disk or a pipe.
// runTool is the main entry: it spawns the tool in a given working folder with stdin on /dev/null
// and stdout and stderr captured in files (or stderr on a pseudo terminal), then returns both
// texts and the exit code. A table of CommandCase rows drives one parameterized test; a shared
// folder of prepared inputs and a saved state is built once, before any case runs. The other tests
// render audio and compare it, sample by sample, with the input delayed by the latency the tool
// prints on stdout, or they run every example printed by --help and the README through
// commandArguments and expectAllWork. The environment declared here is handed to every child, so a
// DISPLAY set in this process before a run reaches the tool.
extern char** environ;

namespace
{
// Paths of the built plug-in bundle, the built tool and the README, taken from build definitions;
// each test that needs the bundle asserts first that it is a directory, so a missing build fails
// at once instead of in every check.
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File tool { GRELM2_TEST_HOST_PATH };
const juce::File readme { GRELM2_TEST_README_PATH };

// exitCode keeps -1 when the spawn fails or the child ends by a signal, so no row that expects 0,
// 1 or 2 can pass then.
struct Run
{
    int exitCode = -1;
    std::string out, err; // err holds the terminal's output when stderr is one
};

/** The tool's command line with these arguments. */
std::vector<std::string> toolCommand (const std::vector<std::string>& args)
{
    // posix_spawn does no PATH search, so the first word is the tool's full path; runTool also
    // passes this same word as the program to execute.
    std::vector<std::string> all { tool.getFullPathName().toStdString() };
    all.insert (all.end(), args.begin(), args.end());
    return all;
}

/** A command line as posix_spawn takes it; it points into `all`, which must outlive it. */
std::vector<char*> argvOf (std::vector<std::string>& all)
{
    std::vector<char*> argv;
    // data() gives a writable char* into each string, and each pointer stays valid only while
    // `all` is neither resized nor destroyed.
    for (auto& arg : all)
        argv.push_back (arg.data());
    // The null pointer ends the argument array, as exec-style calls require.
    argv.push_back (nullptr);
    return argv;
}

/** Runs the tool in a folder, its stdout and stderr in files (or stderr on a pseudo terminal). */
Run runTool (const std::vector<std::string>& args, const juce::File& folder, bool stderrOnTerminal = false)
{
    // Both capture files live in this temporary folder, and they are read back before the function
    // returns.
    const zv::test::ScopedTempFolder logs;
    const auto outPath = (logs / "stdout").getFullPathName().toStdString();
    const auto errPath = (logs / "stderr").getFullPathName().toStdString();

    auto all = toolCommand (args);
    auto argv = argvOf (all);

    // terminal stays -1 unless stderrOnTerminal is set; only the terminal branch below uses it.
    int terminal = -1;
    std::string terminalName;
    if (stderrOnTerminal)
    {
        // O_NOCTTY keeps the new master from becoming this test process's controlling terminal;
        // grantpt and unlockpt must succeed before the slave side named by ptsname can be opened.
        terminal = posix_openpt (O_RDWR | O_NOCTTY);
        EXPECT_GE (terminal, 0);
        EXPECT_EQ (grantpt (terminal), 0);
        EXPECT_EQ (unlockpt (terminal), 0);
        // ptsname returns static storage, so the name is copied at once into a std::string, which
        // the file actions below read.
        terminalName = ptsname (terminal);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child changes to the run's folder before exec, so relative names in the arguments such
    // as "out.wav" or "s.bin" resolve there and not in the test's own folder.
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    // stdin on /dev/null, so the tool reads end-of-file at once and never waits on the test's
    // input.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    // stdout is always a file, even in terminal mode, so the terminal collects stderr alone.
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (stderrOnTerminal)
    {
        // The child drops its inherited copy of the master and opens the slave as fd 2, so the
        // tool finds a terminal on stderr while the test keeps the only master it reads.
        posix_spawn_file_actions_addclose (&actions, terminal);
        posix_spawn_file_actions_addopen (&actions, 2, terminalName.c_str(), O_RDWR | O_NOCTTY, 0);
    }
    else
    {
        posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }

    Run run;
    pid_t pid = 0;
    // environ passes this process's current environment, so a DISPLAY set just before the call
    // reaches the child.
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // The failure message names the path that could not be spawned.
    EXPECT_EQ (spawned, 0) << all[0];
    // Returns early with exitCode -1 and both texts empty, which any expected exit code then
    // reports.
    if (spawned != 0)
        return run;

    int status = 0;
    if (stderrOnTerminal)
    {
        // Read the terminal while the tool runs, so that it never blocks on a full terminal.
        for (bool exited = false;;)
        {
            // Polls at most 50 ms per pass. After waitpid reaps the child, the loop still runs one
            // more pass and breaks only once a poll finds nothing, so output written just before
            // the exit is drained. A read that returns zero or less counts as no data.
            pollfd fd { terminal, POLLIN, 0 };
            // When data is there, the loop reads it and goes straight back to poll without
            // checking the child, so a busy terminal is emptied first.
            if (poll (&fd, 1, 50) > 0 && (fd.revents & POLLIN) != 0)
            {
                char buffer[4096];
                const auto n = read (terminal, buffer, sizeof (buffer));
                if (n > 0)
                {
                    run.err.append (buffer, static_cast<size_t> (n));
                    continue;
                }
            }
            // exited was set on an earlier pass, and this pass found nothing to read, so
            // everything the tool wrote before it exited has been collected.
            if (exited)
                break;
            // WNOHANG returns 0 while the child still runs; status is filled in only when the call
            // returns the child's pid.
            exited = waitpid (pid, &status, WNOHANG) == pid;
        }
        // Closing the master ends the pseudo terminal, since the child has exited and the slave is
        // no longer open.
        close (terminal);
    }
    else
    {
        // A blocking wait; the stderr file is read only after it, so it holds everything the tool
        // wrote.
        waitpid (pid, &status, 0);
        run.err = juce::File (errPath).loadFileAsString().toStdString();
    }

    run.out = juce::File (outPath).loadFileAsString().toStdString();
    // WEXITSTATUS means something only for a normal exit, so a run ended by a signal reports -1.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return run;
}

// The whole contents of a file, used to compare bytes before and after a run that must leave the
// file alone.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** A command line as printed (double or single quotes group words), with the printed tool and
    bundle paths replaced by the built ones. */
std::vector<std::string> commandArguments (const juce::String& printed, const juce::String& printedTool)
{
    // Splits on single spaces, shell-like. A double or single quote opens a group that runs until
    // the same quote comes again, and the quote marks themselves are dropped. For example, `--set
    // "dry=-3 dB" --list` becomes --set, dry=-3 dB, --list. Runs of spaces give no empty words.
    // There are no backslash escapes, and a quote of the other kind inside a group is kept as a
    // plain character.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (const char c : printed.toStdString())
    {
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else
                word += c;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
            // inWord is set at the opening quote, so an empty pair such as `--output ""` still
            // yields one empty argument.
            inWord = true;
        }
        else if (c == ' ')
        {
            // Only a space outside quotes ends a word; tabs and other characters stay inside it.
            if (inWord)
                words.push_back (word);
            word.clear();
            inWord = false;
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back (word);

    EXPECT_FALSE (words.empty());
    if (words.empty())
        return words;
    // The first word must be the tool's name as printed; it is then dropped, because runTool puts
    // the built tool's full path in its place.
    EXPECT_EQ (words.front(), printedTool.toStdString());
    words.erase (words.begin());
    // Only the exact word ~/.vst3/Grelm2.vst3 becomes the built bundle's path; a bundle path
    // printed in any other form is passed on as written.
    for (auto& w : words)
        if (w == "~/.vst3/Grelm2.vst3")
            w = bundle.getFullPathName().toStdString();
    return words;
}

// One row of the command-line table, checked by the parameterized test. The absent and present
// names are relative to the run's own folder, not to the shared {files} folder.
struct CommandCase
{
    const char* name;
    std::vector<std::string> args; // "{bundle}", "{dir}" (the run's folder) and "{files}" (prepared files) are replaced
    // Compared with Run::exitCode, so a failed spawn or a run ended by a signal (-1) never matches
    // any row.
    int exitCode;
    std::vector<std::string> fragments; // each in stdout or stderr
    const char* absentAfterwards = nullptr;  // a file in {dir} the run must not write
    const char* presentAfterwards = nullptr; // a file in {dir} the run must write
};

// gtest calls this to print a parameter in failure messages; printing only the name avoids a raw
// byte dump of the struct.
void PrintTo (const CommandCase& c, std::ostream* os) { *os << c.name; }

// Row names become test names through the lambda at INSTANTIATE_TEST_SUITE_P, so each name must be
// unique and use only letters, digits and underscores. Worked numbers in the rows: --demo 0.5 at
// the default 48000 Hz is 24000 samples, and 24002 adds the load-time latency of 2. The 0.5 s file
// in44k.wav holds 22050 samples at 44100 Hz. One sample at 48000 Hz lasts 1/48000 ≈ 0.0000208 s,
// so --demo 0.00001 is shorter than one sample, and at 8000 Hz 0.0001 s is 0.8 of one.
const CommandCase commandCases[] = {
    // What works
    { "Help", { "--help" }, 0, { "usage: grelm2_host --plugin BUNDLE", "--set ID=VALUE", "e.g. grelm2_host --plugin", "(WAV or AIFF, mono or stereo)" } },
    { "ShortHelp", { "-h" }, 0, { "exit codes:" } },
    { "ListShowsIdentifierNameValueAndVst3Number", { "--plugin", "{bundle}", "--list" }, 0,
      { "identifier", "range or choices", "filterEnabled", "Filter On/Off", "1986134185" } },
    { "ListShowsRanges", { "--plugin", "{bundle}", "--list" }, 0, { "-inf dB .. 18.0 dB", "0 % .. 100 %", "20Hz .. 20k", "0 Hz .. 20 Hz" } },
    { "ListShowsChoicesWithoutPadding", { "--plugin", "{bundle}", "--list" }, 0,
      { "off, x2, x4, x8 (+4 unnamed)", "Input, Output (+4 reserved)", "Unlinked, Linked" } },
    { "SetNumberWithUnit", { "--plugin", "{bundle}", "--set", "dry=-3 dB", "--list" }, 0, { "set dry to -3.0 dB" } },
    { "SetNumberWithUnitAttached", { "--plugin", "{bundle}", "--set", "drive=70%", "--list" }, 0, { "set drive to 70 %" } },
    { "SetFrequencyInKilohertz", { "--plugin", "{bundle}", "--set", "filterFreq=1.5 kHz", "--list" }, 0, { "set filterFreq to 1.50k" } },
    { "SetLevelFloorWordAnyCase", { "--plugin", "{bundle}", "--set", "dry=-INF", "--list" }, 0, { "set dry to -inf dB" } },
    { "SetChoiceAnyCase", { "--plugin", "{bundle}", "--set", "oversampling=X4", "--list" }, 0, { "set oversampling to x4" } },
    { "SetChoiceWithSpace", { "--plugin", "{bundle}", "--set", "lfo0Waveform=Ramp Down", "--list" }, 0, { "set lfo0Waveform to ramp down" } },
    { "SetSwitchByNumber", { "--plugin", "{bundle}", "--set", "compEnabled=1", "--list" }, 0, { "set compEnabled to On" } },
    { "SetSwitchByName", { "--plugin", "{bundle}", "--set", "lfo1SyncOrFree=sync", "--list" }, 0, { "set lfo1SyncOrFree to Sync" } },
    { "SetChoiceByAnIndexThePluginReads", { "--plugin", "{bundle}", "--set", "oversampling=0", "--list" }, 0, { "set oversampling to off" } },
    { "SetBeyondTheRangeShowsTheClampedValue", { "--plugin", "{bundle}", "--set", "drive=150", "--list" }, 0, { "set drive to 100 %" } },
    { "SetNumberWithAnExponent", { "--plugin", "{bundle}", "--set", "drive=2.5e+1", "--list" }, 0, { "set drive to 25 %" } },
    { "SetNumberWithACapitalExponentAndUnit", { "--plugin", "{bundle}", "--set", "drive=5E1 %", "--list" }, 0, { "set drive to 50 %" } },
    { "SetNumberWithANegativeExponent", { "--plugin", "{bundle}", "--set", "lfo0FreeRate=1E-2", "--list" }, 0, { "set lfo0FreeRate to .010 Hz" } },
    { "SetExponentBeyondTheRangeIsClamped", { "--plugin", "{bundle}", "--set", "drive=1e3", "--list" }, 0, { "set drive to 100 %" } },
    { "SetLevelWithAnExponent", { "--plugin", "{bundle}", "--set", "dry=-1.5e1 dB", "--list" }, 0, { "set dry to -15.0 dB" } },
    { "SetLevelWithAnExponentBeyondTheRange", { "--plugin", "{bundle}", "--set", "dry=1e6", "--list" }, 0, { "set dry to 18.0 dB" } },
    { "SetFrequencyWithAnExponent", { "--plugin", "{bundle}", "--set", "filterFreq=1.5e3Hz", "--list" }, 0, { "set filterFreq to 1.50k" } },
    { "SetFrequencyWithAnExponentInKilohertz", { "--plugin", "{bundle}", "--set", "filterFreq=1.5e0 kHz", "--list" }, 0, { "set filterFreq to 1.50k" } },
    { "SetFrequencyWithAnExponentBeyondTheRange", { "--plugin", "{bundle}", "--set", "filterFreq=1e5", "--list" }, 0, { "set filterFreq to 20k" } },
    { "SetNumberNoFloatHoldsIsClamped", { "--plugin", "{bundle}", "--set", "drive=1e999", "--list" }, 0, { "set drive to 100 %" } },
    { "SetNumberOfManyDigitsIsClamped", { "--plugin", "{bundle}", "--set", "drive=100000000000000000000000000000000000000000000", "--list" }, 0,
      { "set drive to 100 %" } },
    { "SetNegativeNumberNoFloatHoldsIsClamped", { "--plugin", "{bundle}", "--set", "dry=-1e999", "--list" }, 0, { "set dry to -inf dB" } },
    { "RenderDemo", { "--plugin", "{bundle}", "--demo", "1", "--output", "{dir}/out.wav" }, 0, { "rendered 48000 samples" }, nullptr, "out.wav" },
    { "RenderInputAtItsRateAndBlock", { "--plugin", "{bundle}", "--input", "{files}/in44k.wav", "--rate", "44100", "--block", "64", "--output", "out.wav" }, 0,
      { "rendered 22050 samples" }, nullptr, "out.wav" },
    { "RenderToTheDefaultFile", { "--plugin", "{bundle}", "--demo", "0.5" }, 0, { "grelm2-output.wav (32-bit float WAV of 24002 samples, delayed by the latency of 2)" }, nullptr, "grelm2-output.wav" },
    { "RenderAs24BitIntegers", { "--plugin", "{bundle}", "--demo", "0.5", "--output", "o.wav", "--output-24bit" }, 0,
      { "o.wav (24-bit integer WAV of 24002 samples" }, nullptr, "o.wav" },
    { "SaveState", { "--plugin", "{bundle}", "--set", "crush=37", "--save-state", "s.bin" }, 0, { "saved the state" }, nullptr, "s.bin" },
    { "LoadStateBeforeList", { "--plugin", "{bundle}", "--load-state", "{files}/s.bin", "--list" }, 0, { " 37 % " } },
    { "EditorPicture", { "--plugin", "{bundle}", "--editor-picture", "{dir}/editor.png" }, 0, { "wrote the editor (" }, nullptr, "editor.png" },
    { "EditorSizeKeepsThePluginsAspectRatio", { "--plugin", "{bundle}", "--editor-picture", "e.png", "--editor-size", "1000x1000" }, 0,
      { "wrote the editor (1000 x 394)" }, nullptr, "e.png" },
    { "EditorSizeBeyondTheDisplayFitsIt", { "--plugin", "{bundle}", "--editor-picture", "e.png", "--editor-size", "2540x1000" }, 0,
      { "wrote the editor (1920 x 756)" }, nullptr, "e.png" },
    { "EditorSizeKeepsThePluginsLimits", { "--plugin", "{bundle}", "--editor-picture", "e.png", "--editor-size", "100X50", "--editor-wait", "0" }, 0,
      { "wrote the editor (508 x 200)" }, nullptr, "e.png" },

    // The command line is wrong (2), nothing rendered or written
    { "NoArguments", {}, 2, { "usage: grelm2_host", "--help describes every option" } },
    { "UnknownOption", { "--plugin", "{bundle}", "--frobnicate" }, 2, { "unknown option \"--frobnicate\"", "--help" } },
    { "MistypedOption", { "--plugin", "{bundle}", "--lsit" }, 2, { "did you mean --list?" } },
    { "PluginMissing", { "--list" }, 2, { "--plugin is needed" } },
    { "ValueMissingAtTheEnd", { "--plugin", "{bundle}", "--list", "--rate" }, 2, { "--rate needs a value (HZ)", "e.g. grelm2_host" } },
    { "ValueMissingBeforeAnOption", { "--plugin", "{bundle}", "--demo", "1", "--output", "--list" }, 2, { "--output needs a value (FILE)" } },
    { "RateNotANumber", { "--plugin", "{bundle}", "--rate", "fast", "--list" }, 2, { "--rate takes a sample rate from 8000 to 768000, not \"fast\"" } },
    { "RateOutOfRange", { "--plugin", "{bundle}", "--rate", "1000", "--list" }, 2, { "--rate takes a sample rate" } },
    { "BlockNotWhole", { "--plugin", "{bundle}", "--block", "64.5", "--list" }, 2, { "--block takes a whole number" } },
    { "DemoTooLong", { "--plugin", "{bundle}", "--demo", "601" }, 2, { "--demo takes a length in seconds" } },
    { "DemoShorterThanOneSample", { "--plugin", "{bundle}", "--demo", "0.00001" }, 2,
      { "--demo takes a length of one sample or more, not \"0.00001\" (a sample at 48000 Hz lasts 0.0000208 s)" }, "grelm2-output.wav" },
    { "DemoShorterThanOneSampleAtTheRateAfterIt", { "--plugin", "{bundle}", "--demo", "0.0001", "--rate", "8000" }, 2,
      { "--demo takes a length of one sample or more, not \"0.0001\"" }, "grelm2-output.wav" },
    { "InputAndDemoTogether", { "--plugin", "{bundle}", "--input", "{files}/in.wav", "--demo", "1" }, 2, { "exclude each other" } },
    { "OutputWithoutARender", { "--plugin", "{bundle}", "--output", "out.wav" }, 2, { "--output needs something to render" } },
    { "RateOtherThanTheInputs", { "--plugin", "{bundle}", "--input", "{files}/in.wav", "--rate", "44100", "--output", "out.wav" }, 2,
      { "--rate 44100 Hz differs from the input's 48000 Hz", "does not resample" }, "out.wav" },
    { "EmptyOutput", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "" }, 2, { "--output needs a value (FILE), not an empty one" },
      "grelm2-output.wav" },
    { "EmptyInput", { "--plugin", "{bundle}", "--input", "", "--output", "out.wav" }, 2, { "--input needs a value (FILE), not an empty one" }, "out.wav" },
    { "EmptyStateToLoad", { "--plugin", "{bundle}", "--load-state", "", "--demo", "0.1", "--output", "out.wav" }, 2,
      { "--load-state needs a value (FILE), not an empty one" }, "out.wav" },
    { "EmptyStateToSave", { "--plugin", "{bundle}", "--set", "crush=37", "--save-state", "" }, 2, { "--save-state needs a value (FILE), not an empty one" } },
    { "EmptyEditorPicture", { "--plugin", "{bundle}", "--editor-picture", "" }, 2, { "--editor-picture needs a value (FILE), not an empty one" } },
    { "EmptyPlugin", { "--plugin", "", "--list" }, 2, { "--plugin needs a value (BUNDLE), not an empty one" } },
    { "EmptyRate", { "--plugin", "{bundle}", "--rate", "", "--list" }, 2, { "--rate needs a value (HZ), not an empty one" } },
    { "Output24BitWithoutARender", { "--plugin", "{bundle}", "--output-24bit", "--list" }, 2, { "--output-24bit needs something to render" } },
    { "NothingToDo", { "--plugin", "{bundle}" }, 2, { "nothing to do" } },
    { "SetWithoutAValue", { "--plugin", "{bundle}", "--set", "drive", "--list" }, 2, { "--set takes ID=VALUE, not \"drive\"" } },
    { "SetUnknownIdentifier", { "--plugin", "{bundle}", "--set", "driev=50", "--list" }, 2, { "no parameter \"driev\"", "closest: drive," } },
    { "SetIdentifierInTheWrongCase", { "--plugin", "{bundle}", "--set", "Drive=50", "--list" }, 2, { "closest: drive," } },
    { "SetByDisplayName", { "--plugin", "{bundle}", "--set", "Filter Freq=1k", "--list" }, 2, { "closest: filterFreq," } },
    { "SetLettersForANumber", { "--plugin", "{bundle}", "--set", "drive=abc", "--demo", "1", "--output", "out.wav" }, 2,
      { "cannot set drive to \"abc\": Drive takes a number from 0 % to 100 %, e.g. --set drive=0" }, "out.wav" },
    { "SetEmptyValue", { "--plugin", "{bundle}", "--set", "dry=", "--list" }, 2, { "cannot set dry to \"\"", "e.g. --set dry=-6.0" } },
    { "SetNumberWithAForeignUnit", { "--plugin", "{bundle}", "--set", "drive=70 dB", "--list" }, 2, { "cannot set drive" } },
    { "SetExponentWithoutDigits", { "--plugin", "{bundle}", "--set", "drive=1e", "--list" }, 2, { "cannot set drive to \"1e\"" } },
    { "SetExponentWithAFraction", { "--plugin", "{bundle}", "--set", "drive=1e3.5", "--list" }, 2, { "cannot set drive" } },
    { "SetExponentWithoutAMantissa", { "--plugin", "{bundle}", "--set", "drive=e3", "--list" }, 2, { "cannot set drive" } },
    { "SetWordsForAFrequency", { "--plugin", "{bundle}", "--set", "filterFreq=high", "--list" }, 2, { "e.g. --set filterFreq=8.00k" } },
    { "SetUnknownChoice", { "--plugin", "{bundle}", "--set", "oversampling=x16", "--list" }, 2,
      { "Oversampling takes one of off, x2, x4, x8, e.g. --set oversampling=off" } },
    { "SetChoiceByAnIndexThePluginDoesNotRead", { "--plugin", "{bundle}", "--set", "oversampling=2", "--list" }, 2, { "cannot set oversampling to \"2\"" } },
    { "SetSwitchToAnUnknownWord", { "--plugin", "{bundle}", "--set", "compEnabled=yes", "--list" }, 2, { "Comp On/Off takes one of Off, On" } },
    { "EditorSizeWithoutAPicture", { "--plugin", "{bundle}", "--editor-size", "800x300", "--list" }, 2, { "--editor-size needs --editor-picture FILE" } },
    { "EditorWaitWithoutAPicture", { "--plugin", "{bundle}", "--editor-wait", "1", "--list" }, 2, { "--editor-wait needs --editor-picture FILE" } },
    { "EditorSizeNotWxH", { "--plugin", "{bundle}", "--editor-picture", "e.png", "--editor-size", "800" }, 2,
      { "--editor-size takes a width and a height in pixels, 1 to 16384, as WxH, not \"800\"" }, "e.png" },
    { "EditorWaitTooLong", { "--plugin", "{bundle}", "--editor-picture", "e.png", "--editor-wait", "61" }, 2, { "--editor-wait takes a time" }, "e.png" },
    { "RefusedSetWritesNoState", { "--plugin", "{bundle}", "--set", "crush=much", "--save-state", "s.bin" }, 2, { "cannot set crush" }, "s.bin" },

    // A file or the plug-in fails (1)
    { "BundleMissing", { "--plugin", "{dir}/none.vst3", "--list" }, 1, { "none.vst3: no such bundle" } },
    { "BundleWithoutAPlugin", { "--plugin", "{files}", "--list" }, 1, { "no VST3 plug-in found" } },
    { "InputMissing", { "--plugin", "{bundle}", "--input", "missing.wav", "--output", "out.wav" }, 1, { "missing.wav: no such file" }, "out.wav" },
    { "InputNotAudio", { "--plugin", "{bundle}", "--input", "{files}/text.wav", "--output", "out.wav" }, 1,
      { "text.wav: not a WAV or AIFF file" }, "out.wav" },
    { "InputWithoutAudio", { "--plugin", "{bundle}", "--input", "{files}/empty.wav", "--output", "out.wav" }, 1, { "it holds no audio" }, "out.wav" },
    { "OutputInAMissingFolder", { "--plugin", "{bundle}", "--demo", "1", "--output", "no/such/out.wav" }, 1, { "does not exist" } },
    { "EditorPictureInAMissingFolder", { "--plugin", "{bundle}", "--editor-picture", "no/such/e.png" }, 1, { "does not exist" } },
    { "OutputIsAFolder", { "--plugin", "{bundle}", "--demo", "1", "--output", "{files}" }, 1, { "it is a folder" } },
    { "StateToLoadMissing", { "--plugin", "{bundle}", "--load-state", "none.bin", "--list" }, 1, { "cannot read state", "none.bin: no such file" } },
    { "OutputNamedAsAiff", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.aiff" }, 2,
      { "--output \"x.aiff\" has the extension of AIFF files, but the tool writes WAV only: name it \"x.wav\"" }, "x.aiff" },
    { "OutputNamedAsFlacInCapitals", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "X.FLAC" }, 2, { "of FLAC files" }, "X.FLAC" },
    { "OutputNamedAsMp3", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.mp3" }, 2, { "of MP3 files" }, "x.mp3" },
    { "OutputNamedAsMp4", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.mp4" }, 2,
      { "--output \"x.mp4\" has the extension of MPEG-4 files, but the tool writes WAV only: name it \"x.wav\"" }, "x.mp4" },
    { "OutputNamedAsMatroska", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.mkv" }, 2, { "of Matroska files" }, "x.mkv" },
    { "OutputNamedAsRaw", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.raw" }, 2, { "of raw audio files" }, "x.raw" },
    { "OutputNamedAsPcm", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.pcm" }, 2, { "of raw audio files" }, "x.pcm" },
    { "OutputNamedAsSoundDesigner", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "x.sd2" }, 2, { "of Sound Designer II files" }, "x.sd2" },
    { "OutputEndingInASlash", { "--plugin", "{bundle}", "--demo", "0.1", "--output", "newdir/" }, 2,
      { "--output takes a file's name, not a folder's (\"newdir/\" ends in /)" }, "newdir" },
    { "StateNamedAsAudio", { "--plugin", "{bundle}", "--set", "crush=37", "--save-state", "s.wav" }, 2,
      { "--save-state \"s.wav\" has the extension of WAV files, but a state is no WAV file: name it \"s.bin\"" }, "s.wav" },
    { "StateEndingInASlash", { "--plugin", "{bundle}", "--set", "crush=37", "--save-state", "states/" }, 2, { "--save-state takes a file's name" },
      "states" },
    { "EditorPictureNamedAsJpeg", { "--plugin", "{bundle}", "--editor-picture", "e.jpg" }, 2,
      { "--editor-picture \"e.jpg\" has the extension of JPEG files, but the tool writes PNG only: name it \"e.png\"" }, "e.jpg" },
    { "StateToSaveUnwritableStopsTheRender", { "--plugin", "{bundle}", "--demo", "1", "--output", "out.wav", "--save-state", "no/s.bin" }, 1,
      { "cannot write state" }, "out.wav" },
};

// The fixture shares one temporary folder of prepared files among all rows; the folder is built
// once per suite, not once per row.
class HostCommandLine : public ::testing::TestWithParam<CommandCase>
{
public:
    // Runs once before the first row. It writes the inputs that {files} rows name, and it makes
    // s.bin by running the tool itself, so a failure of the tool's own save stops the whole suite
    // here.
    static void SetUpTestSuite()
    {
        files = std::make_unique<zv::test::ScopedTempFolder>();
        // 24000 samples at 48000 Hz is 0.5 s of a 440 Hz sine at 0.5; RateOtherThanTheInputs needs
        // exactly this 48000 Hz rate in its message.
        zv::tools::OfflineHost::writeWav (*files / "in.wav", zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 24000), 48000.0);
        // 22050 samples at 44100 Hz is also 0.5 s, which is the "rendered 22050 samples" that
        // RenderInputAtItsRateAndBlock expects.
        zv::tools::OfflineHost::writeWav (*files / "in44k.wav", zv::tools::SignalGenerator::sine (44100.0, 440.0, 0.5f, 22050), 44100.0);
        // A two-channel buffer of zero samples makes a valid WAV file with no audio, for
        // InputWithoutAudio.
        zv::tools::OfflineHost::writeWav (*files / "empty.wav", juce::AudioBuffer<float> (2, 0), 48000.0);
        (*files / "text.wav").replaceWithText ("not audio\n");

        // A state with crush at 37 %.
        const auto made = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--set", "crush=37", "--save-state", "s.bin" },
                                   files->get());
        // The state is saved in the shared folder, which is why LoadStateBeforeList expects crush
        // to read back as 37 %.
        ASSERT_EQ (made.exitCode, 0) << made.err;
    }

    // Releases the shared folder once the last row has run.
    static void TearDownTestSuite() { files.reset(); }

    // Static, so SetUpTestSuite and every row see the same folder; it is defined at namespace
    // scope just below.
    static std::unique_ptr<zv::test::ScopedTempFolder> files;
};

std::unique_ptr<zv::test::ScopedTempFolder> HostCommandLine::files;

TEST_P (HostCommandLine, ExitCodeMessageAndFiles)
{
    const auto& c = GetParam();
    // Checked in every row, so a missing build shows as a path and not as a string of exit-code
    // mismatches.
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    // A fresh folder per row, so the absent and present checks see only what this run wrote.
    const zv::test::ScopedTempFolder dir;

    auto args = c.args;
    for (auto& arg : args)
    {
        // Plain text substitution, so a placeholder can be part of a word, as in {dir}/out.wav or
        // {files}/in.wav.
        arg = juce::String (arg)
                  .replace ("{bundle}", bundle.getFullPathName())
                  .replace ("{dir}", dir.get().getFullPathName())
                  .replace ("{files}", files->get().getFullPathName())
                  .toStdString();
    }

    // The tool runs in the row's own folder, so relative output names land where the checks below
    // look.
    const auto run = runTool (args, dir.get());
    // On a mismatch, both streams are printed so the tool's own message shows.
    EXPECT_EQ (run.exitCode, c.exitCode) << run.out << run.err;
    // Each fragment is searched in stdout and stderr joined, so a row need not say which stream
    // carries it.
    for (const auto& fragment : c.fragments)
        EXPECT_NE ((run.out + run.err).find (fragment), std::string::npos) << "missing: " << fragment << "\n" << run.out << run.err;

    // A failure is told on stderr, with the tool's name.
    if (c.exitCode != 0)
    {
        // Only the presence of the name is checked, not where it stands in the message.
        EXPECT_NE (run.err.find ("grelm2_host"), std::string::npos) << run.err;
    }

    if (c.absentAfterwards != nullptr)
    {
        // exists() is true for folders too, so rows such as OutputEndingInASlash also prove that
        // no folder named newdir was made.
        EXPECT_FALSE ((dir / c.absentAfterwards).exists()) << c.absentAfterwards;
    }
    if (c.presentAfterwards != nullptr)
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        const auto written = dir / c.presentAfterwards;
        // Every present file must exist, but only .wav files are decoded; a PNG or a state file is
        // checked for existence alone.
        EXPECT_TRUE (written.existsAsFile()) << c.presentAfterwards;
        if (written.hasFileExtension ("wav"))
        {
            // readWav must succeed and yield at least one sample, so a header written without
            // audio fails.
            EXPECT_TRUE (zv::tools::OfflineHost::readWav (written, audio, rate) && audio.getNumSamples() > 0);
        }
    }
}

// The lambda names each instance after its row; gtest requires the names to be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P (Cases, HostCommandLine, ::testing::ValuesIn (commandCases),
                          [] (const ::testing::TestParamInfo<CommandCase>& caseInfo) { return std::string (caseInfo.param.name); });

/** A WAV file read back as it is stored: its sample format and its samples. */
struct WavFile
{
    // If no reader opens, all fields keep their defaults (0 bits, rate 0, empty audio), so later
    // checks fail without reading anything.
    explicit WavFile (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The stream's ownership passes to createReaderFor; true asks it to delete the stream if
        // opening fails, and a reader that opens owns the stream from then on.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return;
        bits = static_cast<int> (reader->bitsPerSample);
        floatingPoint = reader->usesFloatingPointData;
        rate = reader->sampleRate;
        // The buffer takes the file's channel count and length; a length beyond int would not fit,
        // but the test files are short.
        audio.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
        // Reads from sample 0 into the buffer's start, using both the left and the right channel
        // of the reader.
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    // bits and floatingPoint tell a 32-bit float file from a 24-bit integer one, as the level test
    // checks.
    int bits = 0;
    bool floatingPoint = false;
    double rate = 0.0;
    juce::AudioBuffer<float> audio;
};

/** The lines of a run's stdout. */
juce::StringArray linesOf (const Run& run) { return juce::StringArray::fromLines (juce::String (run.out)); }

/** The number of samples in "latency N samples ..." on a line, or -1. */
int latencyOn (const juce::String& line)
{
    // Takes a line that starts with "latency " or one that holds "loaded, latency ". The text
    // after the first "latency " goes to getIntValue, which reads the leading number: "Grelm2
    // loaded, latency 2 samples" gives 2.
    if (! line.startsWith ("latency ") && ! line.contains ("loaded, latency "))
        return -1;
    return line.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
}

// Only the dry signal, raised by 12 dB: once the level ramps of the new settings are done, the output
// is the input delayed by the latency, 3.98 times as loud, so a sine of 0.5 peaks near +6 dBFS. The
// default file keeps every sample as rendered; the 24-bit file clips them, and says so.
TEST (HostOutput, LevelsAbove0dBFSReadBackExactlyFromTheDefaultFileAndThe24BitFileWarns)
{
    // The bundle must exist before any render in this test is attempted.
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    // 24000 samples is 0.5 s at 48 kHz; with 12 dB of gain the sine's 0.5 becomes about 1.99.
    const auto input = zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 24000);
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "in.wav", input, 48000.0));

    // The wet path is switched off and the dry level raised, so the output is a pure delayed gain
    // of the input.
    const std::vector<std::string> hot { "--plugin", bundle.getFullPathName().toStdString(), "--input", "in.wav",
                                         "--set", "wetEnabled=0", "--set", "dry=12" };

    auto args = hot;
    args.insert (args.end(), { "--output", "float.wav" });
    const auto floatRun = runTool (args, dir.get());
    ASSERT_EQ (floatRun.exitCode, 0) << floatRun.out << floatRun.err;
    // A float file holds levels above 1 as they are, so no warning may be printed for it.
    EXPECT_EQ (floatRun.err.find ("warning"), std::string::npos) << floatRun.err;

    int latency = -1;
    // If several lines end with "with these settings", the last one wins; latencyOn gives -1 for a
    // line of any other form.
    for (const auto& line : linesOf (floatRun))
        if (line.endsWith ("with these settings"))
            latency = latencyOn (line);
    ASSERT_GE (latency, 0) << floatRun.out;

    const WavFile floats (dir / "float.wav");
    EXPECT_EQ (floats.bits, 32);
    EXPECT_TRUE (floats.floatingPoint);
    // The render adds the latency at the end, so the input's last sample still comes out: 24000 +
    // latency samples.
    ASSERT_EQ (floats.audio.getNumSamples(), input.getNumSamples() + latency);
    // 10^(12/20) ≈ 3.98; it is used both as the expected gain per sample and for the peak of 0.5 ×
    // 3.98 ≈ 1.99.
    const auto gain = juce::Decibels::decibelsToGain (12.0f);
    constexpr int settled = 4800; // 0.1 s, well after the ramps
    int above = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = settled; i < floats.audio.getNumSamples(); ++i)
        {
            // i - latency stays inside the input: the loop ends at input + latency, and it starts
            // at 4800, which is assumed to be larger than the latency.
            const auto expected = gain * input.getSample (ch, i - latency);
            ASSERT_NEAR (floats.audio.getSample (ch, i), expected, 1.0e-5f) << "channel " << ch << ", sample " << i;
            // Counts samples above full scale in the settled part of both channels only.
            above += std::abs (floats.audio.getSample (ch, i)) > 1.0f ? 1 : 0;
        }
    }
    // The threshold is 12000 samples over both channels. A sine peaking at 1.99 exceeds 1 for
    // about two thirds of each cycle, so the count lies well above it.
    EXPECT_GT (above, input.getNumSamples() / 2);
    // The settled peak must be 0.5 × gain, about 1.99, within 1e-3.
    EXPECT_NEAR (floats.audio.getMagnitude (settled, floats.audio.getNumSamples() - settled), 0.5f * gain, 1.0e-3f);
    int clipped = 0; // what 24 bits cannot hold, in the whole render
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < floats.audio.getNumSamples(); ++i)
            clipped += std::abs (floats.audio.getSample (ch, i)) > 1.0f ? 1 : 0;

    args = hot;
    args.insert (args.end(), { "--output", "int.wav", "--output-24bit" });
    const auto intRun = runTool (args, dir.get());
    ASSERT_EQ (intRun.exitCode, 0) << intRun.out << intRun.err;
    // The expected message carries the count taken from the float file; +6.0 dBFS is
    // 20·log10(1.99) ≈ 5.98 rounded to one decimal.
    const auto warning = "grelm2_host: warning: " + std::to_string (clipped)
                       + " samples above 0 dBFS clipped in the 24-bit output (peak +6.0 dBFS)";
    EXPECT_NE (intRun.err.find (warning), std::string::npos) << warning << "\n" << intRun.err;

    const WavFile ints (dir / "int.wav");
    EXPECT_EQ (ints.bits, 24);
    EXPECT_FALSE (ints.floatingPoint);
    // Read back as floats, a 24-bit file cannot exceed 1, and clipping drives the peak to full
    // scale, so the peak must lie between 0.9999 and 1.
    EXPECT_LE (ints.audio.getMagnitude (0, ints.audio.getNumSamples()), 1.0f);
    EXPECT_GE (ints.audio.getMagnitude (0, ints.audio.getNumSamples()), 0.9999f);

    // Within 0 dBFS, the 24-bit file is written without a word.
    const auto quiet = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--input", "in.wav", "--output", "q.wav",
                                  "--output-24bit" },
                                dir.get());
    // The default settings keep the 0.5 sine within full scale, so this 24-bit run must succeed
    // silently.
    EXPECT_EQ (quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ (quiet.err.find ("warning"), std::string::npos) << quiet.err;
}

// The latency is told again once the settings are in, and it is the delay the render then has: an
// impulse through the dry path alone comes out that many samples later.
TEST (HostOutput, TheLatencyAfterTheSettingsIsTheRendersDelay)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    // 6000 samples at 48 kHz is 0.125 s, with room after the impulse for the largest latency.
    juce::AudioBuffer<float> impulse (2, 6000);
    impulse.clear();
    constexpr int at = 3000; // after the level ramps of the new settings
    // The impulse is 0.5 on both channels at one index only, so the output's peak position
    // measures the delay.
    impulse.setSample (0, at, 0.5f);
    impulse.setSample (1, at, 0.5f);
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "impulse.wav", impulse, 48000.0));

    int previous = -1;
    for (const auto* choice : { "off", "x2", "x4", "x8" })
    {
        // Names the oversampling choice in each failure message, since all four runs share one set
        // of checks.
        SCOPED_TRACE (choice);
        // Every run writes out.wav in the same folder, and each iteration reads that file back
        // before the next run overwrites it.
        const auto run = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--input", "impulse.wav",
                                    "--set", "wetEnabled=0", "--set", "dry=0", "--set", std::string ("oversampling=") + choice,
                                    "--output", "out.wav" },
                                  dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.out << run.err;

        // The load-time line stays; the line after the last setting tells the latency they bring.
        const auto lines = linesOf (run);
        // The echo line must equal "set oversampling to " plus the choice exactly; the latency
        // line is expected right after it.
        const auto setLine = lines.indexOf ("set oversampling to " + juce::String (choice));
        ASSERT_GE (setLine, 0) << run.out;
        ASSERT_LT (setLine + 1, lines.size()) << run.out;
        // The line after the setting carries the latency with the new settings, which is what the
        // render's delay is compared with.
        const auto latency = latencyOn (lines[setLine + 1]);
        ASSERT_GE (latency, 0) << lines[setLine + 1];
        EXPECT_TRUE (lines[setLine + 1].endsWith ("samples with these settings")) << lines[setLine + 1];
        // The first stdout line is the load-time line, which keeps the default latency of 2
        // whatever the settings change later.
        EXPECT_EQ (latencyOn (lines[0]), 2) << lines[0];
        // Latency must not fall from off through x2, x4 and x8; on the first pass, previous is -1.
        EXPECT_GE (latency, previous);
        if (juce::String (choice) == "x2")
        {
            // From off to x2, the latency must strictly grow, so the oversampling setting visibly
            // reaches the plug-in.
            EXPECT_GT (latency, previous);
        }
        previous = latency;

        // The peak search looks at channel 0 only; the strict comparison keeps the first of equal
        // peaks.
        const WavFile out (dir / "out.wav");
        int peak = 0;
        for (int i = 0; i < out.audio.getNumSamples(); ++i)
            if (std::abs (out.audio.getSample (0, i)) > std::abs (out.audio.getSample (0, peak)))
                peak = i;
        // The dry path at 0 dB passes the impulse at its level, 0.5, within 1e-4.
        EXPECT_NEAR (out.audio.getSample (0, peak), 0.5f, 1.0e-4f);
        // The peak's distance from the input impulse at 3000 must equal the reported latency.
        EXPECT_EQ (peak - at, latency);
    }
}

/** The audio of a file written with one of JUCE's writers, in the format and bits given. */
bool writeAudio (const juce::File& file, juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    // Removes an earlier file first, because opening an existing file for output would write after
    // its old contents.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    // createWriterFor receives the raw stream pointer; if it returns null, the unique_ptr still
    // owns the stream and frees it on return.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, static_cast<unsigned int> (audio.getNumChannels()),
                                                                             bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    // Returns whether the samples were written; the writer, and with it the stream, is destroyed
    // at the end of the function.
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** The delay of the render on a run's stdout: the latency once the settings are in. */
int latencyWithTheSettings (const Run& run)
{
    // Returns the first line ending in "with these settings", or -1 if there is none, which the
    // callers then test for.
    for (const auto& line : linesOf (run))
        if (line.endsWith ("with these settings"))
            return latencyOn (line);
    return -1;
}

// A mono file goes to the plug-in's mono input, as a host gives it a mono track: both output channels
// are the processed signal, the same as the render of that signal on both channels of a stereo file.
TEST (HostOutput, AMonoFileRendersAsTheSameSignalOnBothChannels)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    struct Encoding
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
    };
    // Mono and stereo files go through the same format and bit depth, so both inputs carry
    // identically quantized samples, including the coarse 8-bit case.
    const Encoding encodings[] = { { "wav", wav, 16 }, { "wav", wav, 8 }, { "aiff", aiff, 24 } };

    // A chord, so that the distortion has something to work on.
    auto mono = zv::tools::SignalGenerator::sine (48000.0, 220.0, 0.3f, 24000, 1);
    // Adds a 330 Hz tone to the 220 Hz one; with both at 0.3, the sum peaks at up to 0.6.
    mono.addFrom (0, 0, zv::tools::SignalGenerator::sine (48000.0, 330.0, 0.3f, 24000, 1), 0, 0, 24000);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    // Both stereo channels are copies of the mono signal, so a correct mono render must equal the
    // stereo one.
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());

    for (const auto& encoding : encodings)
    {
        const auto label = juce::String (encoding.bits) + "-bit " + encoding.name;
        SCOPED_TRACE (label);
        const auto monoFile = dir / ("mono." + juce::String (encoding.name));
        const auto stereoFile = dir / ("stereo." + juce::String (encoding.name));
        ASSERT_TRUE (writeAudio (monoFile, encoding.format, mono, 48000.0, encoding.bits));
        ASSERT_TRUE (writeAudio (stereoFile, encoding.format, stereo, 48000.0, encoding.bits));

        // Both renders use the same drive and crush settings, so any difference comes only from
        // how the input channels are routed.
        const auto render = [&dir] (const juce::File& input, const char* output)
        {
            return runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--input", input.getFullPathName().toStdString(),
                              "--set", "drive=70", "--set", "crush=30", "--output", output },
                            dir.get());
        };
        const auto fromMono = render (monoFile, "from-mono.wav");
        ASSERT_EQ (fromMono.exitCode, 0) << fromMono.out << fromMono.err;
        const auto fromStereo = render (stereoFile, "from-stereo.wav");
        ASSERT_EQ (fromStereo.exitCode, 0) << fromStereo.out << fromStereo.err;

        const WavFile monoOut (dir / "from-mono.wav"), stereoOut (dir / "from-stereo.wav");
        // The expected length comes from the mono run's latency and is then applied to both
        // outputs.
        const auto length = mono.getNumSamples() + latencyWithTheSettings (fromMono);
        ASSERT_EQ (monoOut.audio.getNumChannels(), 2);
        ASSERT_EQ (stereoOut.audio.getNumChannels(), 2);
        ASSERT_EQ (monoOut.audio.getNumSamples(), length);
        ASSERT_EQ (stereoOut.audio.getNumSamples(), length);

        for (int ch = 0; ch < 2; ++ch)
        {
            // A level check first: without it, two silent outputs would pass the equality check
            // below.
            EXPECT_GT (monoOut.audio.getRMSLevel (ch, 0, length), 0.05f) << "channel " << ch;
            for (int i = 0; i < length; ++i)
                ASSERT_NEAR (monoOut.audio.getSample (ch, i), stereoOut.audio.getSample (ch, i), 1.0e-6f) << "channel " << ch << ", sample " << i;
        }
    }
}

// A file is rendered at its own rate: a 44.1 kHz file through the dry path alone comes out at
// 44.1 kHz, the input delayed by the latency. A --rate of another rate is refused (see the table).
TEST (HostOutput, AFileRendersAtItsOwnRate)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    auto input = zv::tools::SignalGenerator::sine (44100.0, 440.0, 0.5f, 22050);
    // A mix-up of the two channels would show in the per-channel comparison below.
    input.applyGain (1, 0, input.getNumSamples(), 0.5f); // the channels told apart
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "in.wav", input, 44100.0));

    // The wet path is off and the dry level is at 0 dB, so the output must be the input unchanged,
    // only delayed.
    const auto run = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--input", "in.wav", "--set", "dry=0 dB", "--set",
                                "wetEnabled=Off", "--output", "out.wav" },
                              dir.get());
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    const auto latency = latencyWithTheSettings (run);
    ASSERT_GE (latency, 0) << run.out;

    juce::WavAudioFormat wav;
    // This reader is used only to see the rate stored in the header; the samples are read through
    // WavFile below.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor ((dir / "out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);

    const WavFile out (dir / "out.wav");
    // The length is 22050 samples plus the latency, with no resampling to 48 kHz.
    ASSERT_EQ (out.audio.getNumSamples(), input.getNumSamples() + latency);
    constexpr int settled = 4410; // 0.1 s, well after the ramps
    for (int ch = 0; ch < 2; ++ch)
        for (int i = settled; i < out.audio.getNumSamples(); ++i)
            ASSERT_NEAR (out.audio.getSample (ch, i), input.getSample (ch, i - latency), 1.0e-5f) << "channel " << ch << ", sample " << i;
}

// Every input sample comes out: the output is the input's length and the latency, so that a file
// whose only sound is its last sample renders that sample, delayed by the latency, at every
// oversampling (through the dry path alone, after the level ramps), and a file of two samples renders
// them too.
TEST (HostOutput, TheLastInputSampleComesOutAtEveryOversampling)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    struct Case
    {
        const char* oversampling;
        int frames;
        float tolerance; // of the last sample's level: the ramps of the settings are still under way in a short file
    };
    // Four 3000-sample files settle before the last sample; the 100- and 2-sample files end while
    // the ramps are still running, hence the loose relative tolerance of 0.4.
    const Case cases[] = { { "off", 3000, 1.0e-4f }, { "x2", 3000, 1.0e-4f }, { "x4", 3000, 1.0e-4f },
                           { "x8", 3000, 1.0e-4f }, { "x4", 100, 0.4f },      { "off", 2, 0.4f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.oversampling) + ", " + juce::String (c.frames) + " samples");
        juce::AudioBuffer<float> input (2, c.frames);
        input.clear();
        // Only the last sample is non-zero, with a different value per channel, so a lost tail or
        // swapped channels both show.
        input.setSample (0, c.frames - 1, 0.5f);
        input.setSample (1, c.frames - 1, -0.25f);
        ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "last.wav", input, 48000.0));

        const auto run = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--input", "last.wav", "--set", "wetEnabled=0",
                                    "--set", "dry=0", "--set", std::string ("oversampling=") + c.oversampling, "--output", "out.wav" },
                                  dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
        const auto latency = latencyWithTheSettings (run);
        // A latency of 0 is not accepted here, unlike in the tests above that allow 0.
        ASSERT_GT (latency, 0) << run.out;

        const WavFile out (dir / "out.wav");
        ASSERT_EQ (out.audio.getNumSamples(), c.frames + latency);
        for (int ch = 0; ch < 2; ++ch)
        {
            // at is the last output index: with 2 samples and a latency L, the output has 2 + L
            // samples and at is 1 + L.
            const auto at = c.frames - 1 + latency;
            // The tolerance is relative to the input sample, e.g. 0.5 × 1e-4 = 5e-5 on channel 0
            // at 3000 samples.
            EXPECT_NEAR (out.audio.getSample (ch, at), input.getSample (ch, c.frames - 1), std::abs (input.getSample (ch, c.frames - 1)) * c.tolerance)
                << "channel " << ch;
            // getMagnitude over [0, at) covers every output sample before the delayed last one.
            EXPECT_LT (out.audio.getMagnitude (ch, 0, at), 1.0e-6f) << "channel " << ch; // nothing before it
        }
    }
}

// Two outputs that name one file would leave only the one written last: refused before anything is
// rendered or written, naming both options, however the two names reach the file.
TEST (HostOutputNames, OutputsThatNameTheSameFileAreRefused)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* options;
    };
    // X, here, link, dangling and latest are names made in each case's fresh folder below.
    const Case cases[] = {
        { "render and state", { "--demo", "0.1", "--output", "X", "--save-state", "X" }, "--output and --save-state" },
        { "picture and state", { "--editor-picture", "X", "--save-state", "X" }, "--editor-picture and --save-state" },
        { "render and picture", { "--demo", "0.1", "--output", "X", "--editor-picture", "X" }, "--output and --editor-picture" },
        { "the default render and state", { "--demo", "0.1", "--save-state", "latest" },
          "--output (grelm2-output.wav by default) and --save-state" },
        { "through a link to its folder", { "--demo", "0.1", "--output", "X", "--save-state", "here/X" }, "--output and --save-state" },
        { "through a symbolic link", { "--demo", "0.1", "--output", "X", "--save-state", "link" }, "--output and --save-state" },
        { "through a link to a file not made yet", { "--demo", "0.1", "--output", "new.wav", "--save-state", "dangling" },
          "--output and --save-state" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const zv::test::ScopedTempFolder dir;
        // X starts out holding "earlier", so any write to it is seen afterwards.
        const auto earlier = dir.makeFile ("X", "earlier");
        dir.makeFile ("grelm2-output.wav", "earlier");
        // here is a link to the folder itself, so here/X and X name one file.
        dir.makeLink ("here", dir.get());
        dir.makeLink ("link", earlier);
        // dangling points at new.wav, which does not exist yet, so the clash is with a file the
        // run would create.
        dir.makeLink ("dangling", dir / "new.wav");
        // latest leads to the default output name, for the case without --output.
        dir.makeLink ("latest", dir / "grelm2-output.wav");
        // The listing taken before the run is compared afterwards, so no new file, link or folder
        // may appear.
        const auto before = zv::test::listEverything (dir.get());

        std::vector<std::string> args { "--plugin", bundle.getFullPathName().toStdString() };
        args.insert (args.end(), c.args.begin(), c.args.end());
        const auto run = runTool (args, dir.get());

        EXPECT_EQ (run.exitCode, 2) << run.out << run.err;
        const auto message = "grelm2_host: " + std::string (c.options) + " name the same file";
        EXPECT_NE (run.err.find (message), std::string::npos) << "missing: " << message << "\n" << run.err;
        // Stdout stays empty, so nothing of the render is printed before the refusal.
        EXPECT_EQ (run.out, "");
        // Both pre-made files must keep their text, so the refusal comes before anything is
        // written.
        EXPECT_EQ (earlier.loadFileAsString(), "earlier");
        EXPECT_EQ ((dir / "grelm2-output.wav").loadFileAsString(), "earlier");
        EXPECT_EQ (zv::test::listEverything (dir.get()), before);
    }
}

// An output that names a file the run reads would replace what it reads: refused before anything is
// read or written, naming both options, however the names reach the file (through a link, a link to
// its folder, a hard link, the default output's name); every file stays as it was.
TEST (HostOutputNames, OutputsThatNameAFileTheRunReadsAreRefused)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (dir / "in.wav", zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 4800), 48000.0));
    ASSERT_TRUE ((dir / "in.wav").copyFileTo (dir / "take"));              // audio read by its content, whatever its name
    ASSERT_TRUE ((dir / "in.wav").copyFileTo (dir / "grelm2-output.wav"));
    // A hard link is a second name for the same file, with no link to follow, so a refusal needs
    // more than a comparison of the two names.
    ASSERT_EQ (::link ((dir / "in.wav").getFullPathName().toRawUTF8(), (dir / "hard.wav").getFullPathName().toRawUTF8()), 0);
    // link.wav leads to in.wav; here leads to the folder itself, so here/in.wav is in.wav.
    dir.makeLink ("link.wav", dir / "in.wav");
    dir.makeLink ("here", dir.get());
    // s.bin is made for the last case, which loads it and names it as the render's output.
    const auto made = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--set", "crush=37", "--save-state", "s.bin" }, dir.get());
    ASSERT_EQ (made.exitCode, 0) << made.err;

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { "render over its input", { "--input", "in.wav", "--output", "in.wav" }, "--output names the file --input reads" },
        { "through a symbolic link", { "--input", "link.wav", "--output", "in.wav" }, "--output names the file --input reads" },
        { "through a link to its folder", { "--input", "in.wav", "--output", "here/in.wav" }, "--output names the file --input reads" },
        { "through a hard link", { "--input", "in.wav", "--output", "hard.wav" }, "--output names the file --input reads" },
        { "the default output", { "--input", "grelm2-output.wav" }, "--output (grelm2-output.wav by default) names the file --input reads" },
        { "a state over the input", { "--input", "take", "--save-state", "here/take" }, "--save-state names the file --input reads" },
        { "a picture over the input", { "--input", "take", "--editor-picture", "take" }, "--editor-picture names the file --input reads" },
        { "a render over the state", { "--load-state", "s.bin", "--demo", "0.1", "--output", "s.bin" }, "--output names the file --load-state reads" },
    };

    // Records every name in the folder together with its bytes, so each case can prove that
    // nothing changed.
    juce::StringArray names;
    std::vector<juce::MemoryBlock> contents;
    for (const auto& name : zv::test::listEverything (dir.get()))
    {
        names.add (name);
        contents.emplace_back();
        (dir / name).loadFileAsData (contents.back());
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::string> args { "--plugin", bundle.getFullPathName().toStdString() };
        args.insert (args.end(), c.args.begin(), c.args.end());
        const auto run = runTool (args, dir.get());

        EXPECT_EQ (run.exitCode, 2) << run.out << run.err;
        const auto message = "grelm2_host: " + std::string (c.message);
        EXPECT_NE (run.err.find (message), std::string::npos) << "missing: " << message << "\n" << run.err;
        EXPECT_EQ (run.out, "");
        // After each refused run, the folder must hold the same names with the same bytes as
        // before the cases.
        EXPECT_EQ (zv::test::listEverything (dir.get()), names);
        for (int i = 0; i < names.size(); ++i)
        {
            juce::MemoryBlock now;
            (dir / names[i]).loadFileAsData (now);
            EXPECT_TRUE (now == contents[static_cast<size_t> (i)]) << names[i];
        }
    }
}

// A path through a link to a folder and ".." names the file the system opens: the ".." leaves the
// folder the link leads to, for every file option (the plug-in, the input, the states, the render, the
// picture), as ls and cat read it. The user's files beside the link stay as they were, and the messages
// name the files the run used.
TEST (HostOutputNames, APathThroughALinkAndDotDotNamesTheFileTheSystemOpens)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto here = dir.makeFolder ("here"), project = dir.makeFolder ("project");
    ASSERT_TRUE (project.getChildFile ("takes").createDirectory());
    // The link here/takes leads to project/takes, so takes/.. resolved by the system is project,
    // while a textual removal of ".." would give here.
    ASSERT_EQ (::symlink ("../project/takes", here.getChildFile ("takes").getFullPathName().toRawUTF8()), 0);
    const auto plugin = bundle.getFullPathName().toStdString();

    // project/ holds what the paths name: a 48 kHz stereo input, a state with crush at 37 %, the bundle.
    // here/ holds other files of the same names: a 44.1 kHz mono input, a state with crush at 5 %.
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (project.getChildFile ("in.wav"), zv::tools::SignalGenerator::sine (48000.0, 440.0, 0.5f, 4800), 48000.0));
    // here/in.wav is 44.1 kHz mono and 2205 samples long, so if the tool read it, the rate and
    // channel checks below would fail.
    ASSERT_TRUE (zv::tools::OfflineHost::writeWav (here.getChildFile ("in.wav"), zv::tools::SignalGenerator::sine (44100.0, 440.0, 0.5f, 2205, 1), 44100.0));
    // Two states of different crush, so " 37 % " in the listing proves that the state in project
    // was read.
    ASSERT_EQ (runTool ({ "--plugin", plugin, "--set", "crush=37", "--save-state", "s.bin" }, project).exitCode, 0);
    ASSERT_EQ (runTool ({ "--plugin", plugin, "--set", "crush=5", "--save-state", "s.bin" }, here).exitCode, 0);
    // project/Grelm2.vst3 becomes a link to the built bundle, so takes/../Grelm2.vst3 reaches it
    // only through the system's resolution.
    ASSERT_TRUE (bundle.createSymbolicLink (project.getChildFile ("Grelm2.vst3"), true));
    // here already holds files under the names the outputs use; they must keep this text.
    for (const auto* name : { "mix.wav", "saved.bin", "e.png" })
        ASSERT_TRUE (here.getChildFile (name).replaceWithText ("the user's own"));
    const auto hereBefore = zv::test::listEverything (here);

    // Every file option goes through takes/.., so each one checks that the path resolves into
    // project.
    const auto run = runTool ({ "--plugin", "takes/../Grelm2.vst3", "--input", "takes/../in.wav", "--load-state", "takes/../s.bin", "--list",
                                "--output", "takes/../mix.wav", "--save-state", "takes/../saved.bin", "--editor-picture", "takes/../e.png" },
                              here);
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    const auto projectPath = project.getFullPathName().toStdString();
    // Each message must name the file in project that the run actually wrote.
    for (const auto& line : { "rendered 4800 samples to " + projectPath + "/mix.wav", "saved the state to " + projectPath + "/saved.bin",
                              ") to " + projectPath + "/e.png" })
        EXPECT_NE (run.out.find (line), std::string::npos) << "missing: " << line << "\n" << run.out;
    EXPECT_NE (run.out.find (" 37 % "), std::string::npos) << run.out;

    const WavFile rendered (project.getChildFile ("mix.wav"));
    EXPECT_EQ (rendered.rate, 48000.0);
    EXPECT_EQ (rendered.audio.getNumChannels(), 2);
    // The render must be project's 4800-sample input plus the latency, not the 2205 samples of
    // here's file.
    EXPECT_EQ (rendered.audio.getNumSamples(), 4800 + latencyWithTheSettings (run));
    EXPECT_TRUE (project.getChildFile ("saved.bin").existsAsFile());
    EXPECT_TRUE (project.getChildFile ("e.png").existsAsFile());
    for (const auto* name : { "mix.wav", "saved.bin", "e.png" })
        EXPECT_EQ (here.getChildFile (name).loadFileAsString(), "the user's own") << name;
    // here must hold exactly what it held before, so no stray file was written next to the link.
    EXPECT_EQ (zv::test::listEverything (here), hereBefore);

    // The same from the current folder's absolute name, and for the checks and messages that name files.
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // herePath builds an absolute path through the same link; ../project/in.wav names the input's
    // file by another route.
    const auto herePath = here.getFullPathName().toStdString();
    const Case cases[] = {
        { "an absolute path", { "--demo", "0.1", "--output", herePath + "/takes/../absolute.wav" }, 0,
          "rendered 4800 samples to " + projectPath + "/absolute.wav" },
        { "an output over the input it names", { "--input", "takes/../in.wav", "--output", "../project/in.wav" }, 2,
          "--output names the file --input reads, " + projectPath + "/in.wav" },
        { "an input not there", { "--input", "takes/../none.wav", "--output", "none.wav" }, 1, "cannot read " + projectPath + "/none.wav: no such file" },
        { "a leading ~ is a name", { "--demo", "0.1", "--output", "~nobody/tilde.wav" }, 0, "rendered 4800 samples to " + herePath + "/~nobody/tilde.wav" },
    };
    // juce::File reads a leading "~" as a home folder: the test names this one as the system does.
    const auto tildeFolder = here.getFullPathName().toStdString() + "/~nobody";
    // ::mkdir is used because juce::File would read the leading ~ as a home folder; the folder has
    // to exist for the render to write into it.
    ASSERT_EQ (::mkdir (tildeFolder.c_str(), 0755), 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto args = c.args;
        args.insert (args.begin(), { "--plugin", plugin });
        const auto named = runTool (args, here);
        EXPECT_EQ (named.exitCode, c.exitCode) << named.out << named.err;
        EXPECT_NE ((named.out + named.err).find (c.message), std::string::npos) << "missing: " << c.message << "\n" << named.out << named.err;
    }
    EXPECT_TRUE (project.getChildFile ("absolute.wav").existsAsFile());
    // ::access checks the literal ~nobody path for the same reason.
    EXPECT_EQ (::access ((tildeFolder + "/tilde.wav").c_str(), F_OK), 0);
    // No output may land in here, neither the absolute render nor the missing input's output name.
    EXPECT_FALSE (here.getChildFile ("absolute.wav").exists());
    EXPECT_FALSE (here.getChildFile ("none.wav").exists());
}

// The run reads the plug-in's bundle and the tool's own program as it reads its inputs: an output
// inside the bundle (its library, a new name in it, through a link to it, stdout appended to its
// library) or over the tool (by its name or a link to it) is refused before anything is read or
// written, and both work as before. The test runs copies of both, which a failure may break.
TEST (HostOutputNames, OutputsIntoTheLoadedBundleOrOverTheToolAreRefused)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    // The test works on copies of the bundle and the tool, so a run that wrongly wrote into them
    // could not damage the build.
    const auto copiedBundle = dir / "b/Grelm2.vst3";
    ASSERT_TRUE (copiedBundle.getParentDirectory().createDirectory());
    ASSERT_TRUE (bundle.copyDirectoryTo (copiedBundle));
    const auto copiedTool = dir / "grelm2_host";
    ASSERT_TRUE (tool.copyFileTo (copiedTool));
    // Sets the copied tool's mode to executable, because the shell runs it directly.
    ASSERT_EQ (::chmod (copiedTool.getFullPathName().toRawUTF8(), 0755), 0);
    // plugins leads to the folder holding the copied bundle, and tool-link leads to the copied
    // tool.
    dir.makeLink ("plugins", dir / "b");
    dir.makeLink ("tool-link", copiedTool);

    // Exactly one shared library is expected in the copied bundle; its path inside the bundle is
    // then used to name it as an output.
    const auto libraries = copiedBundle.findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_EQ (libraries.size(), 1);
    const auto library = libraries[0];
    const auto libraryInBundle = library.getRelativePathFrom (copiedBundle).toStdString();
    const auto libraryBytes = bytesOf (library);
    // The bytes of the library and of the tool are kept, so each case can prove that neither was
    // touched.
    const auto toolBytes = bytesOf (copiedTool);
    const auto before = zv::test::listEverything (dir.get());

    struct Case
    {
        const char* name;
        std::string shell; // runs "$@", the copied tool with the arguments
        std::vector<std::string> args;
        std::string message;
    };
    const auto bundlePath = copiedBundle.getFullPathName().toStdString();
    // inside and overTheTool are the endings of the expected messages, built from the copies' full
    // paths.
    const auto inside = ", inside the plug-in bundle the run loads, " + bundlePath + ": the tool never writes into it";
    const auto overTheTool = "names the tool's own program, " + copiedTool.getFullPathName().toStdString() + ": the tool never writes over it";
    const Case cases[] = {
        { "the plug-in's library", R"(exec "$@")", { "--plugin", "b/Grelm2.vst3", "--demo", "0.1", "--output", "b/Grelm2.vst3/" + libraryInBundle },
          "--output names " + library.getFullPathName().toStdString() + inside },
        { "a new name in the bundle", R"(exec "$@")", { "--plugin", "b/Grelm2.vst3", "--save-state", "b/Grelm2.vst3/Contents/s.bin" },
          "--save-state names " + bundlePath + "/Contents/s.bin" + inside },
        { "the bundle loaded through a link", R"(exec "$@")",
          { "--plugin", "plugins/Grelm2.vst3", "--demo", "0.1", "--output", "b/Grelm2.vst3/" + libraryInBundle }, "--output names " + library.getFullPathName().toStdString() + inside },
        { "the library through a link to its folder", R"(exec "$@")",
          { "--plugin", "b/Grelm2.vst3", "--editor-picture", "plugins/Grelm2.vst3/Contents/e.png" }, "--editor-picture names " + bundlePath + "/Contents/e.png" + inside },
        { "stdout appended to the library", "exec \"$@\" >> b/Grelm2.vst3/" + libraryInBundle,
          { "--plugin", "b/Grelm2.vst3", "--demo", "0.1", "--output", "-" }, "--output names /dev/stdout" + inside },
        { "the tool", R"(exec "$@")", { "--plugin", "b/Grelm2.vst3", "--demo", "0.1", "--output", "grelm2_host" }, "--output " + overTheTool },
        { "the tool through a link", R"(exec "$@")", { "--plugin", "b/Grelm2.vst3", "--save-state", "tool-link" }, "--save-state " + overTheTool },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const zv::test::ScopedTempFolder logs;
        // sh -c gets "sh" as $0 and the copied tool as $1, so "$@" is the tool and its arguments,
        // and exec leaves the tool's exit code as the result. In the append case, the shell opens
        // the library for appending before the tool starts, so "-" then leads into the bundle.
        std::vector<std::string> argv { "/bin/sh", "-c", c.shell, "sh", copiedTool.getFullPathName().toStdString() };
        argv.insert (argv.end(), c.args.begin(), c.args.end());
        zv::test::LaunchOptions options;
        options.workingDirectory = dir.get();
        options.stdoutFile = logs / "stdout";
        options.stderrFile = logs / "stderr";
        const auto result = zv::test::launch (argv, options);
        const auto err = (logs / "stderr").loadFileAsString().toStdString();

        // Every case is a command-line refusal, exit 2, with the message on stderr.
        EXPECT_EQ (result.exitCode, 2) << err;
        EXPECT_NE (err.find ("grelm2_host: " + c.message), std::string::npos) << "missing: " << c.message << "\n" << err;
        // "loaded" must not appear, so the refusal comes before the plug-in is loaded from the
        // bundle.
        EXPECT_EQ (err.find ("loaded"), std::string::npos) << err;
        EXPECT_TRUE (bytesOf (library) == libraryBytes);
        EXPECT_TRUE (bytesOf (copiedTool) == toolBytes);
        // Nothing new appears anywhere in the folder, including inside the copied bundle.
        EXPECT_EQ (zv::test::listEverything (dir.get()), before);
    }

    // Both as they were: the copied tool renders through the copied bundle.
    const zv::test::ScopedTempFolder out;
    // Afterwards the copies must still work together: a render through the copied tool and bundle
    // succeeds.
    const auto render = zv::test::launch ({ copiedTool.getFullPathName().toStdString(), "--plugin", bundlePath, "--demo", "0.1", "--output",
                                            (out / "ok.wav").getFullPathName().toStdString() },
                                          {});
    EXPECT_EQ (render.exitCode, 0);
    EXPECT_TRUE ((out / "ok.wav").existsAsFile());
}

// The state --load-state reads is read whole before anything is written: saving to the same file
// updates it.
TEST (HostOutputNames, AStateLoadedAndSavedToOneFileIsUpdated)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto plugin = bundle.getFullPathName().toStdString();
    // The first run saves crush at 37 % to s.bin, which the next run both loads and overwrites.
    ASSERT_EQ (runTool ({ "--plugin", plugin, "--set", "crush=37", "--save-state", "s.bin" }, dir.get()).exitCode, 0);

    // Loads s.bin, changes drive and saves to the same s.bin; both settings must survive, so the
    // load must be complete before the save.
    const auto updated = runTool ({ "--plugin", plugin, "--load-state", "s.bin", "--set", "drive=70", "--save-state", "s.bin" }, dir.get());
    ASSERT_EQ (updated.exitCode, 0) << updated.out << updated.err;

    const auto listed = runTool ({ "--plugin", plugin, "--load-state", "s.bin", "--list" }, dir.get());
    ASSERT_EQ (listed.exitCode, 0) << listed.err;
    const auto rows = juce::StringArray::fromLines (juce::String (listed.out));
    // Finds the row whose first word is the identifier followed by a space, so "drive" cannot
    // match a longer identifier; if none is found, it returns an empty string and the check fails.
    const auto rowOf = [&rows] (const char* identifier)
    {
        for (const auto& row : rows)
            if (row.startsWith (juce::String (identifier) + " "))
                return row;
        return juce::String();
    };
    EXPECT_TRUE (rowOf ("crush").contains (" 37 % ")) << listed.out;
    EXPECT_TRUE (rowOf ("drive").contains (" 70 % ")) << listed.out;
}

/** A run of the tool whose stdout is a pipe this process reads to the end. */
zv::test::StreamedRun runToolIntoAPipe (const std::vector<std::string>& args, const juce::File& folder)
{
    // The tool's full path is put before the arguments; the tool runs in the given folder with its
    // stdout on a pipe.
    return zv::test::launchIntoStream (toolCommand (args), folder, zv::test::OutputStream::pipe);
}

// Audio written to stdout is all that goes there: read from the pipe, it is the very file the same
// render writes to disk, and the tool's messages are on stderr.
TEST (HostOutput, AudioOnStdoutIsAloneThere)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const std::vector<std::string> render { "--plugin", bundle.getFullPathName().toStdString(), "--demo", "0.5", "--set", "drive=70" };

    auto args = render;
    args.insert (args.end(), { "--output", "out.wav" });
    // The same render written to a file gives the reference bytes for the piped output.
    const auto toAFile = runTool (args, dir.get());
    ASSERT_EQ (toAFile.exitCode, 0) << toAFile.out << toAFile.err;

    juce::MemoryBlock file;
    ASSERT_TRUE ((dir / "out.wav").loadFileAsData (file));

    // "-" is stdout, as other audio tools take it.
    for (const auto* stdoutName : { "/dev/stdout", "-" })
    {
        SCOPED_TRACE (stdoutName);
        args = render;
        args.insert (args.end(), { "--output", stdoutName });
        const auto piped = runToolIntoAPipe (args, dir.get());
        EXPECT_EQ (piped.exitCode, 0) << piped.err;

        // The size is compared first, so a length mismatch is reported on its own before the byte
        // comparison.
        EXPECT_EQ (piped.out.getSize(), file.getSize());
        // On a mismatch, shows up to the first 200 bytes of what came through the pipe.
        EXPECT_TRUE (piped.out == file) << juce::String (static_cast<const char*> (piped.out.getData()), juce::jmin<size_t> (200, piped.out.getSize()));
        // All the messages, including the one naming /dev/stdout for "-", go to stderr and none to
        // the pipe.
        for (const auto* message : { "Grelm2 loaded, latency 2 samples", "set drive to 70 %", "rendered 24000 samples to /dev/stdout" })
            EXPECT_NE (piped.err.find (message), std::string::npos) << message << "\n" << piped.err;
        // "-" must not become a file of that name in the working folder.
        EXPECT_FALSE ((dir / "-").exists());
    }
}

// Splits a --list row into its columns (they are separated by two or more spaces).
std::vector<std::string> columnsOf (const std::string& row)
{
    // Two or more spaces separate columns, so texts with single spaces, such as "Filter On/Off" or
    // "-inf dB .. 18.0 dB", stay in one column. A row that starts with spaces yields an empty
    // first token, which is why wrapped rows are handled separately.
    static const std::regex separator ("  +");
    std::vector<std::string> columns;
    // With -1, the iterator yields the text between separators and not the separators themselves.
    for (std::sregex_token_iterator i (row.begin(), row.end(), separator, -1), end; i != end; ++i)
        columns.push_back (*i);
    return columns;
}

// Every row of --list names an identifier --set takes; the value it shows, both ends of its range
// and every choice it lists are texts --set reads, and --list shows them back.
TEST (HostList, EveryListedIdentifierAndTextIsOneSetReads)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto plugin = bundle.getFullPathName().toStdString();

    const auto listed = runTool ({ "--plugin", plugin, "--list" }, dir.get());
    ASSERT_EQ (listed.exitCode, 0) << listed.err;

    struct Row
    {
        std::string identifier, value;
        std::vector<std::string> texts; // range ends or choices
    };
    std::vector<Row> rows;
    bool header = true;
    for (const auto& line : juce::StringArray::fromLines (juce::String (listed.out)))
    {
        const auto row = line.toStdString();
        // Skips blank lines and the load line, which share stdout with the table.
        if (row.empty() || row.find ("loaded, latency") != std::string::npos)
            continue;
        if (header)
        {
            // The first remaining line must be the header, with exactly these five column titles.
            EXPECT_EQ (columnsOf (row), (std::vector<std::string> { "identifier", "name", "value", "range or choices", "VST3 id" }));
            header = false;
            continue;
        }
        // A line starting with a space continues the previous row's choices, so its items are
        // added to that row.
        if (row[0] == ' ')
        {
            // A wrapped list of choices goes on under its column.
            ASSERT_FALSE (rows.empty());
            for (const auto& item : juce::StringArray::fromTokens (juce::String (row), ",", ""))
                if (item.trim().isNotEmpty())
                    rows.back().texts.push_back (item.upToFirstOccurrenceOf (" (+", false, false).trim().toStdString());
            continue;
        }

        const auto columns = columnsOf (row);
        ASSERT_EQ (columns.size(), 5u) << row;
        // The last column, the VST3 number, must be digits only.
        EXPECT_TRUE (juce::String (columns[4]).containsOnly ("0123456789")) << row;

        // Keeps the identifier and the listed value; the name column is not used.
        Row parsed { columns[0], columns[2], {} };
        const juce::String range (columns[3]);
        // A range such as "-inf dB .. 18.0 dB" gives its two ends, "-inf dB" and "18.0 dB", as
        // texts to set.
        if (range.contains (" .. "))
        {
            parsed.texts = { range.upToFirstOccurrenceOf (" .. ", false, false).toStdString(),
                             range.fromFirstOccurrenceOf (" .. ", false, false).toStdString() };
        }
        else
        {
            for (const auto& item : juce::StringArray::fromTokens (range, ",", ""))
                if (item.trim().isNotEmpty())
                    parsed.texts.push_back (item.upToFirstOccurrenceOf (" (+", false, false).trim().toStdString());
        }
        rows.push_back (parsed);
    }

    // 44 of the plug-in's own and the bypass JUCE's wrapper adds (known by its number only).
    ASSERT_EQ (rows.size(), 45u);
    int named = 0;
    for (const auto& row : rows)
        named += juce::String (row.identifier).containsOnly ("0123456789") ? 0 : 1;
    EXPECT_EQ (named, 44);
    EXPECT_EQ (rows.front().identifier, "dry");
    // Index 43 is the last of the 44 named rows, so the unnamed bypass row comes after the
    // plug-in's own.
    EXPECT_EQ (rows[43].identifier, "oversampling");

    // Each value as listed, in one run.
    std::vector<std::string> asListed { "--plugin", plugin };
    // Sets every row back to the value it lists, all in one run, which must exit with 0.
    for (const auto& row : rows)
        asListed.insert (asListed.end(), { "--set", row.identifier + "=" + row.value });
    asListed.push_back ("--list");
    const auto same = runTool (asListed, dir.get());
    EXPECT_EQ (same.exitCode, 0) << same.err;

    // Every other text: the k-th text of every row in the k-th run, checked by what the run says it set.
    size_t runs = 0;
    // The number of runs is the longest list of texts; for example, a row with off, x2, x4, x8
    // takes part in runs 0 to 3, and a range row only in runs 0 and 1.
    for (const auto& row : rows)
        runs = std::max (runs, row.texts.size());
    for (size_t k = 0; k < runs; ++k)
    {
        std::vector<std::string> args { "--plugin", plugin };
        std::vector<std::string> expected;
        for (const auto& row : rows)
        {
            if (k < row.texts.size())
            {
                args.insert (args.end(), { "--set", row.identifier + "=" + row.texts[k] });
                // The echo must repeat the text exactly, and the trailing newline pins it to the
                // end of a line.
                expected.push_back ("set " + row.identifier + " to " + row.texts[k] + "\n");
            }
        }
        args.push_back ("--list");

        const auto set = runTool (args, dir.get());
        EXPECT_EQ (set.exitCode, 0) << set.err;
        for (const auto& line : expected)
            EXPECT_NE (set.out.find (line), std::string::npos) << line << set.out;
    }
}

// Progress goes to a terminal only, and only for a render of more than a few seconds.
// Without a display there is no window to show the editor in: a clear message, and no picture.
TEST (HostEditorPicture, WithoutADisplayFailsClearlyAndWritesNothing)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    // Keeps the current DISPLAY, which may be unset, so it can be put back after the run.
    const juce::String display (std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "");
    setenv ("DISPLAY", ":4093", 1); // names no server
    const auto run = runTool ({ "--plugin", bundle.getFullPathName().toStdString(), "--editor-picture", "e.png" }, dir.get());
    // DISPLAY is restored right after the run and before any check, so later tests see the
    // environment as it was.
    if (display.isEmpty())
        unsetenv ("DISPLAY");
    else
        setenv ("DISPLAY", display.toRawUTF8(), 1);

    // A missing display is a failure of the run (1), not a wrong command line (2).
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_NE (run.err.find ("cannot open the editor: no X display"), std::string::npos) << run.err;
    EXPECT_FALSE ((dir / "e.png").exists());
}

TEST (HostProgress, ShownOnATerminalForALongRenderOnly)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto plugin = bundle.getFullPathName().toStdString();

    // An 8-second render with stderr on a terminal must show progress.
    const auto longOnTerminal = runTool ({ "--plugin", plugin, "--demo", "8", "--output", "a.wav" }, dir.get(), true);
    EXPECT_EQ (longOnTerminal.exitCode, 0);
    // Each update starts with a carriage return and a percentage padded to three places, so the
    // updates overwrite one line.
    EXPECT_NE (longOnTerminal.err.find ("\rrendering   0 %"), std::string::npos) << longOnTerminal.err;
    EXPECT_NE (longOnTerminal.err.find ("\rrendering  50 %"), std::string::npos) << longOnTerminal.err;
    EXPECT_NE (longOnTerminal.err.find ("\rrendering 100 %"), std::string::npos) << longOnTerminal.err;

    // The same length with stderr in a file must print no progress in either stream.
    const auto longToAFile = runTool ({ "--plugin", plugin, "--demo", "8", "--output", "b.wav" }, dir.get());
    EXPECT_EQ (longToAFile.exitCode, 0);
    EXPECT_EQ ((longToAFile.out + longToAFile.err).find ("rendering"), std::string::npos);

    // A 2-second render on a terminal is short enough to print no progress.
    const auto shortOnTerminal = runTool ({ "--plugin", plugin, "--demo", "2", "--output", "c.wav" }, dir.get(), true);
    EXPECT_EQ (shortOnTerminal.exitCode, 0);
    EXPECT_EQ (shortOnTerminal.err.find ("rendering"), std::string::npos) << shortOnTerminal.err;
}

// Runs printed command lines in order in one folder (later ones use files earlier ones made).
void expectAllWork (const juce::StringArray& commands, const juce::String& printedTool)
{
    // One folder serves all commands, so a later command can read a file that an earlier one
    // wrote, such as a saved state.
    const zv::test::ScopedTempFolder dir;
    for (const auto& command : commands)
    {
        SCOPED_TRACE (command);
        // commandArguments turns the printed line into arguments and checks that it starts with
        // the printed tool name.
        const auto run = runTool (commandArguments (command, printedTool), dir.get());
        EXPECT_EQ (run.exitCode, 0) << run.out << run.err;
    }
}

// --help describes every option with one example each, and the examples work as printed.
TEST (HostHelp, EveryOptionHasOneExampleThatWorks)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    const auto help = runTool ({ "--help" }, dir.get());
    ASSERT_EQ (help.exitCode, 0);

    juce::StringArray options, examples;
    for (const auto& line : juce::StringArray::fromLines (juce::String (help.out)))
    {
        // Option lines start with two spaces and "--"; an option's first word is its name.
        if (line.startsWith ("  --"))
            options.add (line.trim().upToFirstOccurrenceOf (" ", false, false));
        else if (line.trim().startsWith ("e.g. "))
            examples.add (line.trim().fromFirstOccurrenceOf ("e.g. ", false, false));
    }

    // The options must appear exactly in this order, so a new or renamed option changes this list.
    EXPECT_EQ (options.joinIntoString (" "),
               "--plugin --list --demo --input --output --output-24bit --rate --block --set --save-state --load-state --editor-picture "
               "--editor-size --editor-wait --help");
    ASSERT_EQ (examples.size(), options.size());
    for (int i = 0; i < options.size(); ++i)
        EXPECT_TRUE (examples[i].contains (options[i] + " ") || examples[i].endsWith (options[i])) << examples[i];

    // The examples must work in the order printed, in one folder.
    expectAllWork (examples, "grelm2_host");
}

// The README's offline-host examples work as printed.
TEST (HostReadme, ExamplesWork)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const auto text = readme.loadFileAsString();
    // Takes the text from the "## The offline host" heading up to the next "## " heading.
    const auto section = text.fromFirstOccurrenceOf ("## The offline host", false, false).upToFirstOccurrenceOf ("\n## ", false, false);
    ASSERT_TRUE (section.isNotEmpty());

    juce::StringArray commands;
    juce::String pending;
    for (const auto& line : juce::StringArray::fromLines (section))
    {
        // Only lines indented by four spaces count as code.
        if (! line.startsWith ("    "))
            continue;
        const auto code = line.trim();
        // A command starts only at a code line beginning with build/tools/grelm2_host; other code
        // lines are skipped unless a command is in progress.
        if (pending.isEmpty() && ! code.startsWith ("build/tools/grelm2_host "))
            continue;
        // Continuation lines are joined with one space after their trailing backslash is removed,
        // e.g. two lines ending in "\" and one without become one command.
        pending << (pending.isEmpty() ? "" : " ") << code.trimCharactersAtEnd ("\\").trim();
        // The backslash is checked on the trimmed code line, before it was cut, so a line without
        // one ends the command.
        if (! code.endsWithChar ('\\'))
        {
            commands.add (pending);
            pending.clear();
        }
    }

    // At least four commands, so a change that stopped the section from being found would fail
    // here.
    EXPECT_GE (commands.size(), 4) << section;
    expectAllWork (commands, "build/tools/grelm2_host");
}
} // namespace
