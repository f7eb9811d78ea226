// The editor base on the product's processor, without any display.

#include "framework/PluginGlobalSettings.h"
#include "product/PluginAudioProcessor.h"
#include "support/EditorTestUtils.h"
#include "support/OwnTime.h"
#include "support/TestEditor.h"
#include "support/TestPlatform.h"
#include "support/Threads.h"
#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

namespace zv::pluginCore
{
namespace
{
using test::TestEditor;

//==============================================================================
// Stand-ins for the update check.
struct CountingGate : public UpdateCheckGate
{
    // Counts every request and grants a ticket from the base class only while grant is set, so
    // tests can check both whether the editor asked and what happens on refusal.
    std::optional<Ticket> tryBeginCheck() override
    {
        ++requests;
        return grant ? beginCheck() : std::nullopt;
    }

    bool grant = true;
    int requests = 0;
};

struct FakeChecker : public UpdateChecker
{
    using UpdateChecker::UpdateChecker;

    // Counts calls and reports success or failure as set in threadStarts; no work runs, so tests
    // send results themselves through the exposed send functions.
    bool startThread() override
    {
        ++starts;
        return threadStarts;
    }
    // Counts requested downloads without starting one.
    void startChangeLogDownload() override { ++changeLogDownloads; }

    using UpdateChecker::sendChangeLogReceived;
    using UpdateChecker::sendUpdateCheckFinished;

    bool threadStarts = true;
    int starts = 0;
    int changeLogDownloads = 0;
};

// Runs for seconds unless cancelled; its result would reach the editor if anything leaked.
struct SlowChecker : public UpdateChecker
{
    using UpdateChecker::UpdateChecker;

    // Sleeps in 5 ms steps for up to 5000 ms and stops early once the stop flag is set; it
    // captures only the shared flags, not the checker.
    bool startThread() override
    {
        return launchInBackground ([finished = finished, stopped = stopped] (const std::atomic<bool>& stop) -> Delivery
        {
            for (int waited = 0; waited < 5000 && ! stop.load(); waited += 5)
                juce::Thread::sleep (5);
            // Records whether the work ended because it was asked to stop, which the closing test
            // reads.
            stopped->store (stop.load());
            finished->store (true);
            // The delivery would send the change log "late" to any listener; the closing test
            // shows it never arrives.
            return [] (UpdateChecker& checker) { static_cast<SlowChecker&> (checker).sendChangeLogReceived ("late"); };
        });
    }

    using UpdateChecker::sendChangeLogReceived;
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>> (false);
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>> (false); // asked to, before its seconds were up
};

struct EditorBase : ::testing::Test
{
    // The global settings tree that the editor reads its default size from and writes user sizes
    // to.
    juce::ValueTree& settings() { return globalSettings.getTree(); }

    /** An editor as the processor's createEditor makes it: constructed, then finished. */
    std::unique_ptr<TestEditor> openEditor (double ratio = 0.0, PluginEditor::UpdateServices services = {})
    {
        // The same two steps the processor performs: construct, then finishCreation; tests that
        // need the state in between build TestEditor directly.
        auto editor = std::make_unique<TestEditor> (processor, std::move (services), ratio);
        editor->finishCreation();
        return editor;
    }

    // Builds services from the counting gate and a factory that creates a FakeChecker for the
    // editor.
    PluginEditor::UpdateServices fakes()
    {
        PluginEditor::UpdateServices services;
        services.gate = gate;
        services.createChecker = [this] (PluginProcessor& p)
        {
            auto checker = std::make_unique<FakeChecker> (p);
            // The flag is copied when the editor creates its checker, so a test must set
            // threadStarts before opening the editor.
            checker->threadStarts = threadStarts;
            // Raw pointer to the checker the editor owns; valid only while that editor lives.
            lastChecker = checker.get();
            return checker;
        };
        return services;
    }

    test::ScopedTestPlatform platform; // a settings file of this test's own
    Grelm2::PluginAudioProcessor processor;
    PluginGlobalSettings globalSettings;
    // Shared with the editor through the services, so the test can watch requests and whether a
    // check is running.
    std::shared_ptr<CountingGate> gate = std::make_shared<CountingGate>();
    bool threadStarts = true;
    FakeChecker* lastChecker = nullptr;
};

//==============================================================================
struct SizeCase
{
    const char* name;
    int storedWidth, storedHeight;
    const char* settingWidth;  // null: absent
    // Same convention as the width: null leaves defaultHeight unset.
    const char* settingHeight;
    int expectedWidth, expectedHeight;

