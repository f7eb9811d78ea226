#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zv::test
{
/** A program run to its end, with the time each line of its output (stdout and stderr) arrived. */
struct TimedRun
{
    using Clock = std::chrono::steady_clock;

    bool started = false;
    bool killed = false;
    int exitCode = -1;
    juce::String output;
    std::vector<std::pair<juce::String, Clock::time_point>> lines;
    Clock::time_point startedAt, endedAt; // endedAt: the end of its output, that is of the process

    std::optional<Clock::time_point> lineStartingWith (const juce::String& prefix) const
    {
        for (const auto& [text, at] : lines)
            if (text.startsWith (prefix))
                return at;
        return std::nullopt;
    }

    /** Milliseconds from the first line that starts with `prefix` to the process's end; -1 without one. */
    double millisecondsFromLineToEnd (const juce::String& prefix) const
    {
        const auto at = lineStartingWith (prefix);
        return at.has_value() ? std::chrono::duration<double, std::milli> (endedAt - *at).count() : -1.0;
    }

    double totalMilliseconds() const { return std::chrono::duration<double, std::milli> (endedAt - startedAt).count(); }
};

/** Runs `command` (argv[0] a path), reading its output as it comes; it is killed after `killAfterMs`. */
inline TimedRun runTimed (const juce::StringArray& command, int killAfterMs)
{
    TimedRun run;
    juce::ChildProcess child;
    run.startedAt = TimedRun::Clock::now();
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.started = true;

    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread guard ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (! ended.wait_for (lock, std::chrono::milliseconds (killAfterMs), [&] { return finished; }))
        {
            run.killed = true;
            child.kill();
        }
    });

    std::string text, line;
    char c = 0;

    // One byte at a time: JUCE's read waits until it has as many bytes as asked for, or the end.
    while (child.readProcessOutput (&c, 1) == 1)
    {
        text.push_back (c);
        if (c != '\n')
        {
            line.push_back (c);
            continue;
        }
        run.lines.emplace_back (juce::String::fromUTF8 (line.data(), static_cast<int> (line.size())), TimedRun::Clock::now());
        line.clear();
    }

    run.endedAt = TimedRun::Clock::now();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
    }
    ended.notify_all();
    guard.join();

    child.waitForProcessToFinish (10000);
    run.exitCode = static_cast<int> (child.getExitCode());
    run.output = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    return run;
}
} // namespace zv::test
