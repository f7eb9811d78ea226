// The update checker against a real HTTP server on 127.0.0.1 (tests/support/LoopbackHttpServer.h).

#include "editor_framework/TestProcessor.h"
#include "support/CaseNames.h"
#include "support/EditorTestUtils.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnTime.h"
#include "support/TestPlatform.h"
#include "support/Threads.h"
#include "support/TimeScale.h"
#include "update/HttpGet.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <optional>
#include <thread>

namespace zv::pluginCore
{
namespace
{
using Clock = std::chrono::steady_clock;
using Reply = test::LoopbackHttpServer::Reply;
using Outcome = HttpGetReply::Outcome;

// Uses the steady clock, so changes to the wall clock during a test do not distort the figures.
double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}


// Counts both callbacks and keeps their last values. It also notes whether every callback arrived
// on the message thread, and this is checked when the recorder is destroyed.
struct ResultRecorder : public UpdateChecker::Listener
{
    ~ResultRecorder() override { EXPECT_TRUE (allOnTheMessageThread); }

    void updateCheckFinished (UpdateChecker*, bool available, juce::int64 time) override
    {
        // &= keeps a single off-thread callback visible for the rest of the recorder's life.
        allOnTheMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++results;
        lastAvailable = available;
        lastTime = time;
    }
    void changeLogReceived (UpdateChecker*, const juce::String& text) override
    {
        allOnTheMessageThread &= juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++logs;
        lastLog = text;
    }

    int results = 0, logs = 0;
    bool lastAvailable = false;
    juce::int64 lastTime = 0;
    juce::String lastLog;
    bool allOnTheMessageThread = true;
};

/** A processor that reports a beta version. */
struct BetaProcessor : public test::TestProcessor
{
    // With the test processor's version, 1.0.1, this reads as "1.0.1 beta 3" (see
    // ABetaRunningIsComparedAsABeta).
    bool isBeta() const override { return true; }
    int getBetaNumber() const override { return 3; }
};

// The same number as the release date inside newerReply, so a parsed reply can be compared with
// it.
constexpr juce::int64 releaseTime = 1'780'000'000'000;
// Version 1.0.2 is newer than the test processor's 1.0.1, so a checker that reads this reply
// reports an update.
const std::string newerReply = "winVersion:1.0.2;winReleaseDate:1780000000000";

// Bounds on time stretch in slower builds: a transfer here copies a lot, which the sanitizer build
// makes many times slower.
constexpr int timeScale = test::timeScale;

// Short deadlines keep the stalled cases short; one test below runs the real ten seconds.
constexpr int shortDeadlineMs = 700;

// The deadline for replies that end on their own: room for a slower build to read them whole.
constexpr int answerDeadlineMs = 1000 * timeScale;

// How long a test waits for an answer that must come: past the deadline, with room.
constexpr int answerWaitMs = answerDeadlineMs + test::defaultWaitMs;

// The deadline defaults to the long one, which leaves a slow build room to read whole replies. The
// stall cases pass shortDeadlineMs.
UpdateChecker::Options optionsFor (const juce::URL& service, int deadlineMs = answerDeadlineMs)
{
    UpdateChecker::Options options;
    options.serviceURL = service;
    options.requestDeadlineMs = deadlineMs;
    return options;
}

//==============================================================================
struct VersionTextCase
{
    const char* name;
    const char* text;
    int major, minor, patch, beta;
    bool isBeta;

