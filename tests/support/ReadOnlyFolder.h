#pragma once

#include "support/ChildProcessMode.h"

#include <juce_core/juce_core.h>

namespace zv::test
{
/** The exit code of a read-only run that could not be set up (the machine lets no one make a mount
    namespace): the test is skipped, not failed. */
constexpr int readOnlyRunUnavailable = 77;

/** Runs a command (its program and arguments) inside a private mount namespace where the folder is
    mounted read-only. Unlike a folder without write permission, a read-only mount stops root too, and
    it is what a read-only disk or network share gives a user. Returns the command's exit code,
    readOnlyRunUnavailable when the namespace could not be made, or -1 when it did not end in time. */
inline int runWithReadOnlyFolder (const juce::File& folder, const juce::StringArray& command, juce::String* output = nullptr,
                                  int timeoutMs = 60000)
{
    // The mount is made before the program starts: a process with threads may not leave its
    // namespace.
    juce::StringArray commandLine { "unshare", "--mount", "--propagation", "private", "sh", "-c",
                                    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit "
                                        + juce::String (readOnlyRunUnavailable) + "; shift; exec \"$@\"",
                                    "sh", folder.getFullPathName() };
    commandLine.addArray (command);

    juce::ChildProcess child;
    if (! child.start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return readOnlyRunUnavailable;

    // Read while it runs: a chatty child would otherwise fill the pipe and wait for ever.
    juce::MemoryOutputStream text;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    char buffer[4096];
    while (child.isRunning() && juce::Time::getMillisecondCounter() < deadline)
    {
        if (const auto n = child.readProcessOutput (buffer, sizeof (buffer)); n > 0)
            text.write (buffer, static_cast<size_t> (n));
    }

    if (child.isRunning())
    {
        child.kill();
        return -1;
    }

    for (int n; (n = child.readProcessOutput (buffer, sizeof (buffer))) > 0;)
        text.write (buffer, static_cast<size_t> (n));

    const auto printed = text.toString();
    if (output != nullptr)
        *output = printed;

    if (printed.contains ("unshare failed"))
        return readOnlyRunUnavailable;

    return static_cast<int> (child.getExitCode());
}

/** This test program started again in a child mode (see ChildProcessMode.h) with the folder read-only. */
inline int runChildWithReadOnlyFolder (const juce::File& folder, const juce::String& mode, const juce::StringArray& arguments,
                                       juce::String* output = nullptr, int timeoutMs = 60000)
{
    juce::StringArray command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--child", mode };
    command.addArray (arguments);
    return runWithReadOnlyFolder (folder, command, output, timeoutMs);
}
} // namespace zv::test