    friend void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }
};

class InitialSize : public EditorBase, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P (InitialSize, ComesFromTheStoredSizeThenTheSettingsThenTheDefault)
{
    const auto& c = GetParam();
    // A size of -1 by -1 counts as nothing stored, as the nothingStored case shows.
    processor.setEditorSize (c.storedWidth, c.storedHeight);
    // Settings are written as text, the form the editor reads back.
    if (c.settingWidth != nullptr)
        settings().setProperty ("defaultWidth", c.settingWidth, nullptr);
    if (c.settingHeight != nullptr)
        settings().setProperty ("defaultHeight", c.settingHeight, nullptr);

    auto editor = openEditor();
    EXPECT_EQ (editor->getWidth(), c.expectedWidth);
    EXPECT_EQ (editor->getHeight(), c.expectedHeight);
    // The size the editor opens at is written back to the processor as well.
    EXPECT_EQ (processor.getEditorWidth(), c.expectedWidth);
    EXPECT_EQ (processor.getEditorHeight(), c.expectedHeight);
}

// The cases give the order. A stored 800 by 600 beats settings of 1300 by 700. A stored width of 0
// is not used, so the width comes from the setting 1200 and the stored height 600 stays. Setting
// text counts only as a whole positive int: " 1300 " works, while "1200px", "abc", "0", "-4" and a
// value beyond int fall back to 1050 or 900 for that side. Stored sizes are clamped: 100 by 150
// opens at 200 by 200, and 20000 by 12000 at 10000 by 10000.
INSTANTIATE_TEST_SUITE_P (
    Cases, InitialSize,
    ::testing::Values (SizeCase { "nothingStored", -1, -1, nullptr, nullptr, 1050, 900 },
                       SizeCase { "storedSize", 800, 600, "1300", "700", 800, 600 },
                       SizeCase { "storedZeroWidthSettingText", 0, 600, "1200", nullptr, 1200, 600 },
                       SizeCase { "settingsOnly", -1, -1, "1300", "700", 1300, 700 },
                       SizeCase { "settingWithSpaces", -1, -1, " 1300 ", nullptr, 1300, 900 },
                       SizeCase { "settingNotANumber", -1, -1, "abc", "wide", 1050, 900 },
                       SizeCase { "settingWithUnit", -1, -1, "1200px", nullptr, 1050, 900 },
                       SizeCase { "settingZero", -1, -1, "0", "-4", 1050, 900 },
                       SizeCase { "settingBeyondInt", -1, -1, "99999999999", nullptr, 1050, 900 },
                       SizeCase { "belowTheLimits", 100, 150, nullptr, nullptr, 200, 200 },
                       SizeCase { "aboveTheLimits", 20000, 12000, nullptr, nullptr, 10000, 10000 }),
    test::CaseName());

TEST_F (EditorBase, AFixedRatioReshapesTheDefaultSize)
{
    auto editor = openEditor (2.54);
    // With a ratio of 2.54 the default 1050 by 900 keeps one side: either width 1050 and height
    // about 413, or height 900 and width about 2286.
    const auto ratio = static_cast<double> (editor->getWidth()) / editor->getHeight();
    EXPECT_NEAR (ratio, 2.54, 0.01);
    EXPECT_TRUE (editor->getWidth() == 1050 || editor->getHeight() == 900) << editor->getBounds().toString();
    EXPECT_EQ (processor.getEditorWidth(), editor->getWidth());
}

TEST_F (EditorBase, WithoutADisplayTheSizeIsKeptNotShrunkToNothing)
{
    // Without a primary display the editor has no screen to fit, so the stored size must pass
    // through unchanged.
    ASSERT_EQ (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr) << "this program runs headless";
    processor.setEditorSize (1400, 800);

    auto editor = openEditor();
    EXPECT_FALSE (editor->getCurrentDisplay().has_value());
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1400, 800));
    EXPECT_EQ (processor.getEditorWidth(), 1400);
    EXPECT_EQ (processor.getEditorHeight(), 800);

    // Resizes after creation still reach the processor.
    editor->setSize (1500, 900);
    EXPECT_EQ (processor.getEditorWidth(), 1500);
}