    friend void PrintTo (const VersionTextCase& c, std::ostream* os) { *os << c.name; }
};

class VersionTexts : public ::testing::TestWithParam<VersionTextCase>
{
};

// Missing parts read as 0, beta is matched in any case, and a beta with no number reads as beta 0.
// Text that is not a number, including a minus sign, zeroes every part. An oversized part is
// clamped to intMax.
TEST_P (VersionTexts, AreRead)
{
    const auto& c = GetParam();
    const auto v = UpdateChecker::parseVersion (c.text);
    EXPECT_EQ (v.major, c.major);
    EXPECT_EQ (v.minor, c.minor);
    EXPECT_EQ (v.patch, c.patch);
    EXPECT_EQ (v.isBeta, c.isBeta);
    // betaNumber is compared only for betas, because the cases do not fix it for releases.
    if (c.isBeta)
    {
        EXPECT_EQ (v.betaNumber, c.beta);
    }
}

constexpr int intMax = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P (
    Cases, VersionTexts,
    ::testing::Values (VersionTextCase { "release", "1.0.2", 1, 0, 2, 0, false },
                       VersionTextCase { "beta", "1.0.2 beta 3", 1, 0, 2, 3, true },
                       VersionTextCase { "betaInCapitals", "2.1.0 BETA 12", 2, 1, 0, 12, true },
                       VersionTextCase { "betaWithoutNumber", "1.0.2 beta", 1, 0, 2, 0, true },
                       VersionTextCase { "betaWithoutSpaces", "1.0.2beta7", 1, 0, 2, 7, true },
                       VersionTextCase { "twoParts", "2.1", 2, 1, 0, 0, false },
                       VersionTextCase { "fourParts", "1.2.3.4", 1, 2, 3, 0, false },
                       VersionTextCase { "notANumber", "one.two.three", 0, 0, 0, 0, false },
                       VersionTextCase { "empty", "", 0, 0, 0, 0, false },
                       VersionTextCase { "negative", "-1.0.0", 0, 0, 0, 0, false },
                       VersionTextCase { "beyondInt", "99999999999.0.0", intMax, 0, 0, 0, false },
                       VersionTextCase { "spaces", "  1 . 0 . 2  ", 1, 0, 2, 0, false }),
    test::CaseName());

struct VersionOrderCase
{
    const char* name;
    const char* older;
    const char* newer;

    friend void PrintTo (const VersionOrderCase& c, std::ostream* os) { *os << c.name; }
};

class VersionOrder : public ::testing::TestWithParam<VersionOrderCase>
{
};

// Checks the order in both directions as well as inequality. A comparison that called two
// different versions equal would pass neither check.
TEST_P (VersionOrder, ComparesPartByPart)
{
    const auto& c = GetParam();
    const auto older = UpdateChecker::parseVersion (c.older);
    const auto newer = UpdateChecker::parseVersion (c.newer);
    EXPECT_TRUE (older < newer);
    EXPECT_FALSE (newer < older);
    EXPECT_NE (older, newer);
}

// A beta sorts after the previous release and before its own. For example, "1.0.1 beta 5" <
// "1.0.1" < "1.0.2 beta 3".
INSTANTIATE_TEST_SUITE_P (
    Cases, VersionOrder,
    ::testing::Values (VersionOrderCase { "patch", "1.0.1", "1.0.2" },
                       VersionOrderCase { "betaOfTheNext", "1.0.1", "1.0.2 beta 3" },
                       VersionOrderCase { "betaBeforeItsRelease", "1.0.1 beta 5", "1.0.1" },
                       VersionOrderCase { "betas", "1.0.2 beta 3", "1.0.2 beta 4" },
                       // A score of major 10000 + minor 1000 + patch 100 + beta would call these equal,
                       // put beta 150 after its release and overflow at major 214749.
                       VersionOrderCase { "patchTenIsNotMinorOne", "1.0.10", "1.1.0" },
                       VersionOrderCase { "minorTenIsNotMajorOne", "1.10.0", "2.0.0" },
                       VersionOrderCase { "highBetaBeforeItsRelease", "1.0.1 beta 150", "1.0.1" },
                       VersionOrderCase { "hugeMajor", "1.0.1", "300000.0.0" },
                       VersionOrderCase { "largestNumbers", "2147483646.0.0", "99999999999.0.0" }),
    test::CaseName());

//==============================================================================
struct ReplyTextCase
{
    const char* name;
    const char* text;
    const char* version;
    juce::int64 time;

