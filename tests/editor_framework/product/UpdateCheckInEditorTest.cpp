// The whole update check in an editor on the product's processor: the real gate and checker against
// an HTTP server on 127.0.0.1, without any display.

#include "framework/PluginGlobalSettings.h"
#include "product/PluginAudioProcessor.h"
#include "support/EditorTestUtils.h"
#include "support/LoopbackHttpServer.h"
#include "support/OwnTime.h"
#include "support/TempFolders.h"
#include "support/TestEditor.h"
#include "support/TestPlatform.h"
#include "support/TimeScale.h"
#include "update/UpdateCheckGate.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>

namespace zv::pluginCore
{
namespace
{
using Clock = std::chrono::steady_clock;
using Reply = test::LoopbackHttpServer::Reply;
using test::TestEditor;

const auto picturesFolder = juce::File (GRELM2_PICTURES_DIR).getChildFile ("update").getFullPathName();

// One frame at 60 Hz: nothing of the update check may hold the message thread longer.
constexpr double frameMs = 1000.0 / 60.0;

const juce::String changeLogText =
    "Version 1.0.2 (June 2026)\n\n"
    "The drive stage keeps its character at low settings: below 10 % the curve no longer flattens, "
    "so quiet material gets the same grit as loud material, only less of it.\n\n"
    "Presets load faster, and a preset whose file was edited by hand is read again instead of being "
    "taken from the menu's cache.\n\n"
    "Fixed: the second LFO could stop after the host's transport jumped backwards while it was synced "
    "to the tempo. The filter no longer clicks when its type is switched while audio plays.\n\n"
    "Known issue: the oversampling choice is not yet remembered per preset.";

/** Counts the message thread's callbacks while the loop runs and keeps the longest gap between two,
    less what the message thread waited for a CPU meanwhile (the machine's other work). */
struct Heartbeat : private juce::Timer
{
    Heartbeat() { startTimer (1); }
    ~Heartbeat() override { stopTimer(); }

    void timerCallback() override
    {
        if (since.has_value())
            longestGapMs = std::max (longestGapMs, since->elapsedMilliseconds());
        since.emplace();
        ++beats;
    }

    std::optional<test::OwnTimeStopwatch> since;
    double longestGapMs = 0.0;
    int beats = 0;
};

struct UpdateInEditor : ::testing::Test
{
    /** The real gate on a folder of its own (a new folder: a day not yet spent) and the real checker
        asking the test's server. */
    PluginEditor::UpdateServices services (const juce::String& servicePath, int deadlineMs = 10'000)
    {
        UpdateCheckGate::Config config;
        config.folder = markers.get().getChildFile ("gate" + juce::String (++gates));
        gate = std::make_shared<UpdateCheckGate> (std::move (config));

        UpdateChecker::Options options;
        options.serviceURL = server.url (servicePath);
        options.requestDeadlineMs = deadlineMs;

        PluginEditor::UpdateServices s;
        s.gate = gate;
        s.createChecker = [options] (PluginProcessor& p) { return std::make_unique<UpdateChecker> (p, options); };
        return s;
    }

    /** An editor as the processor's createEditor makes it, at the product's proportions (a size below 1:
        none stored, the default). */
    std::unique_ptr<TestEditor> openEditor (PluginEditor::UpdateServices s, int width = 1270, int height = 500)
    {
        processor.setEditorSize (width, height);
        auto editor = std::make_unique<TestEditor> (processor, std::move (s), 2.54);
        editor->finishCreation();
        return editor;
    }

    test::ScopedTestPlatform platform;
    Grelm2::PluginAudioProcessor processor;
    PluginGlobalSettings globalSettings;
    test::LoopbackHttpServer server;
    test::ScopedTempFolder markers;
    std::shared_ptr<UpdateCheckGate> gate;
    int gates = 0;
};

TEST_F (UpdateInEditor, TheProductAsksAReservedNameUntilItHasAServiceOfItsOwn)
{
    EXPECT_EQ (processor.getWebBaseURL(), "https://zelvar.example/releaseNotes/grelm2");
    EXPECT_EQ (processor.getProductPageURL(), "https://zelvar.example/product/grelm");
    EXPECT_TRUE (processor.getManualURL().toString (true).startsWith ("https://zelvar.example/"));
}

TEST_F (UpdateInEditor, TheProductsOwnCheckFailsQuietly)
{
    // The shared gate and a plain checker asking the product's address, which leads nowhere (and in
    // the tests, to nothing on loopback): the check ends without an update, and without a word.
    auto editor = openEditor ({});
    ASSERT_TRUE (editor->isHoldingUpdateTicket());
    EXPECT_EQ (editor->getUpdateChecker().getServiceURL().toString (false), processor.getWebBaseURL());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! editor->isHoldingUpdateTicket(); }));
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_FALSE (editor->getUpdateNotice().isVisible());
    EXPECT_FALSE (editor->getUpdateChecker().isUpdateAvailable());
}