// An editor that is not on the screen is resized by no user: the processor keeps its size (the host's
// state carries it), the per-user default stays as it was, before creation has finished and after.
TEST_F (EditorBase, ResizesOfAnEditorNotOnTheScreenReachOnlyTheProcessor)
{
    auto editor = std::make_unique<TestEditor> (processor);
    // Before finishCreation a resize reaches the processor but not the settings.
    editor->setSize (640, 480);
    EXPECT_EQ (processor.getEditorWidth(), 640);
    EXPECT_FALSE (settings().hasProperty ("defaultWidth"));

    editor->finishCreation();
    EXPECT_TRUE (editor->isCreationFinished());
    EXPECT_FALSE (settings().hasProperty ("defaultWidth")); // restoring is no user resize

    editor->setSize (1111, 777);
    // Runs the loop past the settle and hold delays, so any timer that could store a user size has
    // had its chance.
    EXPECT_TRUE (test::runMessageLoopPastTimers (PluginEditor::userSizeSettleMs));
    EXPECT_TRUE (test::runMessageLoopPastTimers (PluginEditor::userSizeHoldMs));
    EXPECT_EQ (processor.getEditorWidth(), 1111);
    EXPECT_EQ (processor.getEditorHeight(), 777);
    EXPECT_FALSE (settings().hasProperty ("defaultWidth"));
    EXPECT_FALSE (settings().hasProperty ("defaultHeight"));
}

// The resizer corner is the user's, on the screen or not: the size it is dragged to is the default at
// once, and a new instance without a stored size opens at it.
TEST_F (EditorBase, ASizeDraggedWithTheCornerIsTheDefaultForNewInstances)
{
    processor.setEditorSize (1000, 600);
    auto editor = openEditor();
    // The resizer corner; dragging it counts as a user resize even without a screen.
    auto* corner = editor->getResizerCorner();
    ASSERT_NE (corner, nullptr);

    // The drag offset of 111 by 177 turns 1000 by 600 into 1111 by 777.
    test::drag (*corner, { 5.0f, 5.0f }, { 111.0f, 177.0f });
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1111, 777));
    EXPECT_EQ (processor.getEditorWidth(), 1111);
    // Written as text at once, with no timer wait.
    EXPECT_EQ (settings().getProperty ("defaultWidth").toString(), "1111");
    EXPECT_EQ (settings().getProperty ("defaultHeight").toString(), "777");

    editor.reset();
    // A new processor with no stored size falls back to the saved default.
    Grelm2::PluginAudioProcessor second;
    TestEditor another (second);
    another.finishCreation();
    EXPECT_EQ (another.getBounds(), juce::Rectangle<int> (0, 0, 1111, 777));
}

TEST_F (EditorBase, TheSizeTravelsWithTheHostState)
{
    {
        auto editor = openEditor();
        // The editor is destroyed before saving, so the size must already be in the processor.
        editor->setSize (1234, 567);
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    Grelm2::PluginAudioProcessor restored;
    // Restoring the state alone brings back the size, before any editor exists.
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_EQ (restored.getEditorWidth(), 1234);
    EXPECT_EQ (restored.getEditorHeight(), 567);

    TestEditor editor (restored);
    editor.finishCreation();
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1234, 567));
}

TEST_F (EditorBase, TheResizerCornerIsFivePercentOfTheHeightAtTheBottomRight)
{
    processor.setEditorSize (1000, 600);
    auto editor = openEditor();
    auto* corner = editor->getResizerCorner();
    ASSERT_NE (corner, nullptr);
    // Five percent of the 600 height is 30, so the 30 by 30 corner sits at x = 1000 − 30 = 970 and
    // y = 600 − 30 = 570.
    EXPECT_EQ (corner->getBounds(), juce::Rectangle<int> (970, 570, 30, 30));
    // Kept in front of its siblings, so children added later do not cover it.
    EXPECT_TRUE (corner->isAlwaysOnTop());
}

TEST_F (EditorBase, TheLookAndFeelIsToldTheEditorSize)
{
    processor.setEditorSize (900, 500);
    auto editor = openEditor();
    // The editor's look-and-feel must be the framework's class, which records the editor size.
    auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_EQ (lookAndFeel->getEditorWidth(), 900);
    EXPECT_EQ (lookAndFeel->getEditorHeight(), 500);
}