    friend void PrintTo (const ReplyTextCase& c, std::ostream* os) { *os << c.name; }
};

class VersionReplies : public ::testing::TestWithParam<ReplyTextCase>
{
};

// The reply is read as key:value fields separated by semicolons. Keys match in any case, and a
// later key overrides an earlier one. A quoted semicolon does not split a field. A missing version
// reads as 0.0.0, and a date that is not a number or does not fit in an int64 reads as 0.
TEST_P (VersionReplies, AreRead)
{
    const auto& c = GetParam();
    const auto reply = UpdateChecker::parseVersionReply (c.text);
    EXPECT_EQ (reply.latestVersion, UpdateChecker::parseVersion (c.version));
    EXPECT_EQ (reply.latestReleaseTime, c.time);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, VersionReplies,
    ::testing::Values (ReplyTextCase { "plain", "winVersion:1.0.2;winReleaseDate:1780000000000", "1.0.2", releaseTime },
                       ReplyTextCase { "keysInCapitals", "WINVERSION:1.0.2;WINRELEASEDATE:1780000000000", "1.0.2", releaseTime },
                       ReplyTextCase { "keysInLowerCase", "winreleasedate:1780000000000;winversion:1.0.2", "1.0.2", releaseTime },
                       ReplyTextCase { "otherKeys", "macVersion:9.9.9;winVersion:1.0.2", "1.0.2", 0 },
                       ReplyTextCase { "quotedSemicolon", "\"note:a;b\";winVersion:1.0.2", "1.0.2", 0 },
                       ReplyTextCase { "noVersion", "winReleaseDate:1780000000000", "0.0.0", releaseTime },
                       ReplyTextCase { "dateNotANumber", "winVersion:1.0.2;winReleaseDate:yesterday", "1.0.2", 0 },
                       ReplyTextCase { "dateBeyond64Bits", "winVersion:1.0.2;winReleaseDate:99999999999999999999", "1.0.2", 0 },
                       ReplyTextCase { "laterKeyWins", "winVersion:1.0.2;WinVersion:1.0.3", "1.0.3", 0 },
                       ReplyTextCase { "html", "<html><body>Welcome</body></html>", "0.0.0", 0 },
                       ReplyTextCase { "empty", "", "0.0.0", 0 }),
    test::CaseName());

TEST (UpdateChecker, ANotFoundPageIsNoChangeLogInAnyCase)
{
    // Text without the not-available phrase passes through unchanged.
    EXPECT_EQ (UpdateChecker::changeLogFromReply ("Version 1.0.2\n- faster"), "Version 1.0.2\n- faster");
    // The phrase is recognised whatever its case, so the page yields an empty change log.
    EXPECT_EQ (UpdateChecker::changeLogFromReply ("<p>Sorry, THE PAGE YOU'RE LOOKING FOR IS NOT AVAILABLE.</p>"), "");
}

TEST (UpdateChecker, DefaultLimits)
{
    const UpdateChecker::Options defaults;
    // A whole request may take at most 10 s and connecting at most 4 s. Replies are capped at 64
    // KiB for the version and 1 MiB for the change log. The check starts 245 ms after startThread.
    EXPECT_EQ (defaults.requestDeadlineMs, 10'000);
    EXPECT_EQ (defaults.connectionTimeoutMs, 4'000);
    EXPECT_EQ (defaults.maxRedirects, 5);
    EXPECT_EQ (defaults.maxVersionReplyBytes, 64u * 1024u);
    EXPECT_EQ (defaults.maxChangeLogBytes, 1024u * 1024u);
    EXPECT_EQ (defaults.startDelayMs, 245);
    EXPECT_TRUE (defaults.serviceURL.isEmpty());
}

//==============================================================================
struct ServerFixture : ::testing::Test
{
    // A server that failed to start stops each test here, before any request.
    void SetUp() override { ASSERT_TRUE (server.isRunning()); }

    /** Runs a version check against the server's path prefix and waits for its result. */
    void runVersionCheck (UpdateChecker& checker, ResultRecorder& recorder, int waitMs)
    {
        // The listener is added before the thread starts, so a quick result is not missed.
        checker.addListener (&recorder);
        ASSERT_TRUE (checker.startThread());
        // Results arrive on the message thread, so the loop has to run while waiting.
        EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.results > 0; }, waitMs));
        // Removes the listener, because each test declares its recorder after the checker. The
        // recorder is therefore destroyed first, and the checker must not call it afterwards.
        checker.removeListener (&recorder);
    }

    test::ScopedTestPlatform platform;
    test::TestProcessor processor;
    test::LoopbackHttpServer server;
};

//==============================================================================
// Each case: what the server does at "/svc/lastVersion.php", what the bounded request makes of it, and
// what the checker of version 1.0.1 reports.
struct ServerCase
{
    const char* name;
    // A path that starts with /redirect/N makes the server redirect N times before reaching /svc
    // (see the redirect cases).
    std::string servicePath;                  // the checker's service address on the server
    std::function<Reply()> reply;             // at "/svc/lastVersion.php"
    Outcome outcome;
    bool updateAvailable;
    juce::int64 reportedTime;
    // An upper bound on the bare request's duration, in milliseconds.
    double maxMilliseconds;                   // for the bare request

    friend void PrintTo (const ServerCase& c, std::ostream* os) { *os << c.name; }
};

Reply complete (std::string body, int status = 200) { return Reply::text (std::move (body), status); }

// The body defaults to a good reply, so when these cases time out it is only because of pacing,
// never because of content.
Reply slow (Reply::Kind kind, int intervalMs, int chunkBytes, std::string body = newerReply)
{
    Reply r;
    r.kind = kind;
    r.intervalMs = intervalMs;
    r.chunkBytes = chunkBytes;
    r.body = std::move (body);
    return r;
}

