/*
 * Tests the gate that lets at most one update request go per day. tryBeginCheck hands out a
 * ticket, and while it is held no other ticket is granted in the same gate. claimDay on that
 * ticket takes the inter-process lock, rereads the marker file, and writes the attempt time when
 * at least 24 hours have passed. Most tests give the gate a frozen clock through configAt and
 * plant marker files by hand to see how each content is judged. A separate set checks the pure
 * isDue rule at the ends of the int64 range. The last tests start child processes in the "gate"
 * mode and count exit codes 10 and 11 to show that the lock and the marker work between processes.
 */
#include "support/CaseNames.h"
#include "support/ChildProcessMode.h"
#include "support/TempFolders.h"
#include "support/TestPlatform.h"
#include "update/UpdateCheckGate.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
// All times are milliseconds, as juce::Time takes them: one day is 86'400'000.
constexpr juce::int64 minute = 60'000;
constexpr juce::int64 hour = 60 * minute;
constexpr juce::int64 day = 24 * hour;
// A fixed clock value, large enough that now - 7 * day and the other past times in the cases stay
// positive.
constexpr juce::int64 now = 1'780'000'000'000; // 2026
// The int64 extremes probe the due rule and the marker parser where a difference between two times
// would not fit.
constexpr auto maxTime = std::numeric_limits<juce::int64>::max();
constexpr auto minTime = std::numeric_limits<juce::int64>::min();

// The lambda captures time by value, so each gate keeps the moment it was built with no matter
// what the test does afterwards.
UpdateCheckGate::Config configAt (const juce::File& folder, juce::int64 time)
{
    UpdateCheckGate::Config config;
    config.folder = folder;
    config.clock = [time] { return juce::Time (time); };
    return config;
}

// The marker in the XML shape JUCE's PropertiesFile writes. The value is pasted verbatim, so cases
// can plant text that is not a number.
juce::String markerText (const juce::String& value)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"lastAttemptTime\" val=\""
           + value + "\"/>\n</PROPERTIES>\n";
}

// A second process, started by the tests below: one attempt at the gate of the given folder, at once
// ("0") or once the given start file exists (it says it is ready with a file of its own beside it
// first): a ticket, and the day claimed for its request. Exit code 10 when the request may go, 11
// otherwise.
const test::ChildMode gateChild ("gate", [] (const juce::StringArray& args) -> int
{
    // Expects the marker folder and then either "0" or a start-file path. Exit code 2 is kept
    // apart from the 10 and 11 answers, so a call with bad arguments counts as neither.
    if (args.size() < 2)
        return 2;

    if (args[1] != "0")
    {
        const juce::File start (args[1]);
        // The readiness file carries the pid, so the four children of one round create four
        // distinct files that the parent can count. Failing to create it gives exit code 3.
        if (! start.getSiblingFile (start.getFileName() + ".ready." + juce::String (static_cast<int> (::getpid()))).create())
            return 3;
        // The wait ends after 60 s with exit code 4, so a parent that never creates the start file
        // cannot leave the child spinning. The counter is unsigned, hence the u suffix.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60'000u;
        while (! start.exists())
        {
            if (juce::Time::getMillisecondCounter() > giveUpAt)
                return 4;
            // Busy-waits with a yield instead of sleeping, so each child sees the start file with
            // little delay after it appears.
            juce::Thread::yield();
        }
    }

    // Unlike configAt, this leaves the clock unset, so the child runs on the gate's default clock.
    UpdateCheckGate::Config config;
    config.folder = juce::File (args[0]);
    UpdateCheckGate gate (std::move (config));
    auto ticket = gate.tryBeginCheck();
    // The claim is needed for a grant, because a ticket alone writes nothing (see
    // TheFirstClaimWritesTheTimeAndCreatesTheFolder).
    return ticket.has_value() && ticket->claimDay() ? 10 : 11;
});

/** What an editor does: a ticket, then the day claimed when its request starts. */
bool requestMayGo (UpdateCheckGate& gate)
{
    // The && short-circuits, so claimDay is reached only when a ticket was granted. The ticket is
    // destroyed on return, which releases it.
    auto ticket = gate.tryBeginCheck();
    return ticket.has_value() && ticket->claimDay();
}

