#include "update/UpdateChecker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zv::pluginCore
{
namespace
{
    // Background work still running. Editors never wait for it; only unloading the library does (its
    // code must not vanish under a running thread), and only for a bounded time.
    class RunningWork
    {
    public:
        static RunningWork& get()
        {
            static RunningWork instance;
            return instance;
        }

        ~RunningWork()
        {
            std::unique_lock<std::mutex> lock (mutex);
            finished.wait_for (lock, std::chrono::seconds (15), [this] { return count == 0; });
        }

        void started()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++count;
        }

        void ended()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (--count == 0)
                finished.notify_all();
        }

    private:
        RunningWork() = default;

        std::mutex mutex;
        std::condition_variable finished;
        int count = 0;
    };
} // namespace

UpdateChecker::UpdateChecker (PluginProcessor& processorToUse) : processor (processorToUse)
{
    RunningWork::get(); // built before any work starts, so it is destroyed after all of it
}

UpdateChecker::~UpdateChecker()
{
    cancelled->store (true);
    masterReference.clear();
}

void UpdateChecker::addListener (Listener* listener)
{
    listeners.add (listener);
}

void UpdateChecker::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

bool UpdateChecker::startThread()
{
    return false;
}

void UpdateChecker::startChangeLogDownload()
{
}

bool UpdateChecker::launchInBackground (std::function<Delivery (const std::atomic<bool>&)> work)
{
    auto& running = RunningWork::get();
    running.started();

    const auto launched = juce::Thread::launch ([work = std::move (work),
                                                 stop = cancelled,
                                                 owner = juce::WeakReference<UpdateChecker> (this),
                                                 &running]() mutable
    {
        Delivery delivery;

        try
        {
            delivery = work (*stop);
        }
        catch (...)
        {
            delivery = nullptr; // a failed request reports nothing
        }

        if (delivery != nullptr && ! stop->load())
        {
            juce::MessageManager::callAsync ([owner, delivery = std::move (delivery)]
            {
                if (auto* checker = owner.get())
                    delivery (*checker);
            });
        }

        // Nothing of ours may run after the count drops: let go of every capture first.
        work = nullptr;
        stop.reset();
        owner = nullptr;
        running.ended();
    });

    if (! launched)
        running.ended();

    return launched;
}

void UpdateChecker::sendUpdateCheckFinished (bool updateAvailable, juce::int64 latestReleaseTime)
{
    listeners.call ([&] (Listener& l) { l.updateCheckFinished (this, updateAvailable, latestReleaseTime); });
}

void UpdateChecker::sendChangeLogReceived (const juce::String& changeLog)
{
    listeners.call ([&] (Listener& l) { l.changeLogReceived (this, changeLog); });
}
} // namespace zv::pluginCore