Reply flood (std::int64_t bytes, bool sayLength)
{
    Reply r;
    r.kind = Reply::Kind::flood;
    r.floodBytes = bytes;
    // sayLength decides whether the reply announces its length up front or leaves the client to
    // find the size while reading.
    r.sendLength = sayLength;
    r.body = newerReply + ";"; // every block starts like a good reply: a cut body would look fine
    return r;
}

constexpr std::int64_t hundredMB = 100LL * 1024 * 1024;
// Scaled by timeScale, like the deadlines these requests run under.
constexpr double quick = 800.0 * timeScale;                            // a loopback request that ends on its own
// The 700 ms short deadline plus 1200 ms of slack, so a timed-out request must end by 1900 ms.
constexpr double atTheDeadline = shortDeadlineMs + 1200.0;             // one the deadline ends

class ServerReplies : public ServerFixture, public ::testing::WithParamInterface<ServerCase>
{
};

TEST_P (ServerReplies, GiveTheirOutcomeAndTheCheckersReport)
{
    const auto& c = GetParam();
    server.setReply ("/svc/lastVersion.php", c.reply());
    const auto service = server.url (juce::String (c.servicePath));
    // Only the cases expected to time out get the short deadline, which keeps those cases brief.
    const auto deadlineMs = c.outcome == Outcome::timedOut ? shortDeadlineMs : answerDeadlineMs;

    // The bare request: outcome and time.
    {
        HttpGetRequest request;
        request.url = service.getChildURL ("lastVersion.php");
        request.deadlineMs = deadlineMs;
        // A cancel flag that is never set, so only the reply or the deadline can end the request.
        const std::atomic<bool> never { false };

        const auto start = Clock::now();
        const auto reply = httpGet (request, never);
        const auto elapsed = millisecondsSince (start);

        EXPECT_EQ (static_cast<int> (reply.outcome), static_cast<int> (c.outcome));
        EXPECT_LT (elapsed, c.maxMilliseconds);
        std::cout << "[ figures  ] " << c.name << " " << elapsed << " ms\n";
        if (c.outcome == Outcome::timedOut)
        {
            // 5 ms of slack allows for timer granularity, but a timeout must not come early.
            EXPECT_GE (elapsed, shortDeadlineMs - 5.0);
        }
        // A reply that is not ok carries no body, so no caller can act on a partial one.
        if (! reply.isOk())
        {
            EXPECT_EQ (reply.body.getSize(), 0u);
        }
        // Even an ok body never exceeds the request's cap.
        EXPECT_LE (reply.body.getSize(), request.maxBodyBytes);
    }

    // The checker.
    UpdateChecker checker (processor, optionsFor (service, deadlineMs));
    ResultRecorder recorder;
    runVersionCheck (checker, recorder, answerWaitMs);

    // Exactly one result comes whatever the outcome, including failures and timeouts.
    EXPECT_EQ (recorder.results, 1);
    EXPECT_EQ (recorder.lastAvailable, c.updateAvailable);
    EXPECT_EQ (recorder.lastTime, c.reportedTime);
    EXPECT_EQ (checker.isUpdateAvailable(), c.updateAvailable);
}