// The exit codes of gateChild, compared by the process tests.
constexpr int granted = 10;
constexpr int refused = 11;

//==============================================================================
TEST (UpdateCheckGate, MarkerFileAndLockNameFollowTheFolder)
{
    // The default gate's marker is expected under platform.userData(), which the scoped platform
    // provides for the length of the test.
    test::ScopedTestPlatform platform;

    UpdateCheckGate defaultGate;
    EXPECT_EQ (defaultGate.getMarkerFile(), platform.userData().getChildFile ("Zelvar/Grelm2/Grelm2.updatecheck"));

    test::ScopedTempFolder folder;
    UpdateCheckGate configured (configAt (folder / "nested/updates", now));
    const auto marker = configured.getMarkerFile();
    EXPECT_EQ (marker, (folder / "nested/updates").getChildFile ("Grelm2.updatecheck"));

    // The lock is named after the file: h = 101 h + c over the path, in hexadecimal.
    juce::uint64 h = 0;
    // Recomputes the lock name from the marker path. Each character folds in as h = 101 h + c, and
    // unsigned arithmetic wraps it modulo 2^64. For the path "/a": h = 47, then 101 * 47 + 97 =
    // 4844, which is "12ec" in hex.
    for (auto c : marker.getFullPathName())
        h = 101 * h + static_cast<juce::uint64> (c);
    EXPECT_EQ (configured.getInterProcessLockName(), "ZelvarUpdateCheck_" + juce::String::toHexString (h));
    // Gates on different folders get different lock names, so they never exclude each other.
    EXPECT_NE (configured.getInterProcessLockName(), defaultGate.getInterProcessLockName());

    // These options must address the same file, because the test below opens the marker with them
    // through juce::PropertiesFile.
    const auto options = configured.getPropertiesFileOptions();
    EXPECT_EQ (options.filenameSuffix, "updatecheck");
    EXPECT_EQ (options.folderName, "Zelvar" + juce::File::getSeparatorString() + "Grelm2");
}

TEST (UpdateCheckGate, TheFirstClaimWritesTheTimeAndCreatesTheFolder)
{
    test::ScopedTempFolder folder;
    // Two levels that do not exist yet, so the claim has to create the parent folders.
    const auto markerFolder = folder / "not/there/yet";
    UpdateCheckGate gate (configAt (markerFolder, now));

    auto ticket = gate.tryBeginCheck();
    ASSERT_TRUE (ticket.has_value());
    EXPECT_TRUE (gate.isCheckRunning());
    EXPECT_FALSE (markerFolder.exists()); // a ticket alone writes nothing

    EXPECT_TRUE (ticket->claimDay());
    // A second claim on an already-claimed ticket still answers true and does not count as a new
    // attempt.
    EXPECT_TRUE (ticket->claimDay()); // once claimed, it stays so
    EXPECT_EQ (UpdateCheckGate::readMarkerTime (gate.getMarkerFile()), now);

    // The file is what JUCE's properties format would write.
    juce::PropertiesFile properties (gate.getMarkerFile(), gate.getPropertiesFileOptions());
    // PropertiesFile reads the value as text, so the comparison is against the decimal string of
    // now.
    EXPECT_EQ (properties.getValue ("lastAttemptTime"), juce::String (now));
}

TEST (UpdateCheckGate, OneRunningCheckPerProcessAndTheDayIsSpentWhenClaimed)
{
    test::ScopedTempFolder folder;
    UpdateCheckGate gate (configAt (folder.get(), now));

    auto first = gate.tryBeginCheck();
    ASSERT_TRUE (first.has_value());
    // While a ticket is held, the same gate refuses another, even before it is claimed.
    EXPECT_FALSE (gate.tryBeginCheck().has_value()); // one at a time
    ASSERT_TRUE (first->claimDay());

    first->release();
    EXPECT_FALSE (gate.isCheckRunning());
    // After release, the claimed day still blocks the gate for the rest of the day.
    EXPECT_FALSE (gate.tryBeginCheck().has_value()); // and once a day

    // A new gate (every editor of the process closed in between) reads the file again.
    UpdateCheckGate later (configAt (folder.get(), now + day - 1));
    // One millisecond short of a day is refused, and exactly one day (the next gate) is granted,
    // so the boundary itself counts as due.
    EXPECT_FALSE (later.tryBeginCheck().has_value());
    UpdateCheckGate nextDay (configAt (folder.get(), now + day));
    EXPECT_TRUE (requestMayGo (nextDay));
}