TEST_F (UpdateInEditor, ANewerReleaseShowsItsChangeLogOverTheEditor)
{
    const auto releasedAnHourAgo = juce::Time::currentTimeMillis() - 3'600'000;
    server.setReply ("/svc/lastVersion.php", Reply::text ("winVersion:1.0.2;winReleaseDate:" + std::to_string (releasedAnHourAgo)));
    server.setReply ("/svc/changeLogWin.php", Reply::text (changeLogText.toStdString()));

    auto editor = openEditor (services ("/svc"));
    editor->toggle.setEnabled (false); // disabled before the notice: must stay so
    auto& notice = editor->getUpdateNotice();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return notice.isVisible(); }));
    EXPECT_EQ (notice.getTitleLabel().getText(), "An update is available: 1.0.2 (you have 1.0.1)");
    EXPECT_EQ (notice.getChangeLogView().textEditor.getText(), changeLogText);
    EXPECT_FALSE (gate->isCheckRunning());
    EXPECT_FALSE (editor->isHoldingUpdateTicket());

    // The week of the change log counts from this fetch.
    const auto fetched = globalSettings.getTree().getProperty ("lastChangeLogTime").toString().getLargeIntValue();
    EXPECT_NEAR (static_cast<double> (fetched), static_cast<double> (juce::Time::currentTimeMillis()), 10'000.0);

    // The rest of the editor does not react while it shows.
    EXPECT_FALSE (editor->knob.isEnabled());
    EXPECT_FALSE (editor->choice.isEnabled());
    const auto before = processor.getParameterTree().getParameter ("drive")->getValue();
    test::drag (editor->knob.getSlider(), { 20, 20 }, { 0, -60 });
    EXPECT_FLOAT_EQ (processor.getParameterTree().getParameter ("drive")->getValue(), before);

    // A picture of it, as a person would see it.
    const auto image = test::snapshot (*editor);
    test::writePicture (image, picturesFolder, "update-notice-over-editor");
    const auto panel = notice.getChangeLogView().getBoundsInParent(); // the notice covers the editor
    EXPECT_GT (test::countPixelsUnlike (image, notice.getChangeLogView().findColour (DisplayTextComponent::backgroundColourId), 8,
                                        panel.reduced (4)), 200); // the text is drawn

    notice.getCloseButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! notice.isVisible(); }));
    EXPECT_TRUE (editor->knob.isEnabled());
    EXPECT_TRUE (editor->choice.isEnabled());
    EXPECT_TRUE (editor->getResizerCorner()->isEnabled());
    EXPECT_FALSE (editor->toggle.isEnabled());

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, "/svc/lastVersion.php");
    EXPECT_EQ (requests[1].path, "/svc/changeLogWin.php");
}

