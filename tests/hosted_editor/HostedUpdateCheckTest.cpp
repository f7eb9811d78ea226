// The built VST3's daily update check in JUCE's VST3 host, in a real window: each run is a process of
// its own (grelm2_hosted_editor_check) with a fresh data folder, whose web requests go to a proxy of
// this test's own on 127.0.0.1 (curl takes the proxy from the environment). The proxy is the test's
// HTTP server: what reaches it is counted; it refuses every tunnel, or accepts one and never answers.
// Without the proxy, the run's only name server is a silent one of the test's on loopback.

#include "host/ScreenCapture.h"
#include "support/CaseNames.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessageLoop.h"
#include "support/SilentNameServer.h"
#include "support/TempFolders.h"
#include "support/TimedRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{
using Reply = zv::test::LoopbackHttpServer::Reply;

const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File checker { GRELM2_HOSTED_EDITOR_CHECK };

// What the plug-in asks for through a proxy: a tunnel to the maker's (reserved) host.
const std::string tunnel = "zelvar.example:443";

/** The checker's command line for one scenario with a fresh data folder; `environment` is given to env
    (NAME=value sets, "-u" NAME unsets). */
std::vector<std::string> scenarioCommand (const juce::String& scenario, const juce::File& dataRoot, std::vector<std::string> environment)
{
    std::vector<std::string> command { "/usr/bin/env" };
    command.insert (command.end(), environment.begin(), environment.end());
    command.push_back ("GRELM2_DATA_ROOT=" + dataRoot.getFullPathName().toStdString());
    for (const auto& part : { checker.getFullPathName(), bundle.getFullPathName(), scenario })
        command.push_back (part.toStdString());
    return command;
}

juce::StringArray toStringArray (const std::vector<std::string>& command)
{
    juce::StringArray result;
    for (const auto& part : command)
        result.add (juce::String (part));
    return result;
}

/** Runs one scenario of the checker with the web proxy and a fresh data folder; a run that hangs is
    stopped after two minutes. */
zv::test::TimedRun runScenario (const juce::String& scenario, const zv::test::LoopbackHttpServer& proxy, const juce::File& dataRoot)
{
    const auto proxyAddress = "http://127.0.0.1:" + std::to_string (proxy.getPort());
    return zv::test::runTimed (toStringArray (scenarioCommand (scenario, dataRoot, { "https_proxy=" + proxyAddress, "HTTPS_PROXY=" + proxyAddress })),
                               120'000);
}

/** What the host's end took in the scenario "closedDuringAStalledUpdateCheck", which prints a line when
    it starts to close the editor and the plug-in and one when the plug-in is gone. */
struct EndFigures
{
    explicit EndFigures (const zv::test::TimedRun& run)
    {
        const auto closing = run.lineStartingWith ("closing the last instance");
        const auto closed = run.lineStartingWith ("last instance gone");
        complete = closing.has_value() && closed.has_value() && run.lineStartingWith ("scenario ").has_value();
        if (! complete)
            return;
        shutdownMs = std::chrono::duration<double, std::milli> (*closed - *closing).count();
        endMs = run.millisecondsFromLineToEnd ("closing the last instance");
        afterMainMs = run.millisecondsFromLineToEnd ("scenario ");
    }

    bool complete = false;
    double shutdownMs = 0.0, endMs = 0.0, afterMainMs = 0.0;
};

/** The plug-in's own shutdown takes no longer than about a second beyond what the same end takes
    with nothing to wait for (`baseline`, run alongside on the same machine: a busy one stretches
    both), and the process ends soon after. */
void expectAPromptEnd (const zv::test::TimedRun& run, const zv::test::TimedRun& baseline)
{
    const EndFigures figures (run), base (baseline);
    ASSERT_TRUE (figures.complete) << run.output;
    ASSERT_TRUE (base.complete) << baseline.output;

    std::cout << "[ figures  ] the last instance went in " << figures.shutdownMs << " ms; the process ended " << figures.endMs
              << " ms after it began to close (" << figures.afterMainMs << " ms after main returned); with nothing to wait for "
              << base.shutdownMs << ", " << base.endMs << " and " << base.afterMainMs << " ms\n";
    constexpr double aboutASecond = 1000.0 + 250.0;
    EXPECT_LT (figures.shutdownMs, base.shutdownMs + aboutASecond) << run.output;
    EXPECT_LT (figures.endMs, base.endMs + aboutASecond) << run.output;
    EXPECT_LT (figures.afterMainMs, base.afterMainMs + aboutASecond) << run.output;

    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
    EXPECT_FALSE (run.output.contains ("juce_LeakedObjectDetector")) << run.output;
    EXPECT_FALSE (run.output.contains ("Leaked objects")) << run.output;
}

/** The same scenario with a proxy that answers at once: the request has ended before the host closes. */
zv::test::TimedRun runWithNothingToWaitFor()
{
    zv::test::LoopbackHttpServer answering;
    zv::test::ScopedTempFolder dataRoot;
    return runScenario ("closedDuringAStalledUpdateCheck", answering, dataRoot.get());
}

/** The proxy's requests once it has read one from each connection it took (its threads read them a
    busy machine's moment after the host ended). */
std::vector<zv::test::LoopbackHttpServer::Request> requestsOfEachConnection (const zv::test::LoopbackHttpServer& proxy)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (zv::test::defaultWaitMs);
    while (proxy.getRequests().size() < static_cast<size_t> (proxy.getConnectionCount()) && juce::Time::getMillisecondCounter() < giveUpAt)
        juce::Thread::sleep (5);
    return proxy.getRequests();
}