// A host may make an editor and drop it at once: a ticket let go before its request started leaves the
// day to the next, in this process and in others.
TEST (UpdateCheckGate, ATicketReleasedBeforeItsClaimLeavesTheDay)
{
    test::ScopedTempFolder folder;
    UpdateCheckGate gate (configAt (folder.get(), now));

    // Three tickets in a row are each granted and dropped. This shows that an unclaimed release
    // frees the running slot without spending the day.
    for (int dropped = 0; dropped < 3; ++dropped)
    {
        auto ticket = gate.tryBeginCheck();
        ASSERT_TRUE (ticket.has_value());
        ticket->release();
        EXPECT_FALSE (ticket->claimDay()); // too late: it went
    }
    // No claim ever succeeded, so no file exists.
    EXPECT_FALSE (gate.getMarkerFile().exists());

    // A second gate on the same folder, sharing nothing in memory with the first, reads only the
    // file and so claims the day.
    UpdateCheckGate otherProcess (configAt (folder.get(), now));
    EXPECT_TRUE (requestMayGo (otherProcess));
    EXPECT_EQ (UpdateCheckGate::readMarkerTime (gate.getMarkerFile()), now);

    // The first gate's ticket is still granted (it last saw no marker), but its claim reads the file
    // again: the day went to the other.
    auto late = gate.tryBeginCheck();
    ASSERT_TRUE (late.has_value());
    // The claim rereads the marker under the lock and finds a time less than a day old, so it
    // refuses even though the ticket was granted.
    EXPECT_FALSE (late->claimDay());
    late.reset();
    // The refused claim updated what the first gate knows, so from now on it refuses tickets
    // outright.
    EXPECT_FALSE (gate.tryBeginCheck().has_value()); // and it knows now
}

TEST (UpdateCheckGate, AFolderThatCannotBeWrittenLetsNoRequestGo)
{
    test::ScopedTempFolder folder;
    const auto blocker = folder / "file";
    // A plain file where the marker folder should be makes creating that folder impossible.
    ASSERT_TRUE (blocker.replaceWithText ("a file where the folder should be"));

    UpdateCheckGate gate (configAt (blocker, now));
    EXPECT_FALSE (requestMayGo (gate));
    // requestMayGo destroyed its ticket on return, so a failed claim leaves nothing running.
    EXPECT_FALSE (gate.isCheckRunning());
}

//==============================================================================
struct MarkerCase
{
    const char* name;
    // Null means no marker file is written at all.
    std::function<void (const juce::File&)> prepare; // writes the marker file (or not)
    bool grants;

    // Lets gtest print the case's name instead of raw bytes in failure messages.
    friend void PrintTo (const MarkerCase& c, std::ostream* os) { *os << c.name; }
};

// Returns a writer that plants value verbatim, so non-numeric and oversized values can be tested.
// markerTime below wraps this for numbers.
std::function<void (const juce::File&)> markerValue (const juce::String& value)
{
    return [value] (const juce::File& f) { f.replaceWithText (markerText (value)); };
}

std::function<void (const juce::File&)> markerTime (juce::int64 time)
{
    return markerValue (juce::String (time));
}

class MarkerStates : public ::testing::TestWithParam<MarkerCase>
{
};