// In justOverTheCap the body is 45 + 1 + 65'536 = 65'582 bytes, just over the 64 KiB cap. In
// notText the request succeeds, but the invalid bytes keep the reply from counting. The redirect
// cases match the limit of five.
INSTANTIATE_TEST_SUITE_P (
    Cases, ServerReplies,
    ::testing::Values (
        ServerCase { "newerVersion", "/svc", [] { return complete (newerReply); }, Outcome::ok, true, releaseTime, quick },
        ServerCase { "sameVersion", "/svc", [] { return complete ("winVersion:1.0.1;winReleaseDate:1780000000000"); },
                     Outcome::ok, false, releaseTime, quick },
        ServerCase { "betaOfTheNextVersion", "/svc", [] { return complete ("winVersion:1.0.2 beta 3;winReleaseDate:1780000000000"); },
                     Outcome::ok, true, releaseTime, quick },
        ServerCase { "betaOfThisVersion", "/svc", [] { return complete ("winVersion:1.0.1 beta 5;winReleaseDate:1780000000000"); },
                     Outcome::ok, false, releaseTime, quick },
        ServerCase { "hugeMajorVersion", "/svc", [] { return complete ("winVersion:300000.0.0"); }, Outcome::ok, true, 0, quick },
        // An error page is never a reply, whatever it says.
        ServerCase { "notFound404", "/svc", [] { return complete (newerReply, 404); }, Outcome::notSuccess, false, 0, quick },
        ServerCase { "serverError500", "/svc", [] { return complete (newerReply, 500); }, Outcome::notSuccess, false, 0, quick },
        ServerCase { "fiveRedirectsFollowed", "/redirect/5/svc", [] { return complete (newerReply); }, Outcome::ok, true, releaseTime, quick },
        ServerCase { "sixRedirectsRefused", "/redirect/6/svc", [] { return complete (newerReply); }, Outcome::failed, false, 0, quick },
        ServerCase { "acceptsAndNeverAnswers", "/svc", [] { return slow (Reply::Kind::stall, 0, 0); }, Outcome::timedOut, false, 0, atTheDeadline },
        ServerCase { "dribblesAByteASecond", "/svc", [] { return slow (Reply::Kind::dribble, 1000, 1); }, Outcome::timedOut, false, 0, atTheDeadline },
        // A body that keeps flowing, slowly: only the deadline ends it.
        ServerCase { "tricklesForEver", "/svc", [] { return slow (Reply::Kind::trickle, 100, 50); }, Outcome::timedOut, false, 0, atTheDeadline },
        ServerCase { "hundredMegabytes", "/svc", [] { return flood (hundredMB, false); }, Outcome::tooLarge, false, 0, quick },
        ServerCase { "hundredMegabytesAnnounced", "/svc", [] { return flood (hundredMB, true); }, Outcome::tooLarge, false, 0, quick },
        ServerCase { "justOverTheCap", "/svc", [] { return complete (newerReply + ";" + std::string (64 * 1024, ' ')); },
                     Outcome::tooLarge, false, 0, quick },
        ServerCase { "notTheExpectedFormat", "/svc", [] { return complete ("<html><body>Welcome to our shop</body></html>"); },
                     Outcome::ok, false, 0, quick },
        ServerCase { "notText", "/svc", [] { return complete (std::string ("winVersion:1.0.2\xff\xfe\x80", 19)); },
                     Outcome::ok, false, 0, quick },
        ServerCase { "emptyBody", "/svc", [] { return complete (""); }, Outcome::ok, false, 0, quick }),
    test::CaseName());

// Nothing listens on this port any more, yet the checker still reports exactly once, with no
// update.
TEST_F (ServerFixture, NothingListeningFailsQuietly)
{
    // A port that was free a moment ago (the server's own, once it is gone).
    int port = 0;
    {
        test::LoopbackHttpServer gone;
        port = gone.getPort();
    }
    // Built from the bare port, because the server that owned it is gone.
    const juce::URL service ("http://127.0.0.1:" + juce::String (port) + "/svc");

    UpdateChecker checker (processor, optionsFor (service));
    ResultRecorder recorder;
    runVersionCheck (checker, recorder, answerWaitMs);
    EXPECT_EQ (recorder.results, 1);
    EXPECT_FALSE (recorder.lastAvailable);
}

TEST_F (ServerFixture, TheRequestsAreTheServicesAndNameProductVersionHostAndSystem)
{
    // The service's base path must be used as given, with each file name appended to it.
    server.setReply ("/releaseNotes/grelm2/lastVersion.php", complete (newerReply));
    server.setReply ("/releaseNotes/grelm2/changeLogWin.php", complete ("Version 1.0.2"));

    UpdateChecker checker (processor, optionsFor (server.url ("/releaseNotes/grelm2")));
    ResultRecorder recorder;
    runVersionCheck (checker, recorder, answerWaitMs);
    ASSERT_TRUE (recorder.lastAvailable);

    checker.addListener (&recorder);
    checker.startChangeLogDownload();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.logs == 1; }, answerWaitMs));
    EXPECT_EQ (recorder.lastLog, "Version 1.0.2");

    const auto requests = server.getRequests();
    // Exactly two requests are expected: the version check and the change log, in that order.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, "/releaseNotes/grelm2/lastVersion.php");
    EXPECT_EQ (requests[1].path, "/releaseNotes/grelm2/changeLogWin.php");

    // Product name, the version 1.0.1, a dash, the host description and the system, here Linux.
    const auto agent = juce::String (processor.getName() + "/1.0.1-" + juce::PluginHostType().getHostDescription() + " (Linux)");
    for (const auto& r : requests)
    {
        EXPECT_EQ (r.method, "GET");
        EXPECT_EQ (juce::String (r.userAgent), agent);
    }
    EXPECT_EQ (checker.getUserAgent(), agent);
}