// The processor's createEditor builds the product editor, then finishes it.
TEST_F (EditorBase, TheProcessorFinishesTheEditorItCreates)
{
    struct ProcessorWithTestEditor : public Grelm2::PluginAudioProcessor
    {
        // Overrides only the construction of the product editor; createEditorIfNeeded still goes
        // through the processor's own path, which must call finishCreation.
        juce::AudioProcessorEditor* createPluginEditor() override { return new TestEditor (*this); }
    } owner;
    owner.initialise();

    auto* editor = dynamic_cast<TestEditor*> (owner.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isCreationFinished());
    // Nothing is stored and no settings are set, so the editor opens at the default 1050 by 900.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1050, 900));

    // Tells the processor its editor is going before deleting it, as JUCE expects for an editor
    // obtained from createEditorIfNeeded.
    owner.editorBeingDeleted (editor);
    delete editor;
}

//==============================================================================
struct ParameterIndexCase
{
    const char* name;
    // Picks the component from a newly opened editor, so a case can also change the component
    // before the lookup.
    std::function<juce::Component& (TestEditor&)> component;
    const char* parameterID; // null: -1

    friend void PrintTo (const ParameterIndexCase& c, std::ostream* os) { *os << c.name; }
};

class ControlParameterIndex : public EditorBase, public ::testing::WithParamInterface<ParameterIndexCase>
{
};

TEST_P (ControlParameterIndex, MapsAChildControlToItsParameter)
{
    auto editor = openEditor();
    auto& component = GetParam().component (*editor);
    // The expected value is the parameter's index in the processor's tree, or -1 when the case
    // names no parameter.
    const auto expected = GetParam().parameterID != nullptr
                              ? processor.getParameterTree().getParameter (GetParam().parameterID)->getParameterIndex()
                              : -1;
    EXPECT_EQ (editor->getControlParameterIndex (component), expected);
}

// A knob's slider and its caption both map to drive, and tab 1 maps to the filter type. A
// component whose ID names a parameter maps to that parameter. An ID naming none, a control with
// no link and the editor itself each give -1.
INSTANTIATE_TEST_SUITE_P (
    Controls, ControlParameterIndex,
    ::testing::Values (
        ParameterIndexCase { "knobSlider", [] (TestEditor& e) -> juce::Component& { return e.knob.getSlider(); }, "drive" },
        ParameterIndexCase { "knobCaption", [] (TestEditor& e) -> juce::Component& { return e.knob.getCaption(); }, "drive" },
        ParameterIndexCase { "switchButton", [] (TestEditor& e) -> juce::Component& { return e.toggle.getButton(); }, "filterEnabled" },
        ParameterIndexCase { "choiceBox", [] (TestEditor& e) -> juce::Component& { return e.choice.getComboBox(); }, "oversampling" },
        ParameterIndexCase { "tab", [] (TestEditor& e) -> juce::Component& { return e.tabs[1]; }, "filterType" },
        ParameterIndexCase { "namedComponent", [] (TestEditor& e) -> juce::Component& { return e.named; }, "compAmount" },
        ParameterIndexCase { "unknownName", [] (TestEditor& e) -> juce::Component& { e.named.setComponentID ("noSuchParameter"); return e.named; }, nullptr },
        ParameterIndexCase { "unnamed", [] (TestEditor& e) -> juce::Component& { return e.button; }, nullptr },
        ParameterIndexCase { "editorItself", [] (TestEditor& e) -> juce::Component& { return e; }, nullptr }),
    test::CaseName());

//==============================================================================
using UpdateCheck = EditorBase;

TEST_F (UpdateCheck, AGrantedCheckHoldsItsTicketUntilTheResultArrives)
{
    auto editor = openEditor (0.0, fakes());
    // Opening the editor asked the gate once and started the checker once.
    EXPECT_EQ (gate->requests, 1);
    EXPECT_EQ (lastChecker->starts, 1);
    EXPECT_TRUE (editor->isHoldingUpdateTicket());
    EXPECT_TRUE (gate->isCheckRunning());
    // The checker is pointed at the processor's web base URL.
    EXPECT_EQ (lastChecker->getBaseURL().toString (false), processor.getWebBaseURL());

    // A result with no update ends the check and returns the ticket, and no change log is fetched.
    lastChecker->sendUpdateCheckFinished (false, 0);
    EXPECT_FALSE (editor->isHoldingUpdateTicket());
    EXPECT_FALSE (gate->isCheckRunning());
    EXPECT_EQ (lastChecker->changeLogDownloads, 0);
}

