#include "framework/BackgroundWork.h"

#include "framework/KeepLoaded.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::pluginCore
{
namespace
{
    using Clock = std::chrono::steady_clock;

    /** A thread started by launch: joined once its work is done and everything it held has gone. */
    class ThreadJob final : public BackgroundWork::Job
    {
    public:
        ThreadJob (std::function<void()> run, std::shared_ptr<std::atomic<bool>> stopFlag)
            : stopRequested (std::move (stopFlag))
        {
            thread = std::thread ([run = std::move (run), done = finished]() mutable
            {
                run();
                run = nullptr; // everything the work holds goes before the thread counts as ended
                done->store (true);
            });
        }

        ~ThreadJob() override { thread.join(); }

        void stop() override { stopRequested->store (true); }
        bool hasEnded() const override { return finished->load(); }

    private:
        std::shared_ptr<std::atomic<bool>> stopRequested;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);
        std::thread thread;
    };

    /** The jobs of the process. JUCE's shutdown deletes it: every job is asked to stop, then waited
        for. */
    class Holder : private juce::DeletedAtShutdown
    {
    public:
        static std::mutex mutex;
        static Holder* instance;

        struct Held
        {
            std::unique_ptr<BackgroundWork::Job> job;
            int shutdownWaitMs = 0;
        };

        /** Jobs that have ended are destroyed here, so that they do not pile up. */
        std::vector<std::unique_ptr<BackgroundWork::Job>> takeEnded()
        {
            std::vector<std::unique_ptr<BackgroundWork::Job>> ended;
            for (auto it = jobs.begin(); it != jobs.end();)
            {
                if (! it->job->hasEnded())
                {
                    ++it;
                    continue;
                }
                ended.push_back (std::move (it->job));
                it = jobs.erase (it);
            }
            return ended;
        }

        ~Holder() override
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (auto& held : jobs)
                held.job->stop();

            const auto start = Clock::now();
            for (auto& held : jobs)
            {
                const auto giveUpAt = start + std::chrono::milliseconds (held.shutdownWaitMs);
                while (! held.job->hasEnded() && Clock::now() < giveUpAt)
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));

                // A job still running is left to end on its own, in code kept loaded under it; where
                // that cannot be made sure, destroying it waits for it.
                if (! held.job->hasEnded() && keepLoadedUntilExit (reinterpret_cast<const void*> (&BackgroundWork::launch)))
                    held.job.release();
            }

            jobs.clear();
            instance = nullptr;
        }

        std::vector<Held> jobs;
    };

    std::mutex Holder::mutex;
    Holder* Holder::instance = nullptr;

    /** Adds a job (made under the lock, so a job that starts a thread starts it only once it has a
        place); false when it could not be made. */
    template <typename MakeJob>
    bool hold (MakeJob&& makeJob, int shutdownWaitMs)
    {
        std::vector<std::unique_ptr<BackgroundWork::Job>> ended;
        bool added = false;
        {
            const std::lock_guard<std::mutex> lock (Holder::mutex);

            try
            {
                if (Holder::instance == nullptr)
                    Holder::instance = new Holder();

                ended = Holder::instance->takeEnded();
                auto& jobs = Holder::instance->jobs;
                jobs.reserve (jobs.size() + 1); // nothing may throw once a thread runs
                jobs.push_back ({ makeJob(), shutdownWaitMs });
                added = true;
            }
            catch (...)
            {
                added = false; // no thread (or no memory): nothing runs
            }
        }
        return added; // the ended jobs go here, outside the lock
    }
} // namespace

bool BackgroundWork::launch (std::function<void()> run, std::shared_ptr<std::atomic<bool>> stop, int shutdownWaitMs)
{
    return hold ([&] { return std::make_unique<ThreadJob> (std::move (run), std::move (stop)); }, shutdownWaitMs);
}

void BackgroundWork::keep (std::unique_ptr<Job> job, int shutdownWaitMs)
{
    if (hold ([&] { return std::move (job); }, shutdownWaitMs) || job == nullptr)
        return;

    // Nowhere to keep it (no memory): it is waited for here.
    job->stop();
    while (! job->hasEnded())
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

void BackgroundWork::release (Job& job)
{
    std::unique_ptr<Job> ended;
    {
        const std::lock_guard<std::mutex> lock (Holder::mutex);
        if (Holder::instance == nullptr)
            return;

        auto& jobs = Holder::instance->jobs;
        for (auto it = jobs.begin(); it != jobs.end(); ++it)
        {
            if (it->job.get() == &job)
            {
                ended = std::move (it->job);
                jobs.erase (it);
                break;
            }
        }
    }
}
} // namespace zv::pluginCore
