// Opening folders and web addresses: what reaches the opener, and that the real launcher starts a
// program with the target as one argument, no shell in between.

#include "platform/Launcher.h"
#include "support/RecordingLauncher.h"
#include "support/TableRows.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using zv::platform::ProgramLauncher;

namespace
{
/** Waits (up to ten seconds) for a file that another process writes. */
bool waitForFile (const juce::File& file)
{
    // 1000 tries of 10 ms give the ten seconds; the result is read again after the loop, so a file
    // that appears during the last sleep still counts.
    for (int i = 0; i < 1000 && ! file.existsAsFile(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    return file.existsAsFile();
}

/** A program of our own in place of xdg-open: it writes how many arguments it got and the first one,
    byte for byte, into the folder, then waits until the test lets it finish. */
class ArgumentRecorder
{
public:
    ArgumentRecorder()
    {
        // The count is written first and the argument goes to a .tmp name that is then renamed, so
        // started(), which waits for "argument", never reads a half-written file. The script then
        // polls for "release" every 0.05 s, at most 400 times (about 20 s), before writing
        // "finished". The folder path sits in single quotes, so it must not contain one.
        script.replaceWithText ("#!/bin/sh\n"
                                "out='" + temp.get().getFullPathName() + "'\n"
                                "printf '%s' \"$#\" > \"$out/count\"\n"
                                "printf '%s' \"$1\" > \"$out/argument.tmp\"\n"
                                "mv \"$out/argument.tmp\" \"$out/argument\"\n"
                                "i=0\n"
                                "while [ ! -e \"$out/release\" ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n"
                                "printf done > \"$out/finished\"\n",
                                false, false, "\n");
        // Without execute permission the launcher cannot start the script, as
        // ReportsAProgramThatCannotStart shows.
        script.setExecutePermission (true);
    }

    ~ArgumentRecorder()
    {
        // Let a started recorder finish before its folder goes.
        release();
        // Waits only when the script got as far as writing "argument"; a recorder that never ran
        // would otherwise cost the full ten-second wait.
        if ((temp / "argument").existsAsFile())
            waitForFile (temp / "finished");
    }

    juce::String program() const { return script.getFullPathName(); }

    /** The argument as the program received it (raw bytes, read as UTF-8). */
    juce::String argument() const
    {
        // Read as raw bytes and decoded as UTF-8, so newlines, tabs and quotes compare exactly,
        // with no line-ending handling in between.
        juce::MemoryBlock bytes;
        (temp / "argument").loadFileAsData (bytes);
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getSize()));
    }

    // Blocks for up to ten seconds, because the launcher returns before the program has run.
    bool started() const { return waitForFile (temp / "argument"); }
    bool finished() const { return (temp / "finished").existsAsFile(); }
    juce::String count() const { return (temp / "count").loadFileAsString(); }
    // Creating this file ends the script's polling loop.
    void release() { (temp / "release").create(); }
    const juce::File& folder() const { return temp.get(); }

private:
    zv::test::ScopedTempFolder temp;
    // Declared after temp, so it is built from a folder that already exists.
    juce::File script = temp / "recorder";
};
} // namespace

