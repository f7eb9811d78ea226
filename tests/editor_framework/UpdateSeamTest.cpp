/*
 * Tests three parts of the update check that work without an editor. The gate hands out one ticket
 * at a time for a running check. A pure schedule decides whether the change log is fetched. The
 * checker runs its work in the background and delivers the result on the message thread. The
 * checker tests launch slow background work and destroy the checker at different moments, to show
 * that destruction does not wait for the work and that a result produced or posted afterwards
 * reaches no listener.
 */
#include "support/EditorTestUtils.h"
#include "support/TestPlatform.h"
#include "TestProcessor.h"
#include "update/ChangeLogSchedule.h"
#include "update/UpdateCheckGate.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace zv::pluginCore
{
namespace
{
// A gate that grants whenever no check runs: the deciding step of the real gate comes later.
struct OpenGate : public UpdateCheckGate
{
    // Grants through the base class's beginCheck, which refuses while a ticket is held, as the
    // next test checks.
    std::optional<Ticket> tryBeginCheck() override { return beginCheck(); }
};

TEST (UpdateCheckGate, TheSharedGateGrantsNothingYet)
{
    // The shared instance is one object for the process, and as it stands it grants no ticket.
    auto gate = UpdateCheckGate::getSharedInstance();
    EXPECT_EQ (gate, UpdateCheckGate::getSharedInstance());
    EXPECT_FALSE (gate->tryBeginCheck().has_value());
    EXPECT_FALSE (gate->isCheckRunning());
}

TEST (UpdateCheckGate, OneTicketAtATimeAndEveryWayOfLettingGoReleasesIt)
{
    OpenGate gate;

    auto first = gate.tryBeginCheck();
    ASSERT_TRUE (first.has_value());
    EXPECT_TRUE (gate.isCheckRunning());
    // A second request while the first ticket is held gets nothing.
    EXPECT_FALSE (gate.tryBeginCheck().has_value());

    // Moving keeps the check running; releasing the moved-to ticket ends it.
    UpdateCheckGate::Ticket moved (std::move (*first));
    // Moving out leaves the source empty, so only one ticket can still release the check.
    EXPECT_FALSE (first->isHeld());
    EXPECT_TRUE (moved.isHeld());
    EXPECT_TRUE (gate.isCheckRunning());
    moved.release();
    EXPECT_FALSE (gate.isCheckRunning());

    // Destruction releases.
    {
        // The optional goes out of scope with the ticket inside, and the ticket's destructor
        // releases the check.
        auto scoped = gate.tryBeginCheck();
        ASSERT_TRUE (scoped.has_value());
    }
    EXPECT_FALSE (gate.isCheckRunning());

    // Move-assigning over a held ticket releases it first.
    auto held = gate.tryBeginCheck();
    ASSERT_TRUE (held.has_value());
    *held = UpdateCheckGate::Ticket();
    EXPECT_FALSE (gate.isCheckRunning());
}

TEST (UpdateCheckGate, AReleaseFromAnotherThreadIsSafe)
{
    OpenGate gate;
    auto ticket = gate.tryBeginCheck();
    ASSERT_TRUE (ticket.has_value());
    // The ticket is released on a thread other than the one that took it; join makes the check
    // below see the result.
    std::thread other ([&] { ticket->release(); });
    other.join();
    EXPECT_FALSE (gate.isCheckRunning());
}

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
    // isDue is a pure static function of the three times, so each row is checked without any
    // clock.
    EXPECT_EQ (ChangeLogSchedule::isDue (c.now, c.release, c.lastFetch), c.due);
}

// One hour in milliseconds, the unit of every time in the table.
constexpr juce::int64 hour = 3'600'000;
constexpr juce::int64 day = 24 * hour;
constexpr juce::int64 now = 1'780'000'000'000; // 2026
constexpr auto maxTime = std::numeric_limits<juce::int64>::max();
constexpr auto minTime = std::numeric_limits<juce::int64>::min();

// The rows give the rule. A release under a day old makes the log due whatever the last fetch. An
// older release needs a last fetch more than seven days ago, so eight days is due and exactly
// seven is not. A last fetch in the future, or at the largest or smallest time, counts as never
// fetched. A release at the largest time is due and one at the smallest is not. A clock below zero
// blocks the fetch.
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
    // workMs is how long the background work runs, in 5 ms steps; honourCancel decides whether it
    // stops when asked.
    SlowChecker (PluginProcessor& p, int workMs, bool honourCancel)
        : UpdateChecker (p), workMilliseconds (workMs), stopWhenCancelled (honourCancel)
    {
    }

    bool startThread() override
    {
        // The lambda captures copies of the settings and the shared flag, never the checker,
        // because it may still run after the checker is destroyed; it reaches the checker only
        // through the returned delivery.
        return launchInBackground ([workMs = workMilliseconds, honour = stopWhenCancelled, done = workDone] (const std::atomic<bool>& stop) -> Delivery
        {
            for (int waited = 0; waited < workMs; waited += 5)
            {
                // Checked every 5 ms, so a cancelled run ends within one step.
                if (honour && stop.load())
                    break;
                juce::Thread::sleep (5);
            }
            // Set before the delivery is returned, so a test waiting on it knows the work is done
            // and its result is on the way.
            done->store (true);
            // The returned callable is what launchInBackground applies to the checker on the
            // message thread; it reports an available update at time 1234.
            return [] (UpdateChecker& checker)
            {
                static_cast<SlowChecker&> (checker).sendUpdateCheckFinished (true, 1234);
            };
        });
    }

    using UpdateChecker::sendUpdateCheckFinished;

    int workMilliseconds;
    bool stopWhenCancelled;
    // Shared with the work so the flag outlives the checker; tests copy the pointer before
    // destroying the checker.
    std::shared_ptr<std::atomic<bool>> workDone = std::make_shared<std::atomic<bool>> (false);
};

