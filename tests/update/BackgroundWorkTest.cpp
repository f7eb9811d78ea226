// The checker's background work on its own (a stand-in for the requests), and the change-log schedule.

#include "support/ChildProcessMode.h"
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "support/TimeScale.h"
#include "support/OwnTime.h"
#include "support/Threads.h"
#include "support/TimedRun.h"
#include "editor_framework/TestProcessor.h"
#include "update/ChangeLogSchedule.h"
#include "framework/KeepLoaded.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <limits>

#include <dlfcn.h>

namespace zv::pluginCore
{
namespace
{
//==============================================================================
struct ScheduleCase
{
    const char* name;
    juce::int64 now, release, lastFetch;
    bool due;

    friend void PrintTo (const ScheduleCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeLogScheduleTable : public ::testing::TestWithParam<ScheduleCase>
{
};

TEST_P (ChangeLogScheduleTable, DecidesWhetherTheLogIsFetched)
{
    const auto& c = GetParam();
    EXPECT_EQ (ChangeLogSchedule::isDue (c.now, c.release, c.lastFetch), c.due);
}

constexpr juce::int64 hour = 3'600'000;
constexpr juce::int64 day = 24 * hour;
constexpr juce::int64 now = 1'780'000'000'000; // 2026
constexpr auto maxTime = std::numeric_limits<juce::int64>::max();
constexpr auto minTime = std::numeric_limits<juce::int64>::min();

INSTANTIATE_TEST_SUITE_P (
    Cases, ChangeLogScheduleTable,
    ::testing::Values (ScheduleCase { "freshReleaseFetchedYesterday", now, now - 23 * hour, now - day, true },
                       ScheduleCase { "oldReleaseFetchedYesterday", now, now - 30 * day, now - day, false },
                       ScheduleCase { "oldReleaseFetchedEightDaysAgo", now, now - 30 * day, now - 8 * day, true },
                       ScheduleCase { "oldReleaseFetchedExactlyAWeekAgo", now, now - 30 * day, now - 7 * day, false },
                       ScheduleCase { "neverFetched", now, now - 30 * day, 0, true },
                       // A fetch time in the future would block the log for ever; it counts as never.
                       ScheduleCase { "fetchTimeInTheFuture", now, now - 30 * day, now + 365 * day, true },
                       ScheduleCase { "hugeFetchTime", now, now - 30 * day, maxTime, true },
                       ScheduleCase { "negativeFetchTime", now, now - 30 * day, minTime, true },
                       ScheduleCase { "hugeReleaseTime", now, maxTime, now - day, true },
                       ScheduleCase { "mostNegativeReleaseTime", now, minTime, now - day, false },
                       ScheduleCase { "clockBeforeEpoch", -5, now, 0, false }),
    test::CaseName());

//==============================================================================
// A checker whose version check runs in the background for a while, like a slow network.
struct SlowChecker : public UpdateChecker
{
    SlowChecker (PluginProcessor& p, int workMs, bool honourCancel)
        : UpdateChecker (p), workMilliseconds (workMs), stopWhenCancelled (honourCancel)
    {
    }

    bool startThread() override
    {
        return launchInBackground ([workMs = workMilliseconds, honour = stopWhenCancelled, done = workDone] (const std::atomic<bool>& stop) -> Delivery
        {
            for (int waited = 0; waited < workMs; waited += 5)
            {
                if (honour && stop.load())
                    break;
                juce::Thread::sleep (5);
            }
            done->store (true);
            return [] (UpdateChecker& checker)
            {
                static_cast<SlowChecker&> (checker).sendUpdateCheckFinished (true, 1234);
            };
        });
    }

    using UpdateChecker::sendUpdateCheckFinished;

    int workMilliseconds;
    bool stopWhenCancelled;
    std::shared_ptr<std::atomic<bool>> workDone = std::make_shared<std::atomic<bool>> (false);
};

struct ResultRecorder : public UpdateChecker::Listener
{
    void updateCheckFinished (UpdateChecker*, bool available, juce::int64 time) override
    {
        ++results;
        lastAvailable = available;
        lastTime = time;
    }
    void changeLogReceived (UpdateChecker*, const juce::String&) override { ++logs; }

    int results = 0, logs = 0;
    bool lastAvailable = false;
    juce::int64 lastTime = 0;
};

struct CheckerFixture : ::testing::Test
{
    test::ScopedTestPlatform platform;
    test::TestProcessor processor;
};

using BackgroundWork = CheckerFixture;

TEST_F (BackgroundWork, AResultReachesTheListenersOnTheMessageThread)
{
    SlowChecker checker (processor, 20, true);
    ResultRecorder recorder;
    checker.addListener (&recorder);
    ASSERT_TRUE (checker.startThread());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.results == 1; }));
    EXPECT_TRUE (recorder.lastAvailable);
    EXPECT_EQ (recorder.lastTime, 1234);
}

TEST_F (BackgroundWork, DestroyingTheCheckerNeverWaitsForItsWork)
{
    auto checker = std::make_unique<SlowChecker> (processor, 5000, true);
    auto done = checker->workDone;
    ASSERT_TRUE (checker->startThread());
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") >= 1; })); // at work

    // What the message thread spends itself; waiting for a CPU on a busy machine is not the checker's.
    const test::OwnTimeStopwatch destroying;
    checker.reset();
    EXPECT_LT (destroying.elapsedMilliseconds(), 50.0);

    // The work saw the cancellation and stopped early: long before its five seconds.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return done->load(); }, 2500));
}

TEST_F (BackgroundWork, AResultArrivingAfterDestructionReachesNobody)
{
    ResultRecorder recorder;
    auto checker = std::make_unique<SlowChecker> (processor, 200, false); // ignores the cancellation
    auto done = checker->workDone;
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());
    checker.reset();

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return done->load(); }));
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 0; })); // it has posted, or not
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_EQ (recorder.results, 0);
}