TEST (ProgramLauncherTest, ShellMetacharactersArriveAsOneArgumentAndNothingElseRuns)
{
    ArgumentRecorder recorder;
    // Files that the target's touch commands name; any of them existing afterwards means a shell
    // interpreted the target.
    const auto canary = [&recorder] (int n) { return recorder.folder().getChildFile ("injected" + juce::String (n)); };

    // Command substitution, backticks, ;, |, &&, &, a newline, a tab, a variable, globs, a tilde
    // and redirections: each would create a canary or the "out" file if a shell saw the string.
    const juce::String target = "/tmp/it's \"quoted\" $(touch " + canary (1).getFullPathName() + ")"
                              + " `touch " + canary (2).getFullPathName() + "`"
                              + "; touch " + canary (3).getFullPathName()
                              + " | touch " + canary (4).getFullPathName()
                              + " && touch " + canary (5).getFullPathName() + " &"
                              + "\nsecond line\ttab ${HOME} * ? ~ <in >out \\ end";

    ProgramLauncher launcher (recorder.program());
    ASSERT_TRUE (launcher.open (target));
    ASSERT_TRUE (recorder.started());

    // "1" shows that the whole string, spaces and newline included, arrived as a single argument.
    EXPECT_EQ (recorder.count(), "1");
    EXPECT_EQ (recorder.argument(), target);

    // The test releases the script and waits for it, so the canaries are checked only after it has
    // finished.
    recorder.release();
    waitForFile (recorder.folder().getChildFile ("finished"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE (canary (n).exists()) << n;
    // "out" is what the >out redirection would create.
    EXPECT_FALSE (recorder.folder().getChildFile ("out").exists());
}

TEST (ProgramLauncherTest, AFolderNamedWithShellMetacharactersIsRevealedIntact)
{
    ArgumentRecorder recorder;
    zv::test::ScopedTempFolder temp;
    const auto folder = temp / "it's \"my\" $(echo presets); ls | cat `id` &\nnext";
    ASSERT_TRUE (folder.createDirectory());

    ProgramLauncher launcher (recorder.program());
    // For this scope revealInFileManager goes through the recorder's launcher.
    zv::platform::ScopedLauncherOverride useIt (launcher);
    // The preset file is never created; the reveal still succeeds because its folder exists, and
    // the opener receives that folder's path.
    ASSERT_TRUE (zv::platform::revealInFileManager (folder.getChildFile ("Preset.zvpreset")));
    ASSERT_TRUE (recorder.started());

    EXPECT_EQ (recorder.count(), "1");
    EXPECT_EQ (recorder.argument(), folder.getFullPathName());
}

TEST (ProgramLauncherTest, ReturnsWithoutWaitingForTheProgram)
{
    ArgumentRecorder recorder;
    ProgramLauncher launcher (recorder.program());

    // The recorder waits for its release, which comes only after open() has returned.
    ASSERT_TRUE (launcher.open ("/tmp"));
    ASSERT_TRUE (recorder.started());
    // Still false, since the script is waiting for its release, so open() must have returned
    // without waiting for the program to exit.
    EXPECT_FALSE (recorder.finished());

    recorder.release();
    EXPECT_TRUE (waitForFile (recorder.folder().getChildFile ("finished")));
}

TEST (ProgramLauncherTest, ReportsAProgramThatCannotStart)
{
    zv::test::ScopedTempFolder temp;

    const auto notExecutable = temp / "plain";
    notExecutable.replaceWithText ("#!/bin/sh\n", false, false, "\n");

    const auto badInterpreter = temp / "broken";
    badInterpreter.replaceWithText ("#!/nonexistent/interpreter\n", false, false, "\n");
    badInterpreter.setExecutePermission (true);

    // Four ways the start can fail: no execute permission, a missing interpreter, a missing path
    // and a name not found on the search path. Each must give false rather than success for a
    // child that never ran.
    EXPECT_FALSE (ProgramLauncher (notExecutable.getFullPathName()).open ("/tmp"));
    EXPECT_FALSE (ProgramLauncher (badInterpreter.getFullPathName()).open ("/tmp")); // exec itself fails
    EXPECT_FALSE (ProgramLauncher ((temp / "missing").getFullPathName()).open ("/tmp"));
    EXPECT_FALSE (ProgramLauncher ("no-such-program-of-grelm2").open ("/tmp"));
}

TEST (ProgramLauncherTest, RefusesTargetsTheOpenerWouldReadAsOptions)
{
    ArgumentRecorder recorder;
    ProgramLauncher launcher (recorder.program());

    // Targets with a leading dash and empty ones are refused before anything starts; the absent
    // argument file shows the recorder never ran.
    EXPECT_FALSE (launcher.open ("--help"));
    EXPECT_FALSE (launcher.open ("-x"));
    EXPECT_FALSE (launcher.open (""));
    EXPECT_FALSE (recorder.folder().getChildFile ("argument").exists());
}

//==============================================================================
namespace
{
struct UrlCase
{
    const char* name;
    const char* url;
    bool opened;
};

// Only http and https (in any letter case) and file addresses count as openable. Other schemes, an
// address without a scheme, an option-like string and an empty one must be refused.
const UrlCase urlCases[] = {
    { "Https", "https://zelvar.example/manual.html?s=grelm2&v=1.0.1", true },
    { "Http", "http://zelvar.example/", true },
    { "UpperCaseScheme", "HTTPS://zelvar.example/", true },
    { "FileAddress", "file:///tmp/manual.html", true },
    { "Javascript", "javascript:alert(1)", false },
    { "Ftp", "ftp://zelvar.example/file", false },
    { "WindowsShare", "smb://server/share", false },
    { "Mail", "mailto:someone@zelvar.example", false },
    { "NoScheme", "zelvar.example/manual.html", false },
    { "OptionLike", "--help", false },
    { "Empty", "", false },
};

class OpenUrl : public ::testing::TestWithParam<UrlCase>
{
};
} // namespace

TEST_P (OpenUrl, OnlyWebAndFileAddressesReachTheOpener)
{
    const auto& c = GetParam();
    zv::test::RecordingLauncher launcher;

    const juce::URL url (juce::String::fromUTF8 (c.url));
    EXPECT_EQ (zv::platform::openURL (url), c.opened);

    // When opened, exactly one call reaches the launcher, carrying url.toString (true), which
    // keeps the query, e.g. "?s=grelm2&v=1.0.1".
    if (c.opened)
    {
        ASSERT_EQ (launcher.opened.size(), 1);
        EXPECT_EQ (launcher.opened[0], url.toString (true));
    }
    else
    {
        EXPECT_TRUE (launcher.opened.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, OpenUrl, ::testing::ValuesIn (urlCases), zv::test::rowName<UrlCase>);

TEST (RevealInFileManager, OpensAFolderItselfAndAFilesFolder)
{
    zv::test::ScopedTempFolder temp;
    const auto folder = temp / "presets";
    const auto file = folder.getChildFile ("Bass.zvpreset");
    file.create();
    zv::test::RecordingLauncher launcher;

    EXPECT_TRUE (zv::platform::revealInFileManager (folder));
    EXPECT_TRUE (zv::platform::revealInFileManager (file));
    EXPECT_FALSE (zv::platform::revealInFileManager (temp / "gone/Lost.zvpreset"));
    EXPECT_FALSE (zv::platform::revealInFileManager (juce::File()));

    // The folder itself and a file inside it both open the folder; a path whose folder is missing
    // and an empty File are refused, so only two calls arrive.
    ASSERT_EQ (launcher.opened.size(), 2);
    EXPECT_EQ (launcher.opened[0], folder.getFullPathName());
    EXPECT_EQ (launcher.opened[1], folder.getFullPathName());
}

TEST (LauncherOverride, NestsAndRestoresTheSystemLauncher)
{
    auto& system = zv::platform::getLauncher();
    {
        zv::test::RecordingLauncher outer;
        {
            zv::test::RecordingLauncher inner;
            // While a RecordingLauncher lives it is the current launcher; the launchers nest like
            // a stack, each end restoring the one before, and the last to return is the system
            // ProgramLauncher.
            EXPECT_EQ (&zv::platform::getLauncher(), &inner);
        }
        EXPECT_EQ (&zv::platform::getLauncher(), &outer);
    }
    EXPECT_EQ (&zv::platform::getLauncher(), &system);
    EXPECT_NE (dynamic_cast<ProgramLauncher*> (&system), nullptr);
}