TEST_F (ServerFixture, ABetaRunningIsComparedAsABeta)
{
    BetaProcessor beta;
    server.setReply ("/svc/lastVersion.php", complete ("winVersion:1.0.1 beta 4"));

    UpdateChecker checker (beta, optionsFor (server.url ("/svc")));
    // The beta number comes from the processor, so the current version compares as a beta.
    EXPECT_EQ (checker.getCurrentVersion(), UpdateChecker::parseVersion ("1.0.1 beta 3"));
    ResultRecorder recorder;
    runVersionCheck (checker, recorder, answerWaitMs);
    EXPECT_TRUE (recorder.lastAvailable);
    // "1.0.1 beta 4" is newer than the running beta 3, so an update is reported.
    EXPECT_EQ (checker.getLatestVersion(), UpdateChecker::parseVersion ("1.0.1 beta 4"));
}

TEST_F (ServerFixture, TheEditorsAddressIsUsedUnlessTheOptionsNameOne)
{
    UpdateChecker plain (processor);
    plain.setBaseURL (juce::URL ("https://zelvar.example/releaseNotes/grelm2"));
    // With no service URL in the options, the base address given by setBaseURL is used.
    EXPECT_EQ (plain.getServiceURL().toString (false), "https://zelvar.example/releaseNotes/grelm2");

    UpdateChecker local (processor, optionsFor (server.url ("/svc")));
    local.setBaseURL (juce::URL ("https://zelvar.example/releaseNotes/grelm2"));
    // A service URL in the options takes precedence over setBaseURL.
    EXPECT_EQ (local.getServiceURL().toString (false), server.url ("/svc").toString (false));
}

//==============================================================================
struct ChangeLogCase
{
    const char* name;
    std::function<Reply()> reply;
    std::string expected; // what reaches the listener
    bool refused;         // the service answered with something that is no change log we can show