TEST_P (MarkerStates, DecideTheNextCheck)
{
    const auto& c = GetParam();
    test::ScopedTempFolder folder;
    UpdateCheckGate gate (configAt (folder.get(), now));

    // Creates the marker's folder first, so each prepare writes into a folder that already exists.
    gate.getMarkerFile().getParentDirectory().createDirectory();
    if (c.prepare)
        c.prepare (gate.getMarkerFile());
    // A snapshot, so refused cases can prove the file was not touched.
    const auto before = gate.getMarkerFile().loadFileAsString();

    EXPECT_EQ (requestMayGo (gate), c.grants);

    if (c.grants)
    {
        // In every granting case, including unreadable files, the claim overwrites the marker with
        // the current time.
        EXPECT_EQ (UpdateCheckGate::readMarkerTime (gate.getMarkerFile()), now); // the file is mended too
    }
    else
    {
        EXPECT_EQ (gate.getMarkerFile().loadFileAsString(), before);
    }
}

// Only a marker that reads as a number between a day ago and now refuses, apart from a folder in
// the file's place. For checked23h59mAgo, now - (now - day + minute) = 86'340'000 ms, which is
// below 86'400'000, so the day is not yet due. An unreadable, foreign or oversized file counts as
// no marker.
INSTANTIATE_TEST_SUITE_P (
    Cases, MarkerStates,
    ::testing::Values (MarkerCase { "noFile", nullptr, true },
                       MarkerCase { "checkedOneMinuteAgo", markerTime (now - minute), false },
                       MarkerCase { "checked23h59mAgo", markerTime (now - day + minute), false },
                       MarkerCase { "checkedExactly24hAgo", markerTime (now - day), true },
                       MarkerCase { "checkedLastWeek", markerTime (now - 7 * day), true },
                       // A time ahead of the clock (a clock that was wrong once, an edited file) would
                       // block checks until then: it counts as long ago.
                       MarkerCase { "oneHourInTheFuture", markerTime (now + hour), true },
                       MarkerCase { "endOfTime", markerTime (maxTime), true },
                       MarkerCase { "mostNegative", markerTime (minTime), true },
                       MarkerCase { "zero", markerTime (0), true },
                       MarkerCase { "notANumber", markerValue ("soon"), true },
                       MarkerCase { "numberWithJunk", markerValue (juce::String (now) + "abc"), true },
                       MarkerCase { "beyond64Bits", markerValue ("99999999999999999999999"), true },
                       MarkerCase { "notXml", [] (const juce::File& f) { f.replaceWithText ("lastAttemptTime=" + juce::String (now)); }, true },
                       MarkerCase { "otherKeyOnly", [] (const juce::File& f) {
                                        // Holds a number under a key other than lastAttemptTime,
                                        // which the case expects to count as no marker.
                                        f.replaceWithText ("<PROPERTIES><VALUE name=\"other\" val=\"" + juce::String (now) + "\"/></PROPERTIES>"); }, true },
                       MarkerCase { "withDoctype", [] (const juce::File& f) {
                                        // The time reaches the value only through an entity
                                        // reference. The case expects this not to count, so entity
                                        // expansion gives no marker.
                                        f.replaceWithText ("<!DOCTYPE x [<!ENTITY t \"" + juce::String (now) + "\">]>"
                                                           "<PROPERTIES><VALUE name=\"lastAttemptTime\" val=\"&t;\"/></PROPERTIES>"); }, true },
                       MarkerCase { "tooLarge", [] (const juce::File& f) {
                                        // Appends 20000 comments of 8 bytes, about 160 KB, after a
                                        // valid marker. The case expects a grant, so a file this
                                        // large is not read as a marker.
                                        f.replaceWithText (markerText (juce::String (now)) + juce::String::repeatedString ("<!-- -->", 20000)); }, true },
                       MarkerCase { "aFolderInItsPlace", [] (const juce::File& f) { f.createDirectory(); }, false }),
    test::CaseName());

// now and last are the clock time and the time in the marker, and due is what isDue must answer.
struct DueCase
{
    const char* name;
    juce::int64 now, last;
    bool due;

    friend void PrintTo (const DueCase& c, std::ostream* os) { *os << c.name; }
};

class DueRule : public ::testing::TestWithParam<DueCase>
{
};

TEST_P (DueRule, HoldsAtTheEndsOfTheRange)
{
    const auto& c = GetParam();
    EXPECT_EQ (UpdateCheckGate::isDue (c.now, c.last), c.due);
}

