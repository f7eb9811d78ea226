// What undo holds around what is no step of the user's: a host's restore (on its own thread or on the
// message thread) and a paste end the history, and a new instance has nothing to undo, whatever state
// it started from. The user's edits are made as a control makes them: a transaction, then a gesture.

#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/PresetsHelpers.h"
#include "support/ProcessorFixture.h"

#include <functional>
#include <map>
#include <optional>
#include <thread>

using namespace zv::test;

namespace
{
/** Long enough for anything JUCE's parameter tree does on its timer (at most every 500 ms). */
constexpr int treeTimerMs = 600;

struct UndoHistory : public ::testing::Test
{
    ScopedTestPlatform platform;
    std::unique_ptr<ProcessorFixture> fixture = std::make_unique<ProcessorFixture>();

    zv::Grelm2::PluginAudioProcessor& processor() { return fixture->processor; }
    zv::pluginCore::PresetsManager& presets() { return processor().getPresetsManager(); }
    juce::UndoManager& undo() { return processor().getUndoManager(); }
    float real (const char* id) { return fixture->real (id); }
    juce::RangedAudioParameter& parameter (const char* id) { return *processor().getParameterTree().getParameter (id); }

    /** A value set as a host sets it: no gesture, on the calling thread. */
    void setFromHost (const char* id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    /** A user preset with these values (the others as they are now). */
    juce::File presetWith (const char* name, const std::map<const char*, float>& values)
    {
        for (const auto& [id, value] : values)
            fixture->set (id, value);
        const auto file = presets().getPaths().userPresetsFolder.getChildFile (juce::String (name) + ".zvpreset");
        EXPECT_TRUE (presets().savePresetToFile (file, false));
        return file;
    }

    /** A knob's edit: a step of its own. */
    void edit (const char* id, float value)
    {
        auto* parameter = processor().getParameterTree().getParameter (id);
        undo().beginNewTransaction();
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }

    /** A user's pause: whatever is done late has been done. */
    static void pause() { ASSERT_TRUE (runMessageLoopPastTimers (treeTimerMs)); }

    /** A host's state of another instance with these values. */
    static juce::MemoryBlock stateWith (const std::map<const char*, float>& values)
    {
        ProcessorFixture other;
        for (const auto& [id, value] : values)
            other.set (id, value);
        juce::MemoryBlock block;
        other.processor.getStateInformation (block);
        return block;
    }

    /** The state a host saves now. */
    std::unique_ptr<juce::XmlElement> savedState()
    {
        juce::MemoryBlock block;
        processor().getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }

    /** A parameter's value in the state a host saves now. */
    float saved (const char* id)
    {
        const auto xml = savedState();
        const auto* params = xml != nullptr ? xml->getChildByName ("PARAMS") : nullptr;
        const auto* param = params != nullptr ? params->getChildByAttribute ("id", id) : nullptr;
        return param != nullptr ? static_cast<float> (param->getDoubleAttribute ("value")) : -1.0f;
    }

    void expectValues (float drive, float crush)
    {
        EXPECT_NEAR (real ("drive"), drive, 1e-3f);
        EXPECT_NEAR (real ("crush"), crush, 1e-3f);
        EXPECT_NEAR (saved ("drive"), drive, 1e-3f);
        EXPECT_NEAR (saved ("crush"), crush, 1e-3f);
    }
};

struct RestoreCase
{
    const char* name;
    bool onHostThread;
    bool pauseBeforeUndo;
};

struct AfterARestore : public UndoHistory, public ::testing::WithParamInterface<RestoreCase>
{
};

// A knob step, a restore, an undo: the restored sound stays, and the step before it is gone (undone,
// it would mix with the restored values); an edit after the restore is a step of the new history.
TEST_P (AfterARestore, UndoNeverReachesBackPastIt)
{
    edit ("drive", 70.0f);
    pause();
    const auto state = stateWith ({ { "crush", 9.0f }, { "drive", 33.0f } });

    const auto restore = [&] { processor().setStateInformation (state.getData(), static_cast<int> (state.getSize())); };
    if (GetParam().onHostThread)
        std::thread (restore).join();
    else
        restore();

    if (GetParam().pauseBeforeUndo)
        pause();

    processor().undo();
    expectValues (33.0f, 9.0f);
    processor().redo();
    expectValues (33.0f, 9.0f);
    EXPECT_FALSE (undo().canUndo());

    edit ("crush", 50.0f);
    processor().undo();
    expectValues (33.0f, 9.0f);
    EXPECT_FALSE (undo().canUndo());
    processor().redo();
    expectValues (33.0f, 50.0f);
}

INSTANTIATE_TEST_SUITE_P (
    EitherThread, AfterARestore,
    ::testing::Values (RestoreCase { "messageThread", false, true }, RestoreCase { "messageThreadUndoAtOnce", false, false },
                       RestoreCase { "hostThread", true, true }, RestoreCase { "hostThreadUndoAtOnce", true, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// A paste makes no step of its own: undo and redo after it never bring back a sound from before it
// mixed with it, nor lose the pasted one.
TEST_F (UndoHistory, APasteEndsTheHistory)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard needs a display";

    fixture->set ("drive", 30.0f);
    const auto file = presets().getPaths().userPresetsFolder.getChildFile ("Thirty.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (file, false));
    fixture->set ("drive", 0.0f);
    pause();
    undo().clearUndoHistory();

    ASSERT_TRUE (presets().loadPresetFile (file, &undo()));
    presets().copyPresetToClipboard();
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    edit ("drive", 54.0f);
    pause();
    // The clipboard is the display's, which other programs (tests run alongside) may fill meanwhile:
    // what was copied goes back on it right before the paste.
    juce::SystemClipboard::copyTextToClipboard (copied);
    presets().pastePresetFromClipboard();
    pause();
    EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);

    for (const auto* press : { "undo", "undo", "redo", "redo" })
    {
        SCOPED_TRACE (press);
        juce::String (press) == "undo" ? processor().undo() : processor().redo();
        EXPECT_NEAR (real ("drive"), 30.0f, 1e-3f);
        EXPECT_NEAR (saved ("drive"), 30.0f, 1e-3f);
    }
    EXPECT_FALSE (undo().canUndo());
    EXPECT_FALSE (undo().canRedo());
}

// A new instance has nothing to undo: neither the default preset it loads nor a state the host then
// restores is a step of the user's.
TEST_F (UndoHistory, ANewInstanceHasNothingToUndo)
{
    const auto restored = stateWith ({ { "drive", 68.0f }, { "crush", 12.0f } });
    fixture->set ("drive", 40.0f);
    const auto file = presets().getPaths().userPresetsFolder.getChildFile ("Forty.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (file, false));
    ASSERT_TRUE (presets().setAsDefaultPreset (file));

    for (const bool restore : { false, true })
    {
        SCOPED_TRACE (restore ? "restored by the host" : "with its default preset");
        ProcessorFixture fresh;
        auto& freshUndo = fresh.processor.getUndoManager();
        if (restore)
            fresh.processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
        pause();

        const auto drive = restore ? 68.0f : 40.0f;
        EXPECT_NEAR (fresh.real ("drive"), drive, 1e-3f);
        EXPECT_FALSE (freshUndo.canUndo());
        fresh.processor.undo();
        EXPECT_NEAR (fresh.real ("drive"), drive, 1e-3f);
        EXPECT_EQ (fresh.processor.getPresetsManager().getCurrentPresetFile(), file);
        EXPECT_FALSE (fresh.processor.getPresetsManager().isDirty());
    }
}

//==============================================================================
// A host moving a parameter while the user holds another (JUCE's VST3 wrapper delivers a change from the
// host's own window on the message thread) is no part of the user's step: undo takes back the user's
// knob only, whether it comes after the gesture ended or while it is still open (a wheel burst).
struct HostChangeCase
{
    const char* name;
    bool gestureEndsBeforeUndo;
};

struct AHostsChangeDuringTheUsersGesture : public UndoHistory, public ::testing::WithParamInterface<HostChangeCase>
{
};

TEST_P (AHostsChangeDuringTheUsersGesture, IsNoPartOfTheStep)
{
    const auto driveBefore = real ("drive");
    auto& drive = parameter ("drive");

    undo().beginNewTransaction();
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (drive.convertTo0to1 (40.0f));
    setFromHost ("crush", 70.0f);
    drive.setValueNotifyingHost (drive.convertTo0to1 (60.0f));
    if (GetParam().gestureEndsBeforeUndo)
        drive.endChangeGesture();

    processor().undo();
    EXPECT_NEAR (real ("drive"), driveBefore, 1e-3f);
    EXPECT_NEAR (real ("crush"), 70.0f, 1e-3f) << "the host's change was undone with the user's";
    EXPECT_FALSE (undo().canUndo());
    processor().redo();
    EXPECT_NEAR (real ("drive"), 60.0f, 1e-3f);
    EXPECT_NEAR (real ("crush"), 70.0f, 1e-3f);

    if (! GetParam().gestureEndsBeforeUndo)
        drive.endChangeGesture();
}

INSTANTIATE_TEST_SUITE_P (UndoHistory, AHostsChangeDuringTheUsersGesture,
                          ::testing::Values (HostChangeCase { "gestureEnded", true }, HostChangeCase { "gestureStillOpen", false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// JUCE tells a parameter's listeners, then the processor's, under that parameter's lock, which the audio
// thread takes to deliver the host's automation of it. From the first of those calls to the last, an
// edit leaves the undo history as it was and allocates nothing, even the first edit after many undone
// loads (whose kept states it throws away); an undo right after it takes back exactly that edit.
struct ListenerCallWatch : public juce::AudioProcessorParameter::Listener, public juce::AudioProcessorListener
{
    ListenerCallWatch (juce::UndoManager& u, int watchedIndex) : undoManager (u), index (watchedIndex) {}

    // A parameter listener added after the processor's own is told first...
    void parameterValueChanged (int changed, float) override
    {
        if (changed != index)
            return;
        allocations.emplace();
        unitsAtFirst = undoManager.getNumberOfUnitsTakenUpByStoredCommands();
        redoAtFirst = undoManager.canRedo();
    }

    void parameterGestureChanged (int, bool) override {}

    // ...and a processor listener last, under the same lock.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int changed, float) override
    {
        if (changed != index || ! allocations.has_value())
            return;
        allocated = allocations->count();
        allocations.reset();
        unitsAtLast = undoManager.getNumberOfUnitsTakenUpByStoredCommands();
        redoAtLast = undoManager.canRedo();
        ++calls;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::UndoManager& undoManager;
    const int index;
    std::optional<zv::test::ScopedAllocationCount> allocations;
    int unitsAtFirst = -1, unitsAtLast = -2, calls = 0;
    bool redoAtFirst = false, redoAtLast = false;
    size_t allocated = 0;
};

TEST_F (UndoHistory, AnEditDoesNothingToTheHistoryWhileJuceHoldsTheParametersLock)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < 8; ++i)
        files.add (presetWith (("P" + juce::String (i)).toRawUTF8(), { { "crush", 10.0f + static_cast<float> (i) } }));
    undo().clearUndoHistory();
    for (const auto& file : files)
        ASSERT_TRUE (presets().loadPresetFile (file, &undo()));
    for (int i = 0; i < files.size(); ++i)
        processor().undo();
    ASSERT_TRUE (undo().canRedo());
    const auto crushBefore = real ("crush");
    setFromHost ("drive", 5.0f); // JUCE's own listener lists take their room on a first call
    const auto driveBefore = real ("drive");

    auto& drive = parameter ("drive");
    ListenerCallWatch watch (undo(), drive.getParameterIndex());
    drive.addListener (&watch);
    processor().addListener (&watch);

    undo().beginNewTransaction();
    drive.beginChangeGesture();
    drive.setValueNotifyingHost (drive.convertTo0to1 (64.0f));
    drive.endChangeGesture();

    drive.removeListener (&watch);
    processor().removeListener (&watch);
    ASSERT_EQ (watch.calls, 1);
    EXPECT_EQ (watch.allocated, 0u);
    EXPECT_EQ (watch.unitsAtLast, watch.unitsAtFirst);
    EXPECT_TRUE (watch.redoAtFirst);
    EXPECT_TRUE (watch.redoAtLast) << "the undone loads were thrown away under the lock";

    processor().undo();
    EXPECT_NEAR (real ("drive"), driveBefore, 1e-3f);
    EXPECT_NEAR (real ("crush"), crushBefore, 1e-3f);
    processor().redo();
    EXPECT_NEAR (real ("drive"), 64.0f, 1e-3f);
    EXPECT_FALSE (undo().canRedo()) << "the edit ends what could be redone";
}

//==============================================================================
// A preset load right after a host's restore on its own thread, with no message loop between (as when
// the load waited for the restore's lock): the load is a step of the history the restore began, and
// undo brings the restored sound back. "Save as" makes its file current through the same load.
struct LoadCase
{
    const char* name;
    std::function<bool (UndoHistory&, const juce::File& preset)> load;
};

struct RightAfterAHostThreadRestore : public UndoHistory, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P (RightAfterAHostThreadRestore, ALoadIsAStepOfTheNewHistory)
{
    const auto preset = presetWith ("Twenty", { { "drive", 20.0f }, { "crush", 2.0f } });
    const auto presetBefore = presetWith ("Before", {});
    edit ("crush", 50.0f);
    const auto state = stateWith ({ { "crush", 9.0f }, { "drive", 33.0f } });

    std::thread ([&] { processor().setStateInformation (state.getData(), static_cast<int> (state.getSize())); }).join();
    ASSERT_TRUE (GetParam().load (*this, preset));
    const auto loaded = presets().getCurrentPresetFile();
    ASSERT_NE (loaded, presetBefore);

    processor().undo();
    EXPECT_EQ (presets().getCurrentPresetFile(), presetBefore);
    expectValues (33.0f, 9.0f);
    EXPECT_FALSE (undo().canUndo()) << "the step before the restore is still there";
    processor().redo();
    EXPECT_EQ (presets().getCurrentPresetFile(), loaded);
}

INSTANTIATE_TEST_SUITE_P (
    UndoHistory, RightAfterAHostThreadRestore,
    ::testing::Values (LoadCase { "load", [] (UndoHistory& f, const juce::File& preset) { return f.presets().loadPresetFile (preset, &f.undo()); } },
                       LoadCase { "saveAs", [] (UndoHistory& f, const juce::File& preset)
                                  {
                                      return f.presets().savePresetToFile (preset.getSiblingFile ("Mine.zvpreset"), true);
                                  } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// The host's automation moving a parameter while the user's load, the undo of a load or an A/B switch
// applies a state (made to come inside it here, from a thread of its own, as the audio thread's would):
// the preset ends marked modified, and the state a host saves then says so, with the automated value.
struct ActionCase
{
    const char* name;
    std::function<void (UndoHistory&, const juce::File& preset)> prepare, act;
};

struct AnotherThreadsChangeInside : public UndoHistory, public ::testing::WithParamInterface<ActionCase>
{
    /** Once armed, the next change of the watched parameter on the message thread (the action applying
        its state) waits while another thread moves crush. */
    struct MidwayAutomation : public juce::AudioProcessorParameter::Listener
    {
        MidwayAutomation (juce::RangedAudioParameter& watchedParameter, juce::RangedAudioParameter& automatedParameter)
            : watched (watchedParameter), automated (automatedParameter)
        {
            watched.addListener (this);
        }
        ~MidwayAutomation() override { watched.removeListener (this); }

        void parameterValueChanged (int, float) override
        {
            if (! armed || ! juce::MessageManager::existsAndIsCurrentThread())
                return;
            armed = false;
            std::thread ([this] { automated.setValueNotifyingHost (automated.convertTo0to1 (77.0f)); }).join();
            ++times;
        }
        void parameterGestureChanged (int, bool) override {}

        juce::RangedAudioParameter& watched;
        juce::RangedAudioParameter& automated;
        bool armed = false;
        int times = 0;
    };
};

TEST_P (AnotherThreadsChangeInside, LeavesThePresetMarkedModified)
{
    // The state is applied in the parameters' order: crush before the compressor's amount.
    const auto preset = presetWith ("Fifty", { { "compAmount", 50.0f }, { "crush", 5.0f } });
    fixture->set ("compAmount", 10.0f);
    GetParam().prepare (*this, preset);
    MidwayAutomation automation (parameter ("compAmount"), parameter ("crush"));

    automation.armed = true;
    GetParam().act (*this, preset);
    ASSERT_EQ (automation.times, 1) << "the action changed no amount";

    EXPECT_NEAR (real ("crush"), 77.0f, 1e-3f);
    EXPECT_TRUE (presets().isDirty());
    const auto state = savedState();
    const auto* last = state != nullptr ? state->getChildByName ("lastPreset") : nullptr;
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getStringAttribute ("dirty"), "1");
    EXPECT_NEAR (saved ("crush"), 77.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P (
    UndoHistory, AnotherThreadsChangeInside,
    ::testing::Values (ActionCase { "load", [] (UndoHistory&, const juce::File&) {},
                                    [] (UndoHistory& f, const juce::File& preset) { f.presets().loadPresetFile (preset, &f.undo()); } },
                       ActionCase { "undoOfALoad",
                                    [] (UndoHistory& f, const juce::File& preset)
                                    {
                                        f.presets().setDirty (false);
                                        f.presets().loadPresetFile (preset, &f.undo());
                                    },
                                    [] (UndoHistory& f, const juce::File&) { f.processor().undo(); } },
                       ActionCase { "abSwitch",
                                    [] (UndoHistory& f, const juce::File& preset)
                                    {
                                        f.presets().loadPresetFile (preset, nullptr);
                                        f.processor().switchStateSlot (false);
                                        f.fixture->set ("compAmount", 80.0f);
                                        f.presets().setDirty (false);
                                    },
                                    [] (UndoHistory& f, const juce::File&) { f.processor().switchStateSlot (true); } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// The undo of a load changes the live sound only: the other A/B slot keeps what it held, and the slot in
// use stays (a switch ends the history, so no load undone was made to the other slot).
struct SlotCase
{
    const char* name;
    bool loadOnA;
};

struct UndoOfALoad : public UndoHistory, public ::testing::WithParamInterface<SlotCase>
{
};

TEST_P (UndoOfALoad, LeavesTheOtherSlotAndTheSlotInUse)
{
    const bool loadOnA = GetParam().loadOnA;
    const auto preset = presetWith ("F1", { { "downsamp", 1.0f }, { "drive", 77.0f } });
    fixture->set ("downsamp", 1.0f);
    fixture->set ("drive", 0.0f);
    processor().resetStateSlots();

    // The other slot is given its own value, then left.
    processor().switchStateSlot (loadOnA ? false : true);
    fixture->set (loadOnA ? "downsamp" : "drive", loadOnA ? 24.0f : 55.0f);
    processor().switchStateSlot (loadOnA);

    ASSERT_TRUE (presets().loadPresetFile (preset, &undo()));
    processor().undo();
    EXPECT_EQ (processor().isSlotAActive(), loadOnA);
    EXPECT_NEAR (real ("drive"), 0.0f, 1e-3f);

    processor().switchStateSlot (! loadOnA);
    if (loadOnA)
        EXPECT_NEAR (real ("downsamp"), 24.0f, 1e-3f) << "slot B lost its value";
    else
        EXPECT_NEAR (real ("drive"), 55.0f, 1e-3f) << "slot A lost its value";
}

INSTANTIATE_TEST_SUITE_P (UndoHistory, UndoOfALoad,
                          ::testing::Values (SlotCase { "loadOnAWithBEdited", true }, SlotCase { "loadOnBWithAEdited", false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// JUCE's parameter tree stores a parameter's new value (which a save reads), then tells its own listeners
// in the reverse order of adding: an editor's before the processor's. A host that saves on its own
// thread while one of the parameter's listeners is still busy never gets a state that names the preset
// unmodified over another value, whichever listener is busy (here one added after the processor's, which
// holds the moment open until the host has saved), for a user's edit and for the host's own change.
struct BusyListenerCase
{
    const char* name;
    bool treeListener; // else a listener of the parameter itself, told before the tree stores the value
    bool userEdit;
};

struct AHostsSaveWhileAListenerIsBusy : public UndoHistory, public ::testing::WithParamInterface<BusyListenerCase>
{
    /** Saves on a host thread of its own, once, while JUCE is inside the listener calls of a change. */
    struct SaveMeanwhile : public juce::AudioProcessorValueTreeState::Listener, public juce::AudioProcessorParameter::Listener
    {
        explicit SaveMeanwhile (UndoHistory& t) : test (t) {}

        void parameterChanged (const juce::String&, float) override { save(); }
        void parameterValueChanged (int, float) override { save(); }
        void parameterGestureChanged (int, bool) override {}

        void save()
        {
            if (state == nullptr)
                std::thread ([this] { state = test.savedState(); }).join();
        }

        UndoHistory& test;
        std::unique_ptr<juce::XmlElement> state;
    };
};

TEST_P (AHostsSaveWhileAListenerIsBusy, NeverNamesThePresetUnmodifiedOverAnotherValue)
{
    const auto& c = GetParam();
    const auto nine = presetWith ("Nine", { { "crush", 9.0f } });
    ASSERT_TRUE (presets().loadPresetFile (nine, nullptr));
    ASSERT_FALSE (presets().isDirty());

    SaveMeanwhile meanwhile (*this);
    auto& tree = processor().getParameterTree();
    if (c.treeListener)
        tree.addParameterListener ("crush", &meanwhile);
    else
        parameter ("crush").addListener (&meanwhile);

    if (c.userEdit)
        edit ("crush", 21.0f);
    else
        setFromHost ("crush", 21.0f);

    if (c.treeListener)
        tree.removeParameterListener ("crush", &meanwhile);
    else
        parameter ("crush").removeListener (&meanwhile);

    ASSERT_NE (meanwhile.state, nullptr);
    const auto* params = meanwhile.state->getChildByName ("PARAMS");
    const auto* crush = params != nullptr ? params->getChildByAttribute ("id", "crush") : nullptr;
    const auto* last = meanwhile.state->getChildByName ("lastPreset");
    ASSERT_NE (crush, nullptr);
    ASSERT_NE (last, nullptr);
    const auto savedCrush = crush->getDoubleAttribute ("value");

    // Told before the tree stores it, the save still has the preset's value; after, the new one.
    EXPECT_NEAR (savedCrush, c.treeListener ? 21.0 : 9.0, 1e-3);
    if (std::abs (savedCrush - 9.0) > 1e-3)
    {
        EXPECT_EQ (last->getStringAttribute ("dirty"), "1") << "the preset named unmodified over crush " << savedCrush;
    }

    EXPECT_TRUE (presets().isDirty());
    EXPECT_EQ (savedState()->getChildByName ("lastPreset")->getStringAttribute ("dirty"), "1");
}

INSTANTIATE_TEST_SUITE_P (UndoHistory, AHostsSaveWhileAListenerIsBusy,
                          ::testing::Values (BusyListenerCase { "treeListenerUserEdit", true, true },
                                             BusyListenerCase { "treeListenerHostChange", true, false },
                                             BusyListenerCase { "parameterListenerUserEdit", false, true },
                                             BusyListenerCase { "parameterListenerHostChange", false, false }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// A knob's edit on the message thread lands inside a host's restore on its own thread, on the very
// parameter the restore is setting: the edit's value is stored after the restore's and before JUCE tells
// the restore's listeners, so the parameter tree stores the edit's value on the restore's behalf. The
// state saved afterwards holds the edit's value, and says the preset is modified.
TEST_F (UndoHistory, AnEditOnTheKnobAHostsRestoreIsSettingMarksThePresetModified)
{
    const auto nine = presetWith ("Nine", { { "crush", 9.0f } });
    ASSERT_TRUE (presets().loadPresetFile (nine, nullptr));
    const auto restored = savedState();
    ASSERT_EQ (restored->getChildByName ("lastPreset")->getStringAttribute ("dirty"), "0");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*restored, block);
    fixture->set ("crush", 40.0f);

    auto& crush = parameter ("crush");
    const auto edited = crush.convertTo0to1 (21.0f);

    // Told first of the restore's change, on the host's thread: it lets the edit in, and waits until the
    // edit's value is there.
    struct LetTheEditIn : public juce::AudioProcessorParameter::Listener
    {
        LetTheEditIn (juce::RangedAudioParameter& p, float v) : parameter (p), value (v) {}
        void parameterValueChanged (int, float) override
        {
            if (juce::MessageManager::existsAndIsCurrentThread() || std::exchange (done, true))
                return;
            editMayCome = true;
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;
            while (std::abs (parameter.getValue() - value) > 1e-6f && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::yield();
        }
        void parameterGestureChanged (int, bool) override {}

        juce::RangedAudioParameter& parameter;
        const float value;
        bool done = false;
        std::atomic<bool> editMayCome { false };
    } letIn (crush, edited);
    crush.addListener (&letIn);

    crush.beginChangeGesture(); // JUCE tells a gesture under the lock the restore holds: before it
    std::thread host ([&] { processor().setStateInformation (block.getData(), static_cast<int> (block.getSize())); });
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (! letIn.editMayCome && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE (letIn.editMayCome) << "the restore never set crush";
    crush.setValueNotifyingHost (edited);
    host.join();
    crush.endChangeGesture();
    crush.removeListener (&letIn);

    EXPECT_NEAR (real ("crush"), 21.0f, 1e-3f);
    EXPECT_NEAR (saved ("crush"), 21.0f, 1e-3f);
    EXPECT_TRUE (presets().isDirty());
    EXPECT_EQ (savedState()->getChildByName ("lastPreset")->getStringAttribute ("dirty"), "1");
}

//==============================================================================
// With no editor open nothing brings the user's steps into the history until it is used (an undo): the
// steps wait in storage the recorder reserved when it was made. However many there are, and wherever an
// end of the history (asked from a host's thread) falls among them, no edit is lost: undoing everything
// brings back the values from before the first gesture, or from the end of the history, and redoing
// everything the last ones. No gesture allocates inside JUCE's listener calls, the storage full or not.
struct StorageCase
{
    const char* name;
    int gestures;
    int endOfHistoryAt; // before this gesture; -1: none
};

struct ManyStepsWithNothingRecordingThem : public UndoHistory, public ::testing::WithParamInterface<StorageCase>
{
    /** Counts the allocations made between the first listener JUCE tells of a change and the last. */
    struct AllocationWatch : public juce::AudioProcessorParameter::Listener, public juce::AudioProcessorListener
    {
        void parameterValueChanged (int, float) override { counting.emplace(); }
        void parameterGestureChanged (int, bool) override {}
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
        {
            if (counting.has_value())
                allocated += counting->count();
            counting.reset();
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::optional<zv::test::ScopedAllocationCount> counting;
        size_t allocated = 0;
    };

    std::vector<float> values()
    {
        std::vector<float> all;
        for (auto* p : processor().getParameters())
            all.push_back (p->getValue());
        return all;
    }

    void expectValues (const std::vector<float>& expected, const char* when)
    {
        const auto now = values();
        ASSERT_EQ (now.size(), expected.size());
        int wrong = 0;
        for (size_t i = 0; i < now.size(); ++i)
            wrong += std::abs (now[i] - expected[i]) > 1e-6f ? 1 : 0;
        EXPECT_EQ (wrong, 0) << wrong << " parameters not as they should be " << when;
    }
};

TEST_P (ManyStepsWithNothingRecordingThem, LoseNoEdit)
{
    const auto& c = GetParam();
    std::vector<juce::AudioParameterFloat*> knobs;
    for (auto* p : processor().getParameters())
        if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (p))
            knobs.push_back (knob);
    // Twenty knobs: the steps the storage merges hold each at most once, and sixty-four of them stay
    // within what the undo manager keeps.
    ASSERT_GE (knobs.size(), 20u);
    knobs.resize (20);

    AllocationWatch watch;
    for (auto* knob : knobs)
        knob->addListener (&watch);
    processor().addListener (&watch);

    auto expectedFirst = values();
    for (int g = 0; g < c.gestures; ++g)
    {
        if (g == c.endOfHistoryAt)
        {
            std::thread ([this] { processor().endUndoHistory(); }).join();
            expectedFirst = values();
        }

        // Each knob in turn, to a value it never had before.
        auto* knob = knobs[static_cast<size_t> (g) % knobs.size()];
        const auto value = 0.01f + 0.98f * std::fmod (0.618034f * static_cast<float> (g + 1), 1.0f);
        knob->beginChangeGesture();
        knob->setValueNotifyingHost (value);
        knob->endChangeGesture();
    }
    const auto last = values();

    for (auto* knob : knobs)
        knob->removeListener (&watch);
    processor().removeListener (&watch);
    EXPECT_EQ (watch.allocated, 0u);

    processor().undo();
    for (int undone = 1; undo().canUndo() && undone < c.gestures; ++undone)
        processor().undo();
    expectValues (expectedFirst, "after undoing everything");

    while (undo().canRedo())
        processor().redo();
    expectValues (last, "after redoing everything");
}

INSTANTIATE_TEST_SUITE_P (UndoHistory, ManyStepsWithNothingRecordingThem,
                          ::testing::Values (StorageCase { "aFew", 20, -1 }, StorageCase { "endOfTheHistoryAmongThem", 80, 70 },
                                             StorageCase { "endOfTheHistoryWithTheStorageFull", 200, 150 },
                                             StorageCase { "thousandsOfThem", 5000, -1 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