// JUCE's VST3 hosting asks whether there is an editor by creating one and dropping it at once: that
// editor, gone inside the start delay, must not spend the day. The next editor checks.
TEST_F (UpdateInEditor, AnEditorClosedDuringTheStartDelayLeavesTheDaysCheckToTheNext)
{
    server.setReply ("/svc/lastVersion.php", Reply::text ("winVersion:1.0.1;winReleaseDate:1780000000000"));
    const auto shared = services ("/svc"); // one gate for every editor, as in one process

    auto droppedAtOnce = openEditor (shared);
    ASSERT_TRUE (droppedAtOnce->isHoldingUpdateTicket());
    EXPECT_TRUE (test::deliverPendingMessages());
    droppedAtOnce.reset();
    EXPECT_FALSE (gate->getMarkerFile().exists()); // nothing was asked: the day is not spent

    auto shown = openEditor (shared);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return server.getRequests().size() == 1; }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! shown->isHoldingUpdateTicket(); }));
    EXPECT_GT (UpdateCheckGate::readMarkerTime (gate->getMarkerFile()), 0);
    shown.reset();

    // Now the day is spent: another editor asks nothing.
    auto later = openEditor (shared);
    EXPECT_FALSE (later->isHoldingUpdateTicket());
    EXPECT_TRUE (test::runMessageLoopPastTimers (UpdateChecker::Options().startDelayMs));
    EXPECT_FALSE (later->getUpdateChecker().isBusy());
    EXPECT_EQ (server.getRequests().size(), 1u);
}

TEST_F (UpdateInEditor, AnErrorPageIsNeverShownAsAChangeLog)
{
    server.setReply ("/svc/lastVersion.php", Reply::text ("winVersion:1.0.2;winReleaseDate:" + std::to_string (juce::Time::currentTimeMillis())));
    server.setReply ("/svc/changeLogWin.php", Reply::text ("Internal Server Error: changeLogWin.php line 3", 500));

    auto editor = openEditor (services ("/svc"));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return server.getRequests().size() == 2; }));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! editor->getUpdateChecker().isBusy(); })); // the page was read
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_FALSE (editor->getUpdateNotice().isVisible());
    EXPECT_TRUE (editor->knob.isEnabled());
}

//==============================================================================
// A change log the service sends but we cannot show: the update is still told, and the log counts as
// not fetched, so the next check fetches it again.
struct RefusedLogCase
{
    const char* name;
    std::function<Reply()> reply;
    const char* storedBefore; // "lastChangeLogTime" before the check; nullptr: none

    friend void PrintTo (const RefusedLogCase& c, std::ostream* os) { *os << c.name; }
};

class RefusedChangeLogs : public UpdateInEditor, public ::testing::WithParamInterface<RefusedLogCase>
{
};

// A release older than a day: only the week since the last fetch decides whether the log is fetched.
std::string versionReleasedLastMonth()
{
    return "winVersion:1.0.2;winReleaseDate:" + std::to_string (juce::Time::currentTimeMillis() - 30LL * 86'400'000);
}

int changeLogRequests (const test::LoopbackHttpServer& server)
{
    int count = 0;
    for (const auto& r : server.getRequests())
        count += r.path == "/svc/changeLogWin.php" ? 1 : 0;
    return count;
}

TEST_P (RefusedChangeLogs, ShowTheNoticeWithoutTheLogAndAreFetchedAgain)
{
    const auto& c = GetParam();
    server.setReply ("/svc/lastVersion.php", Reply::text (versionReleasedLastMonth()));
    server.setReply ("/svc/changeLogWin.php", c.reply());
    auto& settings = globalSettings.getTree();
    if (c.storedBefore != nullptr)
        settings.setProperty ("lastChangeLogTime", c.storedBefore, nullptr);

    auto editor = openEditor (services ("/svc"));
    auto& notice = editor->getUpdateNotice();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return notice.isVisible(); }));
    EXPECT_EQ (notice.getTitleLabel().getText(), "An update is available: 1.0.2 (you have 1.0.1)");
    EXPECT_EQ (notice.getChangeLogView().textEditor.getText(), "");
    EXPECT_FALSE (editor->knob.isEnabled());
    EXPECT_EQ (changeLogRequests (server), 1);

    // Not counted as fetched: the setting is as it was.
    if (c.storedBefore != nullptr)
    {
        EXPECT_EQ (settings.getProperty ("lastChangeLogTime").toString(), juce::String (c.storedBefore));
    }
    else
    {
        EXPECT_FALSE (settings.hasProperty ("lastChangeLogTime"));
    }

    notice.getCloseButton().triggerClick();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! notice.isVisible(); }));
    EXPECT_TRUE (editor->knob.isEnabled());
    editor.reset();

    // The next day's check (a gate of its own) fetches it again.
    auto next = openEditor (services ("/svc"));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return changeLogRequests (server) == 2; }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return next->getUpdateNotice().isVisible(); }));
}