TEST_F (UpdateCheck, AThreadThatDoesNotStartGivesTheTicketBackAtOnce)
{
    // Makes the checker's thread fail to start.
    threadStarts = false;
    auto editor = openEditor (0.0, fakes());
    EXPECT_EQ (lastChecker->starts, 1);
    EXPECT_FALSE (editor->isHoldingUpdateTicket());
    EXPECT_FALSE (gate->isCheckRunning());
}

TEST_F (UpdateCheck, NoTicketStartsNothing)
{
    gate->grant = false;
    auto editor = openEditor (0.0, fakes());
    EXPECT_EQ (gate->requests, 1);
    // Without a ticket the checker is created but never started.
    EXPECT_EQ (lastChecker->starts, 0);
}

TEST_F (UpdateCheck, OnlyTheExactSettingOneKeepsTheCheckOn)
{
    // Each of these values turns the check off: the gate is not even asked and no checker starts.
    for (const auto* value : { "0", "true", "yes", "" })
    {
        settings().setProperty ("checkForUpdates", value, nullptr);
        // Reset each round, since the same gate serves every editor opened in the loop.
        gate->requests = 0;
        auto editor = openEditor (0.0, fakes());
        EXPECT_EQ (gate->requests, 0) << value;
        EXPECT_EQ (lastChecker->starts, 0) << value;

        // The notice is prepared all the same.
        EXPECT_EQ (editor->getUpdateNotice().getDownloadPage().toString (false), processor.getProductPageURL());
        EXPECT_TRUE (editor->getUpdateNotice().getTitleLabel().getText().contains ("1.0.1"));
    }
}

struct ChangeLogCase
{
    const char* name;
    juce::int64 releaseAge;    // milliseconds before now
    juce::int64 lastFetchAge;  // milliseconds before now; below 0: that far in the future
    const char* lastFetchText; // overrides lastFetchAge when set
    bool fetched;

    friend void PrintTo (const ChangeLogCase& c, std::ostream* os) { *os << c.name; }
};

class ChangeLogFetch : public EditorBase, public ::testing::WithParamInterface<ChangeLogCase>
{
};

constexpr juce::int64 hourMs = 3'600'000;
constexpr juce::int64 dayMs = 24 * hourMs;

TEST_P (ChangeLogFetch, FollowsTheReleaseAgeAndTheLastFetch)
{
    const auto& c = GetParam();
    // The fetch time is written relative to the real clock, because the editor compares against
    // the real time.
    const auto now = juce::Time::currentTimeMillis();
    settings().setProperty ("lastChangeLogTime",
                            c.lastFetchText != nullptr ? juce::String (c.lastFetchText) : juce::String (now - c.lastFetchAge),
                            nullptr);

    auto editor = openEditor (0.0, fakes());
    const auto beforeTheResult = juce::Time::currentTimeMillis();
    // The release time is also relative to now; receiving an available update is what triggers the
    // schedule decision.
    lastChecker->sendUpdateCheckFinished (true, now - c.releaseAge);
    const auto afterTheResult = juce::Time::currentTimeMillis();

    // The fetched cases are exactly those the schedule rule counts as due.
    EXPECT_EQ (lastChecker->changeLogDownloads, c.fetched ? 1 : 0);
    if (c.fetched)
    {
        // The week counts from the start of this fetch (however long opening the editor took).
        const auto stored = settings().getProperty ("lastChangeLogTime").toString().getLargeIntValue();
        // The new fetch time must fall within the window around the result, not at the earlier
        // moment the editor opened.
        EXPECT_GE (stored, beforeTheResult);
        EXPECT_LE (stored, afterTheResult);
    }
}

// The rows follow the schedule rule through the editor: a fetch time that is empty, unreadable, in
// the future or at the largest value counts as never fetched.
INSTANTIATE_TEST_SUITE_P (
    Cases, ChangeLogFetch,
    ::testing::Values (ChangeLogCase { "releaseUnderADayOldFetchedYesterday", 23 * hourMs, dayMs, nullptr, true },
                       ChangeLogCase { "olderReleaseFetchedYesterday", 30 * dayMs, dayMs, nullptr, false },
                       ChangeLogCase { "olderReleaseFetchedEightDaysAgo", 30 * dayMs, 8 * dayMs, nullptr, true },
                       ChangeLogCase { "neverFetched", 30 * dayMs, 0, "", true },
                       ChangeLogCase { "unreadableFetchTime", 30 * dayMs, 0, "soon", true },
                       ChangeLogCase { "fetchTimeInTheFuture", 30 * dayMs, -300 * dayMs, nullptr, true },
                       ChangeLogCase { "fetchTimeAtTheEndOfTime", 30 * dayMs, 0, "9223372036854775807", true }),
    test::CaseName());

