// The update check while a name lookup takes half a minute (a laptop offline with a name server still
// configured). Each run is this program started again in a mount namespace of its own, whose only
// name server is a silent one of the test's on loopback (support/SilentNameServer.h); no proxy.

#include "editor_framework/TestProcessor.h"
#include "support/CaseNames.h"
#include "support/ChildProcessMode.h"
#include "support/EditorTestUtils.h"
#include "support/SilentNameServer.h"
#include "support/Threads.h"
#include "support/TimeScale.h"
#include "support/TimedRun.h"
#include "update/HttpGet.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace zv::pluginCore
{
namespace
{
using Clock = std::chrono::steady_clock;
using Outcome = HttpGetReply::Outcome;

// The maker's (reserved) host, as the product asks it.
const juce::String service = "https://zelvar.example/releaseNotes/grelm2";

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The children ask the name server themselves: the tests' dead proxy would spare them the lookup. */
void withoutProxy()
{
    for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        ::unsetenv (name);
}

// --child lookupRequest DEADLINE CONNECTION CANCEL: one request; CANCEL (ms, -1: never) is when
// another thread sets its flag. Prints "outcome N after MS".
const test::ChildMode lookupRequest ("lookupRequest", [] (const juce::StringArray& args) -> int
{
    withoutProxy();

    HttpGetRequest request;
    request.url = juce::URL (service).getChildURL ("lastVersion.php");
    request.deadlineMs = args[0].getIntValue();
    request.connectionTimeoutMs = args[1].getIntValue();
    const auto cancelAfterMs = args[2].getIntValue();

    std::atomic<bool> cancel { false };
    std::thread canceller ([&]
    {
        if (cancelAfterMs >= 0)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (cancelAfterMs));
            cancel = true;
        }
    });

    const auto start = Clock::now();
    const auto reply = httpGet (request, cancel);
    std::cout << "outcome " << static_cast<int> (reply.outcome) << " after " << millisecondsSince (start) << std::endl;
    canceller.join();
    return 0;
});

// --child checkerClosedDuringLookup: a checker's version request is under way (its name lookup hangs)
// when the checker goes, and then the last of JUCE (as the last plug-in instance takes it with it).
const test::ChildMode checkerClosedDuringLookup ("checkerClosedDuringLookup", [] (const juce::StringArray&) -> int
{
    withoutProxy();

    {
        test::TestProcessor processor;
        UpdateChecker::Options options;
        options.serviceURL = juce::URL (service);
        auto checker = std::make_unique<UpdateChecker> (processor, options);
        if (! checker->startThread())
            return 3;

        // The request's thread starts once the start delay is over, and asks for the name at once.
        if (! test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 1; }))
            return 4;
        test::runMessageLoopPastTimers (600); // the request is looking the name up
        checker.reset();
    }

    std::cout << "checker gone" << std::endl;
    return 0; // main's JUCE shutdown follows
});

juce::StringArray childCommand (const test::SilentNameServer& nameServer, const juce::String& mode, const juce::StringArray& args)
{
    std::vector<std::string> command { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                       "--child", mode.toStdString() };
    for (const auto& a : args)
        command.push_back (a.toStdString());

    juce::StringArray line;
    for (const auto& part : nameServer.commandLine (command))
        line.add (juce::String (part));
    return line;
}

struct SlowNameLookup : ::testing::Test
{
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a name server on loopback port 53 needs root";
        ASSERT_TRUE (nameServer.isRunning());
    }

    /** The lookups of the run were this server's to answer: the product's host, asked here alone. */
    void expectTheLookupWasAsked()
    {
        const auto questions = nameServer.takeQuestions();
        ASSERT_FALSE (questions.empty()) << "no name lookup reached the silent name server";
        for (const auto& name : questions)
            EXPECT_EQ (name, "zelvar.example");
    }

    test::SilentNameServer nameServer { 30 };
};

//==============================================================================
struct LookupCase
{
    const char* name;
    int deadlineMs, connectionTimeoutMs, cancelAfterMs;
    Outcome outcome;
    double endsAtMs; // when the request returns: the limit that ends it

    friend void PrintTo (const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class SlowNameLookups : public SlowNameLookup, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P (SlowNameLookups, EndTheRequestInTime)
{
    const auto& c = GetParam();
    const auto run = test::runTimed (childCommand (nameServer, "lookupRequest",
                                                   { juce::String (c.deadlineMs), juce::String (c.connectionTimeoutMs), juce::String (c.cancelAfterMs) }),
                                     20'000);
    ASSERT_TRUE (run.started);
    ASSERT_FALSE (run.killed) << "the request waited for the name lookup\n" << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;

    const auto line = run.lineStartingWith ("outcome ");
    ASSERT_TRUE (line.has_value()) << run.output;
    const auto words = juce::StringArray::fromTokens (run.output.fromFirstOccurrenceOf ("outcome ", false, false).upToFirstOccurrenceOf ("\n", false, false), " ", "");
    ASSERT_EQ (words.size(), 3) << run.output;
    EXPECT_EQ (words[0].getIntValue(), static_cast<int> (c.outcome)) << run.output;

    const auto tookMs = words[2].getDoubleValue();
    std::cout << "[ figures  ] " << c.name << ": the request returned after " << tookMs << " ms\n";
    EXPECT_GE (tookMs, c.endsAtMs - 10.0);
    EXPECT_LT (tookMs, c.endsAtMs + 300.0 * test::timeScale);

    // The process ends as soon as it is done: nothing waits for the lookup left behind.
    EXPECT_LT (run.millisecondsFromLineToEnd ("outcome "), 1000.0 * test::timeScale);
    expectTheLookupWasAsked();
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SlowNameLookups,
    ::testing::Values (
        // The deadline of the whole request, shorter than the connection phase's limit, ends it.
        LookupCase { "deadline", 1500, 4000, -1, Outcome::timedOut, 1500.0 },
        // The connection phase's limit (the name lookup is part of it) ends it before the deadline.
        LookupCase { "connectionLimit", 10'000, 1000, -1, Outcome::failed, 1000.0 },
        // The product's own limits: the connection phase's four seconds come first.
        LookupCase { "productLimits", UpdateChecker::Options().requestDeadlineMs, UpdateChecker::Options().connectionTimeoutMs, -1,
                     Outcome::failed, static_cast<double> (UpdateChecker::Options().connectionTimeoutMs) },
        // A cancel during the lookup takes effect at once.
        LookupCase { "cancelled", 10'000, 4000, 500, Outcome::cancelled, 500.0 }),
    test::CaseName());

//==============================================================================
// The last instance's shutdown waits for the request's thread: it must end at once, not when the
// lookup does, and leave nothing behind for JUCE's leak detector.
TEST_F (SlowNameLookup, TheProcessEndsAtOnceAfterItsCheckerAndJuce)
{
    const auto run = test::runTimed (childCommand (nameServer, "checkerClosedDuringLookup", {}), 40'000);
    ASSERT_TRUE (run.started);
    EXPECT_FALSE (run.killed) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;

    const auto exitMs = run.millisecondsFromLineToEnd ("checker gone");
    ASSERT_GE (exitMs, 0.0) << run.output;
    std::cout << "[ figures  ] the process ended " << exitMs << " ms after its checker\n";
    EXPECT_LT (exitMs, 1000.0 * test::timeScale) << run.output;

    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
    EXPECT_FALSE (run.output.contains ("Leaked objects")) << run.output;
    EXPECT_FALSE (run.output.contains ("juce_LeakedObjectDetector")) << run.output;
    expectTheLookupWasAsked();
}
} // namespace
} // namespace zv::pluginCore