// maxTime against maxTime - 1 is 1 ms apart, so it is not due. At exactly a day apart it is due. A
// last time ahead of the clock (clockBefore1970, clockAtTheStartOfTime) counts as long ago. In
// clockAtTheStartOfTime, now - last would not fit in an int64, yet the case expects due.
INSTANTIATE_TEST_SUITE_P (
    Cases, DueRule,
    ::testing::Values (DueCase { "clockAtTheEndOfTimeCheckedJustBefore", maxTime, maxTime - 1, false },
                       DueCase { "clockAtTheEndOfTimeCheckedLongAgo", maxTime, 1, true },
                       DueCase { "clockAtTheEndOfTimeCheckedADayBefore", maxTime, maxTime - day, true },
                       DueCase { "clockBefore1970", -day, 1, true },
                       DueCase { "clockAtTheStartOfTime", minTime, maxTime, true },
                       DueCase { "sameMoment", now, now, false }),
    test::CaseName());

//==============================================================================
TEST (UpdateCheckGate, TheSharedGateLivesAsLongAsItsHolders)
{
    test::ScopedTestPlatform platform;

    auto gate = UpdateCheckGate::getSharedInstance();
    // While a holder keeps it alive, every call returns the same instance.
    EXPECT_EQ (gate, UpdateCheckGate::getSharedInstance());

    // It works on the user's folder of the platform.
    auto ticket = gate->tryBeginCheck();
    ASSERT_TRUE (ticket.has_value() && ticket->claimDay());
    EXPECT_TRUE (gate->getMarkerFile().existsAsFile());
    EXPECT_TRUE (gate->getMarkerFile().isAChildOf (platform.userData()));
    // Releases the ticket before the gate is dropped, so the expiry check below does not depend on
    // the ticket.
    ticket.reset();

    const std::weak_ptr<UpdateCheckGate> weak = gate;
    gate.reset();
    // Resetting the last holder destroys the shared gate, so nothing else keeps a strong reference
    // to it.
    EXPECT_TRUE (weak.expired());
}

TEST (UpdateCheckGate, AReleaseFromAnotherThreadIsSafe)
{
    test::ScopedTempFolder folder;
    UpdateCheckGate gate (configAt (folder.get(), now));
    auto ticket = gate.tryBeginCheck();
    ASSERT_TRUE (ticket.has_value());
    // The ticket is made on this thread and released on another one.
    std::thread other ([&] { ticket->release(); });
    other.join();
    EXPECT_FALSE (gate.isCheckRunning());
}

TEST (UpdateCheckGate, EveryWayOfLettingATicketGoReleasesIt)
{
    test::ScopedTempFolder folder;
    juce::int64 time = now;
    UpdateCheckGate::Config config;
    config.folder = folder.get();
    // time is captured by reference, so nextDay can move the clock on by a day before each ticket.
    // The day claimed by the previous ticket therefore never blocks the next.
    config.clock = [&time] { return juce::Time (time); };
    UpdateCheckGate gate (std::move (config));
    const auto nextDay = [&]
    {
        time += day;
        auto ticket = gate.tryBeginCheck();
        if (ticket.has_value())
        {
            EXPECT_TRUE (ticket->claimDay());
        }
        return ticket;
    };

    auto first = nextDay();
    ASSERT_TRUE (first.has_value());
    // Moving a ticket passes the hold along: the source stops holding and the gate stays running
    // until the new ticket is released.
    UpdateCheckGate::Ticket moved (std::move (*first));
    EXPECT_FALSE (first->isHeld());
    EXPECT_TRUE (gate.isCheckRunning());
    moved.release();
    EXPECT_FALSE (gate.isCheckRunning());

    {
        auto scoped = nextDay();
        ASSERT_TRUE (scoped.has_value());
    }
    EXPECT_FALSE (gate.isCheckRunning());

    auto held = nextDay();
    ASSERT_TRUE (held.has_value());
    *held = UpdateCheckGate::Ticket();
    EXPECT_FALSE (gate.isCheckRunning());
}