const std::string overOneMiB (1024 * 1024 + 1, 'a');

Reply floodOf (std::int64_t bytes)
{
    Reply r;
    r.kind = Reply::Kind::flood;
    r.floodBytes = bytes;
    r.sendLength = false;
    r.body = "Version 1.0.2\n- faster\n";
    return r;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RefusedChangeLogs,
    ::testing::Values (
        RefusedLogCase { "latin1Byte", [] { return Reply::text ("Version 1.0.2\n- caf\xe9 au lait"); }, "1700000000000" },
        RefusedLogCase { "zeroByte", [] { return Reply::text (std::string ("Version 1.0.2\0- faster", 22)); }, nullptr },
        RefusedLogCase { "utf16", [] { return Reply::text (std::string ("\xff\xfeV\0e\0r\0s\0i\0o\0n\0", 16)); }, "1700000000000" },
        RefusedLogCase { "utf16BigEndian", [] { return Reply::text (std::string ("\xfe\xff\0V\0e\0r\0s\0i\0o\0n", 16)); }, nullptr },
        RefusedLogCase { "overOneMegabyte", [] { return Reply::text (overOneMiB); }, "1700000000000" },
        RefusedLogCase { "overOneMegabyteUnannounced", [] { return floodOf (100LL * 1024 * 1024); }, nullptr }),
    test::CaseName());

// A log that was read counts from the start of its fetch: the next check within the week does not
// fetch it again.
TEST_F (UpdateInEditor, AChangeLogThatWasReadIsNotFetchedAgainForAWeek)
{
    server.setReply ("/svc/lastVersion.php", Reply::text (versionReleasedLastMonth()));
    server.setReply ("/svc/changeLogWin.php", Reply::text (changeLogText.toStdString()));

    auto editor = openEditor (services ("/svc"));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor->getUpdateNotice().isVisible(); }));
    const auto fetched = globalSettings.getTree().getProperty ("lastChangeLogTime").toString().getLargeIntValue();
    EXPECT_NEAR (static_cast<double> (fetched), static_cast<double> (juce::Time::currentTimeMillis()), 10'000.0);
    editor.reset();

    auto next = openEditor (services ("/svc"));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return server.getRequests().size() == 3; }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! next->isHoldingUpdateTicket(); })); // its version was read
    EXPECT_TRUE (test::deliverPendingMessages());
    EXPECT_FALSE (next->getUpdateChecker().isBusy()) << "a change log fetch started";
    EXPECT_EQ (changeLogRequests (server), 1);
    EXPECT_FALSE (next->getUpdateNotice().isVisible());
}

// The notice without its log, at the size a new instance opens at, as a person would see it.
TEST_F (UpdateInEditor, PictureOfTheNoticeWithoutItsLog)
{
    server.setReply ("/svc/lastVersion.php", Reply::text (versionReleasedLastMonth()));
    server.setReply ("/svc/changeLogWin.php", Reply::text ("Version 1.0.2\n- caf\xe9"));

    auto editor = openEditor (services ("/svc"), 0, 0);
    EXPECT_EQ (editor->getWidth(), PluginEditor::defaultWidth);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return editor->getUpdateNotice().isVisible(); }));
    test::writePicture (test::snapshot (*editor), picturesFolder, "update-notice-without-change-log");
}