TEST_F (BackgroundWork, AResultAlreadyPostedWhenTheCheckerGoesReachesNobody)
{
    ResultRecorder recorder;
    auto checker = std::make_unique<SlowChecker> (processor, 10, true);
    auto done = checker->workDone;
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());

    // The work finishes and posts its result while the message loop does not run.
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (test::defaultWaitMs);
    while (! (done->load() && test::countThreadsNamed ("Web Updater") == 0) && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (2);
    ASSERT_TRUE (done->load());
    checker.reset();

    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_EQ (recorder.results, 0);
}
//==============================================================================
/** Says "checker gone" with the moment on the steady clock, which every process shares: the test
    reads the output a busy machine's moment later. */
void tellCheckerGone()
{
    std::cout << "checker gone " << std::chrono::steady_clock::now().time_since_epoch().count() << std::endl;
}

/** From the moment the child said its checker was gone to the end of its output (its end); -1 without. */
double millisecondsFromCheckerGoneToEnd (const test::TimedRun& run)
{
    const auto line = run.output.fromFirstOccurrenceOf ("checker gone ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    if (line.isEmpty())
        return -1.0;
    const std::chrono::steady_clock::time_point said { std::chrono::steady_clock::duration (line.getLargeIntValue()) };
    return std::chrono::duration<double, std::milli> (run.endedAt - said).count();
}

// --child workIgnoringItsStop: work that goes on for ten seconds whatever it is told, when its
// checker goes and then the last of JUCE (as the last plug-in instance takes it with it).
const test::ChildMode workIgnoringItsStop ("workIgnoringItsStop", [] (const juce::StringArray&) -> int
{
    {
        test::TestProcessor processor;
        SlowChecker checker (processor, 10'000, false);
        if (! checker.startThread())
            return 3;
        if (! test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 1; }))
            return 4;
    }

    tellCheckerGone();
    return 0; // main's JUCE shutdown follows
});

// --child workEnded: the same, with work that had ended before its checker went: how long the end of
// the process takes when nothing is left to wait for.
const test::ChildMode workEnded ("workEnded", [] (const juce::StringArray&) -> int
{
    {
        test::TestProcessor processor;
        SlowChecker checker (processor, 0, false);
        if (! checker.startThread())
            return 3;
        if (! test::runMessageLoopUntil ([&] { return checker.workDone->load() && test::countThreadsNamed ("Web Updater") == 0; }))
            return 4;
    }

    tellCheckerGone();
    return 0;
});

// JUCE's shutdown waits for work still running, but a second at most: work that ignores its stop is
// left running then (in code that stays loaded), and the process ends. Beyond the second, it takes
// what a process with nothing to wait for takes on this machine now, measured alongside.
TEST (BackgroundWorkAtShutdown, WaitsASecondAtMostForWorkThatGoesOn)
{
    const auto exe = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto run = test::runTimed ({ exe, "--child", "workIgnoringItsStop" }, 30'000);
    ASSERT_TRUE (run.started);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    const auto baseline = test::runTimed ({ exe, "--child", "workEnded" }, 30'000);
    ASSERT_TRUE (baseline.started);
    EXPECT_EQ (baseline.exitCode, 0) << baseline.output;

    const auto exitMs = millisecondsFromCheckerGoneToEnd (run);
    const auto baselineMs = millisecondsFromCheckerGoneToEnd (baseline);
    std::cout << "[ figures  ] the process ended " << exitMs << " ms after its checker (" << baselineMs
              << " ms with nothing left to wait for)\n";
    ASSERT_GE (baselineMs, 0.0) << baseline.output;
    EXPECT_GE (exitMs, 990.0) << run.output; // it did wait, for the second
    EXPECT_LT (exitMs, 1000.0 + baselineMs + 500.0 * test::timeScale) << run.output;
}

//==============================================================================
// What a thread left running relies on: the library its code is in stays loaded after the last
// dlclose. The main program is never unloaded.
TEST (KeepLoaded, ALibraryKeptStaysLoadedAfterItsLastClose)
{
    const auto isLoaded = [] { return ::dlopen (GRELM2_TEST_LOADABLE, RTLD_NOW | RTLD_NOLOAD) != nullptr; };

    // Without it, the last dlclose unloads the library.
    auto* handle = ::dlopen (GRELM2_TEST_LOADABLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    ::dlclose (handle);
    ASSERT_FALSE (isLoaded());

    handle = ::dlopen (GRELM2_TEST_LOADABLE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << ::dlerror();
    auto* function = ::dlsym (handle, "grelm2LoadableAnswer");
    ASSERT_NE (function, nullptr);
    EXPECT_TRUE (keepLoadedUntilExit (function));
    ::dlclose (handle);
    EXPECT_TRUE (isLoaded());
    EXPECT_EQ (reinterpret_cast<int (*)()> (function)(), 42);
}

TEST (KeepLoaded, TheMainProgramCountsAsKept)
{
    EXPECT_TRUE (keepLoadedUntilExit (reinterpret_cast<const void*> (&test::runMessageLoop)));
}
} // namespace
} // namespace zv::pluginCore