//==============================================================================
// Between processes. JUCE's lock between processes is an fcntl lock on Linux, which a process never
// refuses itself: only a second process shows that it excludes.
TEST (UpdateCheckGateProcesses, ADaySpentInOneProcessIsSpentInTheOther)
{
    test::ScopedTempFolder folder;

    UpdateCheckGate::Config config;
    config.folder = folder.get();
    UpdateCheckGate gate (std::move (config));
    // The parent spends the day first, and a child on the same folder must then be refused.
    ASSERT_TRUE (requestMayGo (gate));

    auto child = test::startChild ("gate", { folder.get().getFullPathName(), "0" });
    EXPECT_EQ (test::waitForChild (child.get()), refused);

    // And the other way round.
    test::ScopedTempFolder other;
    auto first = test::startChild ("gate", { other.get().getFullPathName(), "0" });
    // Reverses the order on a fresh folder: the child claims, and the parent's new gate reads its
    // marker and refuses.
    EXPECT_EQ (test::waitForChild (first.get()), granted);

    UpdateCheckGate::Config config2;
    config2.folder = other.get();
    UpdateCheckGate second (std::move (config2));
    EXPECT_FALSE (requestMayGo (second));
}

TEST (UpdateCheckGateProcesses, WhileAnotherProcessHoldsTheLockNothingIsGrantedOrWritten)
{
    test::ScopedTempFolder folder;
    UpdateCheckGate::Config config;
    config.folder = folder.get();
    UpdateCheckGate gate (std::move (config));

    {
        juce::InterProcessLock lock (gate.getInterProcessLockName());
        // The test process itself holds the gate's lock, without waiting for it.
        ASSERT_TRUE (lock.enter (0));

        auto child = test::startChild ("gate", { folder.get().getFullPathName(), "0" });
        // The child is refused at once and writes no marker, so the gate neither waits for a held
        // lock nor writes without it.
        EXPECT_EQ (test::waitForChild (child.get()), refused);
        EXPECT_FALSE (gate.getMarkerFile().exists());
        lock.exit();
    }

    auto child = test::startChild ("gate", { folder.get().getFullPathName(), "0" });
    // Once the lock is free, the same child request is granted and writes the marker.
    EXPECT_EQ (test::waitForChild (child.get()), granted);
    EXPECT_TRUE (gate.getMarkerFile().existsAsFile());
}

TEST (UpdateCheckGateProcesses, OfProcessesStartingTogetherExactlyOneIsGranted)
{
    constexpr int processes = 4;

    // Three rounds, each with fresh folders, repeat the race so that a rare double grant has more
    // chances to show.
    for (int round = 0; round < 3; ++round)
    {
        test::ScopedTempFolder folder, signals;
        const auto start = signals.get().getChildFile ("start");

        // Every process is started and waiting before any may go, however long a busy machine takes
        // to start them.
        std::vector<std::unique_ptr<juce::ChildProcess>> children;
        for (int i = 0; i < processes; ++i)
            children.push_back (test::startChild ("gate", { folder.get().getFullPathName(), start.getFullPathName() }));
        // Polls every millisecond for all readiness files for up to 60 s, and the assert below
        // stops the round if some never came.
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 60'000u;
        while (signals.get().getNumberOfChildFiles (juce::File::findFiles, "start.ready.*") < processes
               && juce::Time::getMillisecondCounter() < giveUpAt)
            juce::Thread::sleep (1);
        ASSERT_EQ (signals.get().getNumberOfChildFiles (juce::File::findFiles, "start.ready.*"), processes) << "round " << round;
        // One file releases all waiting children together.
        ASSERT_TRUE (start.create());

        int grants = 0, refusals = 0;
        for (auto& child : children)
        {
            const auto code = test::waitForChild (child.get());
            // An exit code other than 10 or 11, such as a child giving up, counts as neither, so
            // the two checks below both fail.
            grants += code == granted ? 1 : 0;
            refusals += code == refused ? 1 : 0;
        }

        EXPECT_EQ (grants, 1) << "round " << round;
        EXPECT_EQ (refusals, processes - 1) << "round " << round;
        // The winner's claim wrote a positive time into the marker, at the default file name.
        EXPECT_GT (UpdateCheckGate::readMarkerTime (folder.get().getChildFile ("Grelm2.updatecheck")), 0);
    }
}
} // namespace
} // namespace zv::pluginCore
