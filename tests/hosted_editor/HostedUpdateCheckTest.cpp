// The built VST3's daily update check in JUCE's VST3 host, in a real window: each run is a process of
// its own (grelm2_hosted_editor_check) with a fresh data folder, whose web requests go to a proxy of
// this test's own on 127.0.0.1 (curl takes the proxy from the environment). The proxy is the test's
// HTTP server: what reaches it is counted; it refuses every tunnel, or accepts one and never answers.

#include "host/ScreenCapture.h"
#include "support/CaseNames.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using Reply = zv::test::LoopbackHttpServer::Reply;

const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File checker { GRELM2_HOSTED_EDITOR_CHECK };

// What the plug-in asks for through a proxy: a tunnel to the maker's (reserved) host.
const std::string tunnel = "zelvar.example:443";

struct CheckerRun
{
    juce::String output;                // stdout and stderr
    int exitCode = -1;
    double exitAfterLastLineMs = -1.0;  // from the line main prints last to the end of the process
};

/** Runs one scenario of the checker with the web proxy and a fresh data folder, reading its output as
    it comes, and times the end of the process from the line main prints just before it returns. */
CheckerRun runScenario (const juce::String& scenario, const zv::test::LoopbackHttpServer& proxy, const juce::File& dataRoot)
{
    const auto proxyAddress = "http://127.0.0.1:" + juce::String (proxy.getPort());
    juce::StringArray command { "/usr/bin/env",
                                "GRELM2_DATA_ROOT=" + dataRoot.getFullPathName(),
                                "https_proxy=" + proxyAddress,
                                "HTTPS_PROXY=" + proxyAddress,
                                checker.getFullPathName(),
                                bundle.getFullPathName(),
                                scenario };

    CheckerRun run;
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // A run that hangs is stopped after two minutes.
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread guard ([&]
    {
        std::unique_lock<std::mutex> lock (mutex);
        if (! ended.wait_for (lock, std::chrono::minutes (2), [&] { return finished; }))
            child.kill();
    });

    const auto lastLine = "scenario " + scenario;
    std::optional<Clock::time_point> lastLineAt;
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
        if (juce::String (line).startsWith (lastLine))
            lastLineAt = Clock::now();
        line.clear();
    }

    const auto endedAt = Clock::now();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        finished = true;
    }
    ended.notify_all();
    guard.join();

    child.waitForProcessToFinish (10000);
    run.exitCode = static_cast<int> (child.getExitCode());
    run.output = juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    if (lastLineAt.has_value())
        run.exitAfterLastLineMs = std::chrono::duration<double, std::milli> (endedAt - *lastLineAt).count();
    return run;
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

    const auto requests = proxy.getRequests();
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
    ASSERT_EQ (proxy.getRequests().size(), 1u) << "the check did not reach the proxy";
    EXPECT_EQ (proxy.getRequests()[0].path, tunnel);

    ASSERT_GE (run.exitAfterLastLineMs, 0.0) << run.output;
    EXPECT_LT (run.exitAfterLastLineMs, 1000.0) << run.output;
    std::cout << "[ figures  ] the process ended " << run.exitAfterLastLineMs << " ms after main returned\n";

    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
    EXPECT_FALSE (run.output.contains ("juce_LeakedObjectDetector")) << run.output;
}
} // namespace