// Counts what reaches a listener and keeps the values of the last result.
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

using UpdateCheckerTest = CheckerFixture;

TEST_F (UpdateCheckerTest, ThisBuildStartsNothing)
{
    // With the plain UpdateChecker, neither startThread nor startChangeLogDownload produces a
    // callback, while the base URL set on it is kept.
    UpdateChecker checker (processor);
    ResultRecorder recorder;
    checker.addListener (&recorder);
    checker.setBaseURL (juce::URL ("https://example.invalid/"));
    EXPECT_FALSE (checker.startThread());
    checker.startChangeLogDownload();
    // Runs the message loop for a while, so any posted callback has had its chance.
    test::runMessageLoop (50);
    EXPECT_EQ (recorder.results + recorder.logs, 0);
    EXPECT_EQ (checker.getBaseURL().toString (false), "https://example.invalid/");
}

TEST_F (UpdateCheckerTest, AResultReachesTheListenersOnTheMessageThread)
{
    SlowChecker checker (processor, 20, true);
    ResultRecorder recorder;
    checker.addListener (&recorder);
    ASSERT_TRUE (checker.startThread());
    // The result arrives only through the message loop, so the loop runs until the recorder sees
    // it.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.results == 1; }));
    EXPECT_TRUE (recorder.lastAvailable);
    EXPECT_EQ (recorder.lastTime, 1234);
}

TEST_F (UpdateCheckerTest, DestroyingTheCheckerNeverWaitsForItsWork)
{
    // 5000 ms of work that stops when cancelled.
    auto checker = std::make_unique<SlowChecker> (processor, 5000, true);
    auto done = checker->workDone;
    ASSERT_TRUE (checker->startThread());
    // Lets the background work get going before destruction.
    juce::Thread::sleep (20);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    // Destruction finishes within 50 ms, far below the 5 seconds of work, so it did not wait for
    // the thread.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);

    // The work saw the cancellation and stopped early.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return done->load(); }, 1000));
}

TEST_F (UpdateCheckerTest, AResultArrivingAfterDestructionReachesNobody)
{
    ResultRecorder recorder;
    auto checker = std::make_unique<SlowChecker> (processor, 200, false); // ignores the cancellation
    auto done = checker->workDone;
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());
    // The checker is gone while the work still has most of its 200 ms to run.
    checker.reset();

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return done->load(); }, 2000));
    // Extra loop time after the work ends, in case its delivery is posted late.
    test::runMessageLoop (100);
    EXPECT_EQ (recorder.results, 0);
}
TEST_F (UpdateCheckerTest, AResultAlreadyPostedWhenTheCheckerGoesReachesNobody)
{
    ResultRecorder recorder;
    auto checker = std::make_unique<SlowChecker> (processor, 10, true);
    auto done = checker->workDone;
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());

    // The work finishes and posts its result while the message loop does not run.
    while (! done->load())
        juce::Thread::sleep (2);
    // A further pause so the finished work can post its delivery before the checker is destroyed.
    juce::Thread::sleep (20);
    checker.reset();

    // Only now does the loop run and handle the delivery queued for the destroyed checker.
    test::runMessageLoop (100);
    EXPECT_EQ (recorder.results, 0);
}
} // namespace
} // namespace zv::pluginCore
