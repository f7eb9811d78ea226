#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <iostream>
#include <map>
#include <string>

namespace zv::test
{
/** What a test needs from a second process (a lock between processes, a file two processes race
    for) is shown with a real one: the test program started again as "<program> --child <mode> args...",
    which runs the registered mode's function instead of the tests and exits with its result. */
using ChildMain = std::function<int (const juce::StringArray& arguments)>;

inline std::map<std::string, ChildMain>& childModes()
{
    static std::map<std::string, ChildMain> modes;
    return modes;
}

/** Registers a mode; a namespace-scope object of this type in a test file does it before main. */
struct ChildMode
{
    ChildMode (const char* name, ChildMain main) { childModes()[name] = std::move (main); }
};

/** Called by main: runs the mode when the command line asks for one. */
inline bool runChildModeIfAsked (int argc, char** argv, int& exitCode)
{
    if (argc < 3 || std::string (argv[1]) != "--child")
        return false;

    const auto mode = childModes().find (argv[2]);
    if (mode == childModes().end())
    {
        exitCode = 64;
        return true;
    }

    juce::StringArray arguments;
    for (int i = 3; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    exitCode = mode->second (arguments);
    return true;
}

/** This program started again in a mode; not waited for. */
inline std::unique_ptr<juce::ChildProcess> startChild (const juce::String& mode, const juce::StringArray& arguments)
{
    juce::StringArray commandLine { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                    "--child", mode };
    commandLine.addArray (arguments);

    auto child = std::make_unique<juce::ChildProcess>();
    if (! child->start (commandLine, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return nullptr;
    return child;
}

/** What a child tells its test on stdout, marked: the child's output also holds what JUCE itself
    prints (its version in a Debug build, assertions). */
inline void tellParent (const juce::String& result)
{
    std::cout << "[[result:" << result << "]]" << std::flush;
}

/** The text a child passed to tellParent, from its whole output; empty when there was none. */
inline juce::String resultFromChild (const juce::String& output)
{
    return output.fromFirstOccurrenceOf ("[[result:", false, false).upToFirstOccurrenceOf ("]]", false, false);
}

/** The child's exit code once it ended, or -1 when it did not start or end in time (it is killed). */
inline int waitForChild (juce::ChildProcess* child, int timeoutMs = 20000)
{
    if (child == nullptr)
        return -1;

    if (! child->waitForProcessToFinish (timeoutMs))
    {
        child->kill();
        return -1;
    }

    return static_cast<int> (child->getExitCode());
}
} // namespace zv::test