TEST_F (UpdateCheck, NoUpdateMeansNoChangeLog)
{
    auto editor = openEditor (0.0, fakes());
    // With no update there is no fetch, and no fetch time is recorded either.
    lastChecker->sendUpdateCheckFinished (false, juce::Time::currentTimeMillis());
    EXPECT_EQ (lastChecker->changeLogDownloads, 0);
    EXPECT_FALSE (settings().hasProperty ("lastChangeLogTime"));
}

TEST_F (UpdateCheck, AnEmptyChangeLogShowsNothing)
{
    auto editor = openEditor (0.0, fakes());
    // An empty change log leaves the notice hidden.
    lastChecker->sendChangeLogReceived ({});
    EXPECT_FALSE (editor->getUpdateNotice().isVisible());
}

TEST_F (UpdateCheck, TheNoticeBlocksTheEditorAndClosingRestoresWhatWasEnabled)
{
    auto editor = openEditor (0.0, fakes());
    editor->toggle.setEnabled (false); // disabled before the notice: must stay so

    // A non-empty change log shows the notice over the whole editor and disables the controls
    // under it.
    lastChecker->sendChangeLogReceived ("Version 1.0.2\n- faster");
    auto& notice = editor->getUpdateNotice();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (notice.isEnabled());
    EXPECT_EQ (notice.getChangeLogView().textEditor.getText(), "Version 1.0.2\n- faster");
    EXPECT_EQ (notice.getBounds(), editor->getLocalBounds());
    EXPECT_FALSE (editor->knob.isEnabled());
    EXPECT_FALSE (editor->choice.isEnabled());

    // A click on a control does nothing while the notice is up.
    const auto before = processor.getParameterTree().getParameter ("drive")->getValue();
    // A drag of 60 pixels upwards would change drive if the slider took input.
    test::drag (editor->knob.getSlider(), { 20, 20 }, { 0, -60 });
    EXPECT_FLOAT_EQ (processor.getParameterTree().getParameter ("drive")->getValue(), before);

    notice.getCloseButton().triggerClick();
    // The notice hides asynchronously, so the loop runs until it is gone.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! notice.isVisible(); }));
    EXPECT_TRUE (editor->knob.isEnabled());
    EXPECT_TRUE (editor->choice.isEnabled());
    // Only the controls the notice disabled come back; the toggle that was disabled beforehand
    // stays disabled.
    EXPECT_FALSE (editor->toggle.isEnabled());
}

TEST_F (UpdateCheck, ClosingTheEditorNeverWaitsForTheCheck)
{
    std::shared_ptr<std::atomic<bool>> finished, stopped;
    PluginEditor::UpdateServices services;
    services.gate = gate;
    // Captures the slow checker's shared flags, so they outlive both the editor and the checker it
    // owns.
    services.createChecker = [&] (PluginProcessor& p)
    {
        auto checker = std::make_unique<SlowChecker> (p);
        finished = checker->finished;
        stopped = checker->stopped;
        return checker;
    };

    auto editor = openEditor (0.0, services);
    ASSERT_TRUE (editor->isHoldingUpdateTicket());
    // Waits until a thread with the updater's name exists, so the close below happens while the
    // work runs.
    ASSERT_TRUE (test::runMessageLoopUntil ([] { return test::countThreadsNamed ("Web Updater") >= 1; })); // at work

    // Waiting for the work would take seconds; what the message thread itself spends is counted, not
    // what a busy machine keeps it waiting for a CPU.
    const test::OwnTimeStopwatch closing;
    editor.reset();
    // 100 ms of the message thread's own time is far below the 5 seconds the work could run.
    EXPECT_LT (closing.elapsedMilliseconds(), 100.0);
    EXPECT_FALSE (gate->isCheckRunning()); // the ticket went with the editor

    // The work is stopped before its seconds are up; a result it posted would reach a destroyed editor.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return finished->load() && test::countThreadsNamed ("Web Updater") == 0; }));
    EXPECT_TRUE (stopped->load()) << "the work ran its whole time";
    // Delivers pending messages; the late delivery must be dropped without reaching the destroyed
    // editor.
    EXPECT_TRUE (test::deliverPendingMessages());
}
} // namespace
} // namespace zv::pluginCore
