#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <utility>

namespace zv::test
{
/** Runs the call on a thread of its own and waits for it, keeping the message loop going meanwhile
    when called on the message thread. A call still running after the limit is stuck: it cannot be
    stopped, and the objects it works on would be destroyed under it, so the test program ends there
    with a failure. An exception from the call is thrown again here. */
template <typename Call>
void finishesWithin (std::chrono::seconds limit, const char* what, Call&& call)
{
    std::packaged_task<void()> task (std::forward<Call> (call));
    auto done = task.get_future();
    std::thread worker (std::move (task));

    const auto deadline = std::chrono::steady_clock::now() + limit;
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    while (done.wait_for (std::chrono::milliseconds (onMessageThread ? 0 : 20)) != std::future_status::ready)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf (stderr, "FAILED: %s did not finish within %d s\n", what, static_cast<int> (limit.count()));
            std::fflush (stderr);
            std::_Exit (EXIT_FAILURE);
        }

        if (onMessageThread)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    worker.join();
    done.get();
}
} // namespace zv::test