    friend void PrintTo (const ChangeLogCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeLogReplies : public ServerFixture, public ::testing::WithParamInterface<ChangeLogCase>
{
};

// Every case produces exactly one change-log callback, carrying text only when the log is usable.
// refused is set only for content that cannot be shown: over the cap, not UTF-8, or containing a
// zero byte. Error statuses, not-found pages and stalls leave it false.
TEST_P (ChangeLogReplies, ReachTheListenerOnlyWhenSound)
{
    const auto& c = GetParam();
    server.setReply ("/svc/changeLogWin.php", c.reply());

    UpdateChecker checker (processor, optionsFor (server.url ("/svc")));
    ResultRecorder recorder;
    checker.addListener (&recorder);
    checker.startChangeLogDownload();
    // A failed download still reaches the listener once, with empty text.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.logs == 1; }, answerWaitMs));
    EXPECT_EQ (recorder.lastLog.toStdString(), c.expected);
    EXPECT_EQ (checker.wasChangeLogRefused(), c.refused);
    checker.removeListener (&recorder);
}

// Exactly the 1 MiB cap: one more byte makes overTheCapErrorPage and overTheCap.
const std::string oneMiB (1024 * 1024, 'a');

// In overTheCapErrorPage, the 500 status decides before the size, so the download is an error and
// not a refusal.
INSTANTIATE_TEST_SUITE_P (
    Cases, ChangeLogReplies,
    ::testing::Values (ChangeLogCase { "text", [] { return complete ("Version 1.0.2\n\n- faster\n- \xc3\xa9t\xc3\xa9"); }, "Version 1.0.2\n\n- faster\n- \xc3\xa9t\xc3\xa9", false },
                       ChangeLogCase { "notFoundPage", [] { return complete ("<h1>The page you're looking for is NOT available</h1>"); }, "", false },
                       ChangeLogCase { "errorPage404", [] { return complete ("Version 6.6.6", 404); }, "", false },
                       ChangeLogCase { "errorPage500", [] { return complete ("Fatal error in changeLogWin.php line 3", 500); }, "", false },
                       ChangeLogCase { "exactlyTheCap", [] { return complete (oneMiB); }, oneMiB, false },
                       ChangeLogCase { "overTheCap", [] { return complete (oneMiB + "b"); }, "", true },
                       ChangeLogCase { "hundredMegabytes", [] { return flood (hundredMB, false); }, "", true },
                       ChangeLogCase { "hundredMegabytesAnnounced", [] { return flood (hundredMB, true); }, "", true },
                       ChangeLogCase { "latin1Byte", [] { return complete ("Version 1.0.2\n- caf\xe9"); }, "", true },
                       ChangeLogCase { "zeroByte", [] { return complete (std::string ("Version 1.0.2\0", 14)); }, "", true },
                       ChangeLogCase { "overTheCapErrorPage", [] { return complete (oneMiB + "b", 500); }, "", false },
                       ChangeLogCase { "stalled", [] { return slow (Reply::Kind::stall, 0, 0); }, "", false }),
    test::CaseName());

//==============================================================================
TEST_F (ServerFixture, AHundredMegabytesAreNeverRead)
{
    // Sends without announcing a length, so the client can only stop by counting what it reads.
    server.setReply ("/svc/lastVersion.php", flood (hundredMB, false));

    UpdateChecker checker (processor, optionsFor (server.url ("/svc")));
    ResultRecorder recorder;
    runVersionCheck (checker, recorder, answerWaitMs);
    EXPECT_FALSE (recorder.lastAvailable);

    // What the server got rid of before the client hung up: the cap and the socket buffers, no more.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return server.getLastHangUp().has_value(); }));
    // 16 MiB covers the 64 KiB cap plus socket buffering, far below the 100 MB on offer.
    EXPECT_LT (server.getBodyBytesSent(), 16LL * 1024 * 1024);
}

TEST_F (ServerFixture, TheRealDeadlineEndsAWholeRequestAfterTenSeconds)
{
    // A body that keeps flowing, so that nothing but the deadline can end it.
    server.setReply ("/svc/lastVersion.php", slow (Reply::Kind::trickle, 100, 50));

    UpdateChecker::Options options;
    // Otherwise default options, so the real 10 s deadline applies.
    options.serviceURL = server.url ("/svc");
    UpdateChecker checker (processor, options);
    ResultRecorder recorder;

    const auto start = Clock::now();
    // Allows the full deadline plus room for a slower build.
    runVersionCheck (checker, recorder, 10'000 + 5000 * timeScale);
    // The start delay is taken out because the request begins only after it.
    const auto elapsed = millisecondsSince (start) - options.startDelayMs;

    EXPECT_FALSE (recorder.lastAvailable);
    // 10 ms of slack below the deadline for timer granularity.
    EXPECT_GE (elapsed, 9990.0);
    EXPECT_LT (elapsed, 11'500.0);

    // The body kept flowing (the server sends about 500 bytes a second, fewer on a loaded machine),
    // so nothing but the deadline could end it.
    const auto bytesPerSecond = static_cast<double> (server.getBodyBytesSent()) * 1000.0 / elapsed;
    std::cout << "[ figures  ] the body flowed at " << bytesPerSecond << " bytes a second\n";
    // More than 200 bytes a second shows the data kept arriving, so the server's idle pauses could
    // not have ended the request.
    EXPECT_GT (bytesPerSecond, 200.0);
}

//==============================================================================
TEST_F (ServerFixture, DestroyingTheCheckerDuringAStalledRequestReturnsAtOnceAndEndsTheRequest)
{
    // The server accepts the request and never answers.
    server.setReply ("/svc/lastVersion.php", slow (Reply::Kind::stall, 0, 0));

    ResultRecorder recorder;
    // A 10 s deadline, so only destroying the checker can end this request quickly.
    auto checker = std::make_unique<UpdateChecker> (processor, optionsFor (server.url ("/svc"), 10'000));
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());
    // Waits until the server has seen the request, so the destruction below really interrupts it.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server.getRequests().size() == 1; }));
    juce::Thread::sleep (100); // well inside the request

    // What the message thread spends itself; waiting for a CPU on a busy machine is not the checker's.
    const auto start = Clock::now();
    const test::OwnTimeStopwatch destroying;
    checker.reset();
    const auto destroyMs = destroying.elapsedMilliseconds();

    // The destructor must not wait for the request's deadline.
    EXPECT_LT (destroyMs, 100.0);

    // The request is cancelled at once: its thread waits on the socket a few milliseconds at a time.
    // Three threads take part (the request's, the server's and this one), so the bound leaves a busy
    // machine room: a request that went on would last its ten seconds.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return server.getLastHangUp().has_value(); }));
    const auto hungUpAfter = std::chrono::duration<double, std::milli> (*server.getLastHangUp() - start).count();
    EXPECT_LT (hungUpAfter, 1000.0 * timeScale) << "the request went on after its checker";

    // Its thread ends; a result it had posted would come now.
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 0; }));
    EXPECT_TRUE (test::deliverPendingMessages());
    // No result reaches the recorder after its checker was destroyed.
    EXPECT_EQ (recorder.results, 0);
    std::cout << "[ figures  ] checker destroyed in " << destroyMs << " ms; connection closed after " << hungUpAfter << " ms\n";
}

// A request cancelled while it is still connecting (here a TLS handshake the server never answers;
// through a proxy, a tunnel it never opens) gives up at once, as it does later on.
TEST_F (ServerFixture, ACancelWhileConnectingTakesEffectAtOnce)
{
    HttpGetRequest request;
    // An https address to the loopback server, so the connection is accepted and then waits in a
    // handshake that never completes.
    request.url = juce::URL ("https://127.0.0.1:" + juce::String (server.getPort()) + "/svc/lastVersion.php");
    // The default 4 s connection timeout, so a request that ignored the cancel would take far
    // longer than the bound.
    request.connectionTimeoutMs = UpdateChecker::Options().connectionTimeoutMs;
    std::atomic<bool> cancel { false };

    // From the cancel to the request's return, less what the requesting thread waited for a CPU
    // meanwhile (a busy machine's), measured by that thread as it returns (a wait already under way at
    // the cancel counts whole: a few milliseconds more left out on a busy machine, never a stuck request).
    std::atomic<pid_t> requesterThread { 0 };
    std::optional<test::OwnTimeStopwatch> sinceCancel;
    std::optional<HttpGetReply> reply;
    std::atomic<bool> returned { false };
    double tookMs = -1.0;
    std::thread requester ([&]
    {
        // The requester publishes its own thread id, so the stopwatch can measure that thread's
        // time.
        requesterThread = ::gettid();
        reply = httpGet (request, cancel);
        // tookMs is set only after a cancel. The assert that the request had not returned before
        // the cancel guards its use.
        if (cancel.load())
            tookMs = sinceCancel->elapsedMilliseconds();
        returned = true;
    });

    // Starts the clock only once the server has accepted the connection and the thread id is
    // known.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server.getConnectionCount() == 1 && requesterThread.load() != 0; }));
    juce::Thread::sleep (300); // well inside the handshake
    ASSERT_FALSE (returned.load());
    // The stopwatch starts before the flag is set, so the measurement cannot miss the start of the
    // request's reaction.
    sinceCancel.emplace (requesterThread.load());
    cancel = true;
    requester.join();

    std::cout << "[ figures  ] a request cancelled while connecting returned after " << tookMs << " ms\n";
    EXPECT_TRUE (returned.load());
    EXPECT_LT (tookMs, 100.0 * timeScale);
    // The outcome must be cancelled, not a timeout or a connection failure.
    EXPECT_EQ (static_cast<int> (reply->outcome), static_cast<int> (Outcome::cancelled));
}

TEST_F (ServerFixture, DestroyingTheCheckerDuringTheStartDelayAsksNothing)
{
    server.setReply ("/svc/lastVersion.php", complete (newerReply));

    // Waits until no earlier request threads are left, so the count at the end sees only this
    // checker.
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 0; })); // earlier tests' requests

    ResultRecorder recorder;
    auto checker = std::make_unique<UpdateChecker> (processor, optionsFor (server.url ("/svc")));
    checker->addListener (&recorder);
    ASSERT_TRUE (checker->startThread());
    // Sleeping without running the message loop keeps the checker inside its start delay.
    juce::Thread::sleep (50); // the message loop does not run: still in the delay
    checker.reset();

    // Past the end of the delay: a request would have started its thread then.
    EXPECT_TRUE (test::runMessageLoopPastTimers (UpdateChecker::Options().startDelayMs));
    EXPECT_EQ (test::countThreadsNamed ("Web Updater"), 0);
    EXPECT_EQ (recorder.results, 0);
    // Not even a connection was opened.
    EXPECT_EQ (server.getConnectionCount(), 0);
}

TEST_F (ServerFixture, OneRunAtATime)
{
    server.setReply ("/svc/lastVersion.php", complete (newerReply));

    UpdateChecker checker (processor, optionsFor (server.url ("/svc")));
    ResultRecorder recorder;
    checker.addListener (&recorder);
    ASSERT_TRUE (checker.startThread());
    EXPECT_TRUE (checker.isBusy());
    // A second start while the check is busy is refused.
    EXPECT_FALSE (checker.startThread());
    // Nothing is requested now, and no change log arrives later.
    checker.startChangeLogDownload(); // ignored while the version check runs

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.results == 1; }, answerWaitMs));
    // Waits until the request thread has ended and then delivers any last posted messages, so the
    // counts below are final.
    EXPECT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") == 0; }));
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_EQ (recorder.results, 1);
    EXPECT_EQ (recorder.logs, 0);
    EXPECT_FALSE (checker.isBusy());
    // A single request shows that both the second start and the change-log download asked nothing.
    EXPECT_EQ (server.getRequests().size(), 1u);
}
} // namespace
} // namespace zv::pluginCore