TEST_F (UpdateInEditor, OpeningAndClosingDuringAStalledCheckNeverHoldTheMessageThread)
{
    server.setReply ("/svc/lastVersion.php", [] { Reply r; r.kind = Reply::Kind::stall; return r; }());

    // Things that are built once per process (fonts, the look-and-feel) are not the update check's.
    const auto lookAndFeel = PluginEditor::DefaultPluginLookAndFeel::getSharedInstance();
    globalSettings.getTree().setProperty ("checkForUpdates", "0", nullptr);
    openEditor ({}).reset();

    // A block of the message thread shows in every round; the machine's other work only in some. So
    // each figure is judged on its best round, and the worst is shown beside it. The time the message
    // thread waited for a CPU is the other work's, and is left out.
    struct Figure
    {
        double best = 1.0e9, worst = 0.0;
        void add (double ms) { best = std::min (best, ms); worst = std::max (worst, ms); }
    };
    struct Figures
    {
        Figure open, close, gap;
    };
    Figures without, with;

    // The same rounds with the check off and on, in turn, so that both see the same load: the check's
    // own work (the gate's marker, a thread started) may add less than a frame to what the editor
    // itself costs on this machine, a frame stretched in slower builds; a request that blocked would
    // add seconds.
    constexpr int heartbeats = 50;
    for (int round = 0; round < 6; ++round)
    {
        const bool checking = round % 2 == 1;
        auto& f = checking ? with : without;
        globalSettings.getTree().setProperty ("checkForUpdates", checking ? "1" : "0", nullptr);
        const auto requestsBefore = server.getRequests().size();
        auto s = services ("/svc");

        std::optional<test::OwnTimeStopwatch> held;
        held.emplace();
        auto editor = openEditor (std::move (s)); // with the check: asks the gate (and writes its marker), starts it
        f.open.add (held->elapsedMilliseconds());
        EXPECT_EQ (editor->isHoldingUpdateTicket(), checking);

        {
            Heartbeat heartbeat;
            if (checking)
            {
                EXPECT_TRUE (test::runMessageLoopUntil ([&] { return server.getRequests().size() > requestsBefore; }));
            }

            // The request hangs on the stalled server; the message thread goes on meanwhile.
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return heartbeat.beats >= heartbeats; }));
            f.gap.add (heartbeat.longestGapMs);
        }
        EXPECT_EQ (editor->isHoldingUpdateTicket(), checking); // still waiting for its answer

        const auto closedAt = Clock::now();
        held.emplace();
        editor.reset();
        f.close.add (held->elapsedMilliseconds());
        EXPECT_FALSE (gate->isCheckRunning());

        // Nothing reaches the closed editor; the request lets go of its connection.
        if (checking)
        {
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { const auto h = server.getLastHangUp(); return h.has_value() && *h >= closedAt; }));
        }
        EXPECT_TRUE (test::deliverPendingMessages());
        EXPECT_EQ (server.getRequests().size(), static_cast<size_t> (checking ? round / 2 + 1 : round / 2));
    }

    std::cout << "[ figures  ] message thread held by: editor open " << with.open.best << " ms (worst round " << with.open.worst
              << "; without the check " << without.open.best << "), close " << with.close.best << " ms (" << with.close.worst
              << "; " << without.close.best << "), longest gap between its callbacks while the check waits " << with.gap.best
              << " ms (" << with.gap.worst << "; " << without.gap.best << ")\n";
    constexpr double allowedMs = frameMs * test::timeScale;
    EXPECT_LT (with.open.best, without.open.best + allowedMs);
    EXPECT_LT (with.close.best, without.close.best + allowedMs);
    EXPECT_LT (with.gap.best, without.gap.best + allowedMs);
}
} // namespace
} // namespace zv::pluginCore
