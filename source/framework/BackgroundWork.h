#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zv::pluginCore
{
/** Work that may outlive what started it (an editor that closed meanwhile), but not the last plug-in
    instance: JUCE's shutdown, when the library's last user goes, asks every job still running here to
    stop and waits for each as long as the job allows, so that no thread runs our code after it (a host
    may unload the library next). Jobs that end before are destroyed when they end or when the next
    one comes. A job still running when its wait is over is left to end on its own, never destroyed
    under its thread, with the library kept loaded under it (where that cannot be made sure, it is
    waited for). Message thread. */
class BackgroundWork
{
public:
    /** Something with a thread of its own that this may hold. It is destroyed only once it has ended:
        by the call that finds it so (launch, keep or release, or JUCE's shutdown), on the thread making
        that call, which is the message thread for every call here; so a job may own components. Never
        on the job's own thread: destroying a job may wait for that thread. */
    class Job
    {
    public:
        virtual ~Job() = default;

        /** Asks the thread to end soon. */
        virtual void stop() = 0;

        /** The thread has run to its end. Any thread. */
        virtual bool hasEnded() const = 0;
    };

    /** Runs `run` on a thread of its own, held here; `stop` is the flag it polls, set at shutdown.
        False when no thread could be started (then nothing runs). */
    static bool launch (std::function<void()> run, std::shared_ptr<std::atomic<bool>> stop, int shutdownWaitMs);

    /** Takes a job whose owner goes while its thread still runs. */
    static void keep (std::unique_ptr<Job> job, int shutdownWaitMs);

    /** The job has ended: when it is held here, it is destroyed now, on this thread; otherwise nothing
        happens. A job's owner may call it from the job's last callback on the message thread (the
        import's worker does, once its window has closed), never from the job's own thread. */
    static void release (Job& job);
};
} // namespace zv::pluginCore