struct HostedUpdateCheck : public ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        ASSERT_TRUE (zv::tools::isXDisplayAvailable()) << "needs an X display: run under tools/with-display.sh";
        ASSERT_TRUE (proxy.isRunning());
    }

    zv::test::LoopbackHttpServer proxy;
    zv::test::ScopedTempFolder dataRoot;
};

// JUCE's hosting asks hasEditor() by making an editor and dropping it 20 ms later, inside the check's
// start delay. Such an editor must leave the day's check to the editor then shown: exactly one
// request reaches the network, however many editors come and go that day.
TEST_F (HostedUpdateCheck, AnEditorDroppedDuringTheStartDelayLeavesTheDaysRequestToTheNext)
{
    const auto run = runScenario ("editorDroppedAtOnceThenShownTwice", proxy, dataRoot.get());
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;

    const auto requests = requestsOfEachConnection (proxy);
    EXPECT_EQ (proxy.getConnectionCount(), 1) << run.output;
    ASSERT_EQ (requests.size(), 1u) << run.output;
    EXPECT_EQ (requests[0].method, "CONNECT");
    EXPECT_EQ (requests[0].path, tunnel);
}

// A request that hangs (the proxy accepts and never answers: the connection phase, for curl) does
// not outlive the plug-in: the host process ends promptly after its main returns, and nothing of
// the request is left for JUCE's leak detector to find.
TEST_F (HostedUpdateCheck, AHangingRequestEndsWithTheLastInstance)
{
    Reply stall;
    stall.kind = Reply::Kind::stall;
    proxy.setReply (tunnel, stall);

    const auto run = runScenario ("closedDuringAStalledUpdateCheck", proxy, dataRoot.get());
    EXPECT_EQ (run.exitCode, 0) << run.output;
    const auto requests = requestsOfEachConnection (proxy);
    ASSERT_EQ (requests.size(), 1u) << "the check did not reach the proxy";
    EXPECT_EQ (requests[0].path, tunnel);
    expectAPromptEnd (run, runWithNothingToWaitFor());
}

// No proxy, and a name server that never answers (a laptop offline with a name server still
// configured): the request waits on a name lookup, which nothing can interrupt. Closing the host still
// takes about a second, and nothing is left for the leak detector; the lookup is left to itself.
TEST_F (HostedUpdateCheck, ANameLookupThatNeverEndsDoesNotHoldTheLastInstance)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a name server on loopback port 53 needs root";
    zv::test::SilentNameServer nameServer { 30 };
    ASSERT_TRUE (nameServer.isRunning());

    std::vector<std::string> noProxy;
    for (const auto* name : { "http_proxy", "https_proxy", "all_proxy", "HTTPS_PROXY", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        noProxy.insert (noProxy.end(), { "-u", name });

    const auto run = zv::test::runTimed (toStringArray (nameServer.commandLine (scenarioCommand ("closedDuringAStalledUpdateCheck", dataRoot.get(), noProxy))),
                                         120'000);
    EXPECT_FALSE (run.killed) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (proxy.getConnectionCount(), 0);

    const auto questions = nameServer.takeQuestions();
    ASSERT_FALSE (questions.empty()) << "the check asked no name\n" << run.output;
    for (const auto& name : questions)
        EXPECT_EQ (name, "zelvar.example");

    expectAPromptEnd (run, runWithNothingToWaitFor());
}
} // namespace
