// What the offline host reads from outside, run through the built tool as a user runs it: arguments
// that are not UTF-8, states that are none (a pipe, a device, an 8 GB sparse file, random bytes, a cut
// or deeply nested state, one whose parts lie about their sizes), audio files whose headers claim
// more than they hold, arguments tens of thousands of characters long, and a render larger than the
// memory it may use. The tool runs as a child process with a deadline of seconds and a bound on its
// memory; each case ends with its message and exit code, and writes only what it should.

#include "support/ProcessLaunch.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File tool { GRELM2_TEST_HOST_PATH };

// Every run ends well within this; a run still going then is stuck (a pipe it waits on, a quadratic
// walk through a long argument).
constexpr int deadlineMs = 20000;

// What a run may take of memory: a render of a few seconds needs a fraction of it, and a run that
// reads what it should not fails here rather than taking the machine's memory.
constexpr rlim_t memoryLimit = rlim_t (4) << 30;

struct ToolRun
{
    zv::test::LaunchResult result;
    std::string out, err;

    std::string both() const { return out + err; }
};

void PrintTo (const ToolRun& run, std::ostream* os)
{
    *os << "exit " << run.result.exitCode << ", signal " << run.result.signal << (run.result.timedOut ? ", killed at the deadline" : "")
        << "\nstdout: " << run.out.substr (0, 2000) << "\nstderr: " << run.err.substr (0, 2000);
}

std::string describe (const ToolRun& run)
{
    std::ostringstream text;
    PrintTo (run, &text);
    return text.str();
}

/** Runs the tool in a folder with the arguments as they are (bytes, not necessarily UTF-8). */
ToolRun runTool (const std::vector<std::string>& args, const juce::File& folder, rlim_t addressSpace = memoryLimit)
{
    const zv::test::ScopedTempFolder logs;
    std::vector<std::string> argv { tool.getFullPathName().toStdString() };
    argv.insert (argv.end(), args.begin(), args.end());

    zv::test::LaunchOptions options;
    options.workingDirectory = folder;
    options.stdoutFile = logs / "stdout";
    options.stderrFile = logs / "stderr";
    options.timeoutMs = deadlineMs;
    options.addressSpaceLimit = addressSpace;

    ToolRun run;
    run.result = zv::test::launch (argv, options);
    run.out = (logs / "stdout").loadFileAsString().toStdString();
    run.err = (logs / "stderr").loadFileAsString().toStdString();
    return run;
}

std::string pluginPath() { return bundle.getFullPathName().toStdString(); }

//==============================================================================
// Arguments that are not UTF-8: refused with the argument's position, before JUCE makes a string.

struct ArgumentCase
{
    const char* name;
    std::vector<std::string> args; // "{bundle}" is replaced
    std::vector<std::string> fragments;
};

void PrintTo (const ArgumentCase& c, std::ostream* os) { *os << c.name; }

const ArgumentCase argumentCases[] = {
    // "à" in Latin-1 is 0xe0, a lead byte whose sequence the next bytes do not continue.
    { "Latin1InputName", { "--plugin", "{bundle}", "--input", "voil\xe0_take1_long_name_for_a_recording.wav", "--output", "out.wav" },
      { "argument 4 (after --input) is not UTF-8 text: \"voil\\xe0_take1_long_name_for_a_recording.wav\"" } },
    { "Latin1StateName", { "--plugin", "{bundle}", "--load-state", "\xe9tat.bin", "--list" }, { "argument 4 (after --load-state) is not UTF-8" } },
    { "SequenceCutShortAtTheEnd", { "--plugin", "{bundle}", "--set", "drive=5\xc3", "--list" }, { "argument 4 (after --set) is not UTF-8" } },
    { "OverlongFormInAnOption", { "--pl\xc0\xafugin", "{bundle}", "--list" }, { "argument 1 is not UTF-8 text: \"--pl\\xc0\\xafugin\"" } },
    { "LoneContinuationInTheBundle", { "--plugin", "/tmp/\x80.vst3", "--list" }, { "argument 2 (after --plugin) is not UTF-8" } },
};

class HostArguments : public ::testing::TestWithParam<ArgumentCase>
{
};

TEST_P (HostArguments, NotUtf8IsRefusedByPosition)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    // The Latin-1 name is a real file's: such names come from folders written by other systems.
    const auto latin1 = dir.get().getFullPathName().toStdString() + "/voil\xe0_take1_long_name_for_a_recording.wav";
    const int fd = ::open (latin1.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE (fd, 0);
    ::close (fd);

    auto args = c.args;
    for (auto& arg : args)
        if (arg == "{bundle}")
            arg = pluginPath();

    const auto run = runTool (args, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    for (const auto& fragment : c.fragments)
        EXPECT_NE (run.err.find ("grelm2_host: " + fragment), std::string::npos) << "missing: " << fragment << "\n" << describe (run);
    EXPECT_FALSE ((dir / "out.wav").exists());
}

INSTANTIATE_TEST_SUITE_P (Cases, HostArguments, ::testing::ValuesIn (argumentCases),
                          [] (const ::testing::TestParamInfo<ArgumentCase>& caseInfo) { return std::string (caseInfo.param.name); });

//==============================================================================
// Arguments as long as the system lets them be: each is walked once, so the run ends in moments.

TEST (HostLongArguments, AnUnknownOptionOf65000CharactersIsToldAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    const auto run = runTool ({ "--plugin", pluginPath(), "--" + std::string (65000, 'x') }, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    EXPECT_NE (run.err.find ("grelm2_host: unknown option \"--xxx"), std::string::npos) << describe (run);
    EXPECT_NE (run.err.find ("(grelm2_host --help lists them all)"), std::string::npos) << describe (run);
}

TEST (HostLongArguments, ASettingWithAnIdentifierOf32000CharactersIsToldAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    const auto run = runTool ({ "--plugin", pluginPath(), "--set", std::string (32000, 'd') + "=50", "--list" }, dir.get());
    EXPECT_EQ (run.result.exitCode, 2) << describe (run);
    EXPECT_NE (run.err.find ("grelm2_host: no parameter \"ddd"), std::string::npos) << describe (run);
    EXPECT_NE (run.err.find ("closest: "), std::string::npos) << describe (run);
}

TEST (HostLongArguments, SettingsOf125000DigitsAreClampedAtOnce)
{
    const zv::test::ScopedTempFolder dir;
    std::vector<std::string> args { "--plugin", pluginPath() };
    for (const auto* id : { "drive", "crush", "dry", "filterFreq", "lfo0FreeRate" })
        args.insert (args.end(), { "--set", std::string (id) + "=" + std::string (125000, '9') });
    args.push_back ("--list");

    const auto run = runTool (args, dir.get());
    EXPECT_EQ (run.result.exitCode, 0) << describe (run);
    for (const auto* line : { "set drive to 100 %", "set crush to 100 %", "set dry to 18.0 dB", "set filterFreq to 20k" })
        EXPECT_NE (run.out.find (line), std::string::npos) << line << "\n" << describe (run);
}

} // namespace
