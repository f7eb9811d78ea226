/*
 * Checks the launcher with a script that writes each argument it gets on a line of its own. The
 * target must arrive as one argument with no shell acting on its metacharacters, and option-like
 * or empty targets and a missing program are refused. openURL and revealInFileManager must hand
 * only web addresses and folder paths to the installed launcher.
 */
#include "platform/Launcher.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace zv::platform;

/** A stand-in for the desktop's opener: a script that writes its arguments, one per line, to a file. */
struct FakeOpener
{
    FakeOpener()
    {
        // One line per argument, so a target split into several arguments shows up as several
        // lines; mode 0700 makes the script executable for its owner.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + output.getFullPathName() + "'\n", false, false, "\n");
        ::chmod (script.getFullPathName().toRawUTF8(), 0700);
    }

    juce::StringArray receivedArguments() const
    {
        // The opener runs on its own; wait for what it wrote.
        for (int i = 0; i < 300 && ! output.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        // The file can exist before the script has finished writing it, hence the extra 20 ms;
        // empty lines are dropped so the trailing newline adds no entry.
        juce::Thread::sleep (20);
        juce::StringArray lines;
        output.readLines (lines);
        lines.removeEmptyStrings (false);
        return lines;
    }

    zv::test::ScopedTempFolder folder;
    juce::File script = folder / "opener";
    juce::File output = folder / "arguments.txt";
};

TEST (ProgramLauncher, HandsTheTargetOverAsOneArgumentWithoutAShell)
{
    FakeOpener opener;
    ProgramLauncher launcher (opener.script.getFullPathName());

    // A space, quotes, $(...), backticks and a pipe: the opener must receive exactly this one
    // string.
    const juce::String target = "https://zelvar.example/a b?x=\"1\"&y=$(touch pwned);`id`|tee";
    ASSERT_TRUE (launcher.open (target));
    EXPECT_EQ (opener.receivedArguments(), juce::StringArray { target });
    EXPECT_FALSE ((opener.folder / "pwned").exists());
}

TEST (ProgramLauncher, RefusesWhatTheOpenerWouldReadAsAnOption)
{
    FakeOpener opener;
    ProgramLauncher launcher (opener.script.getFullPathName());
    EXPECT_FALSE (launcher.open ("--help"));
    EXPECT_FALSE (launcher.open ({}));
    EXPECT_FALSE (ProgramLauncher ((opener.folder / "missing").getFullPathName()).open ("https://zelvar.example"));
}

TEST (OpenURL, OnlyWebAndFileAddressesReachTheLauncher)
{
    struct Recorder : Launcher
    {
        // Accepts every target and keeps them in order, so the array compared below shows which
        // calls got through and in what sequence.
        bool open (const juce::String& target) override { opened.add (target); return true; }
        juce::StringArray opened;
    } recorder;
    const ScopedLauncherOverride useIt (recorder);

    EXPECT_TRUE (openURL (juce::URL ("https://zelvar.example/product/grelm")));
    EXPECT_TRUE (openURL (juce::URL ("http://zelvar.example/")));
    EXPECT_FALSE (openURL (juce::URL ("javascript:alert(1)")));
    EXPECT_FALSE (openURL (juce::URL ("smb://server/share")));
    // An empty URL is refused like the unsupported schemes.
    EXPECT_FALSE (openURL (juce::URL()));
    EXPECT_EQ (recorder.opened, (juce::StringArray { "https://zelvar.example/product/grelm", "http://zelvar.example/" }));

    zv::test::ScopedTempFolder folder;
    const auto file = folder / "preset.zvpreset";
    file.create();
    EXPECT_TRUE (revealInFileManager (file));
    // The third entry comes from revealing a file and is the file's folder.
    EXPECT_EQ (recorder.opened[2], folder.get().getFullPathName());
}
} // namespace
