// What undo holds around what is no step of the user's: a host's restore (on its own thread or on the
// message thread) and a paste end the history, and a new instance has nothing to undo, whatever state
// it started from. The user's edits are made as a control makes them: a transaction, then a gesture.

#include "support/MessageLoop.h"
#include "support/PresetsHelpers.h"
#include "support/ProcessorFixture.h"

#include <map>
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

    /** A parameter's value in the state a host saves now. */
    float saved (const char* id)
    {
        juce::MemoryBlock block;
        processor().getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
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
    edit ("drive", 54.0f);
    pause();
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
} // namespace
