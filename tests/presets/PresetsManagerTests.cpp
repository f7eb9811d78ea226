// The presets manager's own rules (modified mark, saving, loading and its undo, the default preset,
// the clipboard, listeners) against a stand-in for the processor. What the real processor does with
// the state it is handed is tested with the product.

#include "presets/PresetMenus.h"
#include "presets/PresetsManager.h"
#include "utilities/FileSystem.h"
#include "support/ChildProcessMode.h"
#include "support/MessageLoop.h"
#include "support/PresetsHelpers.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using zv::pluginCore::PresetsManager;
using zv::test::listEverything;
using zv::test::RecordingPresetListener;

namespace
{
/** Stands in for the processor. Its state is one number; the session part (what only the host's
    state carries) is one more attribute, which presets must never hold. */
class FakeHost : public zv::pluginCore::PresetHost
{
public:
    std::unique_ptr<juce::XmlElement> getStateAsXml (bool includeSessionState) override
    {
        auto state = std::make_unique<juce::XmlElement> ("Fake");
        state->setAttribute ("value", value);
        if (includeSessionState)
            state->setAttribute ("session", "host only");
        return state;
    }

    void loadStateFromXml (const juce::XmlElement& state, bool includeSessionState) override
    {
        loads.push_back ({ state.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                           includeSessionState, manager != nullptr && manager->isLoadingPreset() });
        value = state.getIntAttribute ("value", value);
    }

    juce::UndoManager& getUndoManager() noexcept override { return undoManager; }
    zv::pluginCore::StateLock& getStateLock() noexcept override { return stateLock; }
    void resetStateSlots() override { ++slotResets; }
    void endUndoHistory() override { ++historyEnds; undoManager.clearUndoHistory(); }
    void updateUndoHistory() override { ++historyUpdates; }

    bool storeDefaultPreset (const juce::File& presetFile) override
    {
        storedDefaults.add (presetFile);
        return acceptsDefault;
    }

    struct Load
    {
        juce::String state;
        bool withSessionState;
        bool duringPresetLoad;
    };

    int value = 0;
    std::vector<Load> loads;
    int slotResets = 0;
    int historyEnds = 0;
    int historyUpdates = 0;
    juce::Array<juce::File> storedDefaults;
    bool acceptsDefault = true;
    juce::UndoManager undoManager;
    zv::pluginCore::StateLock stateLock;
    const PresetsManager* manager = nullptr;
};

class PresetsManagerTest : public ::testing::Test
{
protected:
    PresetsManagerTest() { host.manager = &presets; }

    /** What the processor does on every parameter change: a new state, and the preset marked modified. */
    void change (int newValue)
    {
        host.value = newValue;
        presets.markDirtyFromAnyThread();
    }

    juce::File userFolder() const { return presets.getPaths().userPresetsFolder; }

    zv::test::ScopedTestPlatform platform;
    FakeHost host;
    PresetsManager presets { host, zv::test::makePresetPaths (platform) };
};
} // namespace

TEST_F (PresetsManagerTest, CreatesMissingPresetFolders)
{
    auto paths = presets.getPaths();
    for (auto* folder : { &paths.factoryPresetsFolder, &paths.userPresetsFolder, &paths.designerPresetsFolder })
        *folder = folder->getChildFile ("new/deeper");

    const PresetsManager other (host, paths);
    EXPECT_TRUE (paths.factoryPresetsFolder.isDirectory());
    EXPECT_TRUE (paths.userPresetsFolder.isDirectory());
    EXPECT_TRUE (paths.designerPresetsFolder.isDirectory());
    EXPECT_FALSE (paths.initPresetFile.exists());
}

// A parameter change another thread began telling before a load or a save on the message thread (the
// processor marks the preset modified before the value a save reads changes) may store its value after
// the state: still being told when the state is in place, it leaves the preset modified. Told whole
// before, it leaves the load or save to clear the mark.
TEST_F (PresetsManagerTest, AChangeStillBeingToldWhenAStateIsAppliedLeavesThePresetModified)
{
    const auto file = userFolder().getChildFile ("Held.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (file, false));

    const std::pair<const char*, std::function<bool()>> actions[] = {
        { "load", [&] { return presets.loadPresetFile (file, nullptr); } },
        { "undoable load", [&] { return presets.loadPresetFile (file, &host.undoManager); } },
        { "save", [&] { return presets.savePresetToFile (file, false); } },
    };

    for (const auto& [name, act] : actions)
        for (const bool stillBeingTold : { true, false })
        {
            SCOPED_TRACE (juce::String (name) + (stillBeingTold ? ", still being told" : ", told whole"));
            std::thread ([this] { presets.parameterChangeBegins(); }).join();
            if (! stillBeingTold)
                std::thread ([this] { presets.parameterChangeEnded(); }).join();
            ASSERT_TRUE (presets.isDirty());

            ASSERT_TRUE (act());
            EXPECT_EQ (presets.isDirty(), stillBeingTold);

            if (stillBeingTold)
                std::thread ([this] { presets.parameterChangeEnded(); }).join();
        }
}

TEST_F (PresetsManagerTest, SaveWritesTheSharedStateInJuceTextFormAndClearsTheMark)
{
    change (33);
    const auto file = userFolder().getChildFile ("Crunch.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (file, false));

    const auto text = file.loadFileAsString();
    EXPECT_EQ (text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Fake value=\"33\"/>\r\n");
    EXPECT_EQ (text, presets.createPresetText());
    EXPECT_EQ (presets.getCurrentPresetFile(), file);
    EXPECT_FALSE (presets.isDirty());
    EXPECT_TRUE (host.loads.empty()); // saved, not loaded back
    EXPECT_FALSE (host.undoManager.canUndo());
    EXPECT_EQ (listEverything (userFolder()).joinIntoString (","), "Crunch.zvpreset"); // no stray temporary
}

TEST_F (PresetsManagerTest, LoadAppliesTheFileClearsTheMarkAndTellsListeners)
{
    change (40);
    const auto file = userFolder().getChildFile ("A.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (file, false));

    RecordingPresetListener listener;
    presets.addListener (&listener);
    change (90);
    EXPECT_TRUE (presets.isDirty());
    // Marked where a parameter changes (under its lock): told on the message thread soon after.
    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return ! listener.dirtyNotices.empty(); }));

    presets.loadPresetFile (file, nullptr);
    EXPECT_EQ (host.value, 40);
    ASSERT_EQ (host.loads.size(), 1u);
    EXPECT_FALSE (host.loads[0].withSessionState);
    EXPECT_TRUE (host.loads[0].duringPresetLoad); // so the processor does not take the load for an edit
    EXPECT_FALSE (presets.isLoadingPreset());
    EXPECT_FALSE (presets.isDirty());
    EXPECT_FALSE (host.undoManager.canUndo());
    ASSERT_EQ (listener.loaded.size(), 1);
    EXPECT_EQ (listener.loaded[0], file);
    EXPECT_EQ (listener.dirtyNotices, (std::vector<bool> { true, false }));
    presets.removeListener (&listener);
}

TEST_F (PresetsManagerTest, UndoOfALoadRestoresTheWholeStateAndThePreviousFile)
{
    auto& undo = host.undoManager;
    change (10);
    const auto first = userFolder().getChildFile ("First.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (first, false));
    change (70);
    const auto second = userFolder().getChildFile ("Second.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (second, false));

    presets.loadPresetFile (first, nullptr);
    change (25);
    undo.clearUndoHistory();

    presets.loadPresetFile (second, &undo);
    EXPECT_EQ (host.value, 70);
    EXPECT_EQ (presets.getCurrentPresetFile(), second);
    EXPECT_FALSE (presets.isDirty());
    const auto loadsBeforeUndo = host.loads.size();
    const int slotResetsBeforeUndo = host.slotResets;

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (host.value, 25); // the edited state before the load, not the first file
    EXPECT_EQ (presets.getCurrentPresetFile(), first);
    ASSERT_EQ (host.loads.size(), loadsBeforeUndo + 1);
    EXPECT_EQ (host.loads.back().state, "<Fake value=\"25\" session=\"host only\"/>"); // kept whole...
    EXPECT_FALSE (host.loads.back().withSessionState);                                 // ...and applied without the session part
    EXPECT_EQ (host.slotResets, slotResetsBeforeUndo); // the live sound only: the A/B slots stay

    ASSERT_TRUE (undo.redo());
    EXPECT_EQ (host.value, 70);
    EXPECT_EQ (presets.getCurrentPresetFile(), second);
    EXPECT_FALSE (presets.isDirty());
}

// A preset that cannot be read changes nothing: no state, no current file, no listener call, and no undo
// step that would undo nothing. Each failure is told, with the preset's name.
TEST_F (PresetsManagerTest, BrokenOrMissingFilesChangeNothingAddNoUndoStepAndAreTold)
{
    change (12);
    const auto broken = userFolder().getChildFile ("Broken.zvpreset");
    broken.replaceWithText ("<Fake value=\"80\">");
    juce::StringArray told;
    presets.setLoadFailureCallback ([&told] (const juce::String& name) { told.add (name); });
    RecordingPresetListener listener;
    presets.addListener (&listener);

    auto& undo = host.undoManager;
    undo.clearUndoHistory();
    EXPECT_FALSE (presets.loadPresetFile (broken, &undo));
    EXPECT_FALSE (presets.loadPresetFile (userFolder().getChildFile ("Missing.zvpreset"), &undo));
    EXPECT_FALSE (presets.loadPresetFile (broken, nullptr));
    EXPECT_TRUE (host.loads.empty());
    EXPECT_EQ (host.value, 12);
    EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());
    EXPECT_TRUE (presets.isDirty());
    EXPECT_FALSE (undo.canUndo());
    EXPECT_EQ (told, juce::StringArray ({ "Broken", "Missing", "Broken" }));
    EXPECT_TRUE (listener.loaded.isEmpty());

    // A good load afterwards is one step, and tells nothing.
    const auto good = userFolder().getChildFile ("Good.zvpreset");
    good.replaceWithText ("<Fake value=\"5\"/>");
    EXPECT_TRUE (presets.loadPresetFile (good, &undo));
    EXPECT_EQ (host.value, 5);
    EXPECT_EQ (told.size(), 3);
    ASSERT_TRUE (undo.undo());
    EXPECT_EQ (host.value, 12);
    EXPECT_FALSE (undo.canUndo());
    presets.removeListener (&listener);
}

// A redo of a load whose file has gone since changes nothing, and keeps the history (the undo manager
// would clear it all for a redo that fails).
TEST_F (PresetsManagerTest, ARedoOfALoadWhoseFileWentKeepsTheHistory)
{
    const auto file = userFolder().getChildFile ("Gone.zvpreset");
    file.replaceWithText ("<Fake value=\"9\"/>");
    auto& undo = host.undoManager;
    undo.clearUndoHistory();
    change (1);
    ASSERT_TRUE (presets.loadPresetFile (file, &undo));
    ASSERT_TRUE (undo.undo());
    ASSERT_TRUE (file.deleteFile());

    EXPECT_TRUE (undo.redo());
    EXPECT_TRUE (undo.canUndo());
    EXPECT_EQ (host.value, 1);
}

// Loaded before any editor opens (the default preset), a failure is kept until someone listens, and told
// once.
TEST_F (PresetsManagerTest, AFailureNobodyHeardIsToldToTheNextCallbackOnce)
{
    EXPECT_FALSE (presets.loadPresetFile (userFolder().getChildFile ("First.zvpreset"), nullptr));
    EXPECT_FALSE (presets.loadPresetFile (userFolder().getChildFile ("Default.zvpreset"), nullptr));

    juce::StringArray told;
    presets.setLoadFailureCallback ([&told] (const juce::String& name) { told.add (name); });
    EXPECT_EQ (told, juce::StringArray ("Default"));

    presets.setLoadFailureCallback ({});
    presets.setLoadFailureCallback ([&told] (const juce::String& name) { told.add (name); });
    EXPECT_EQ (told.size(), 1);
}

namespace
{
/** As a user other than root: loads the preset (argument 2) with the folders below argument 1 and an
    undo manager. 0 when nothing changed, no undo step was kept and the failure was told by name. */
const zv::test::ChildMode loadAsUnprivilegedUser ("load-as-unprivileged-user", [] (const juce::StringArray& arguments)
{
    if (arguments.size() != 2 || ! zv::test::dropToUnprivilegedUser())
        return 10;

    const juce::File root (arguments[0]);
    zv::pluginCore::PresetPaths paths;
    paths.factoryPresetsFolder = root.getChildFile ("factory");
    paths.userPresetsFolder = root.getChildFile ("user");
    paths.designerPresetsFolder = root.getChildFile ("designer");
    paths.presetFileExtension = ".zvpreset";

    FakeHost host;
    PresetsManager presets (host, paths);
    juce::StringArray told;
    presets.setLoadFailureCallback ([&told] (const juce::String& name) { told.add (name); });

    const juce::File file (arguments[1]);
    if (! file.existsAsFile() || file.hasReadAccess())
        return 11; // the test shows nothing here: the file must be there and closed to this user

    if (presets.loadPresetFile (file, &host.undoManager))
        return 1;
    if (host.undoManager.canUndo())
        return 2;
    if (told != juce::StringArray ("Locked"))
        return 3;
    return host.loads.empty() && presets.getCurrentPresetFile() == juce::File() ? 0 : 4;
});
} // namespace

// A preset its user may not read (mode 000) is listed like any other; choosing it changes nothing, adds
// no undo step and is told. Root reads it all the same, so a normal user chooses it here.
TEST_F (PresetsManagerTest, APresetTheUserMayNotReadIsToldAndAddsNoUndoStep)
{
    const auto locked = userFolder().getChildFile ("Locked.zvpreset");
    ASSERT_TRUE (locked.replaceWithText ("<Fake value=\"66\"/>"));
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    // Every folder on the way is open to the other user (the temporary folder is root's own).
    for (auto folder = locked.getParentDirectory(); folder != platform.root().getParentDirectory(); folder = folder.getParentDirectory())
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);

    auto child = zv::test::startChild ("load-as-unprivileged-user", { platform.userData().getChildFile ("Maker/Product").getFullPathName(),
                                                                      locked.getFullPathName() });
    const auto exitCode = zv::test::waitForChild (child.get());
    EXPECT_EQ (exitCode, 0) << "1 loaded, 2 an undo step, 3 not told, 4 changed something, 10 could not become another user, 11 "
                               "the file was not closed to it; "
                            << (child != nullptr ? child->readAllProcessOutput() : juce::String());
}

TEST_F (PresetsManagerTest, FailedSaveKeepsTheFileTheMarkAndReportsFailure)
{
    const auto good = userFolder().getChildFile ("Good.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (good, false));
    change (55);
    ASSERT_TRUE (presets.isDirty());

    // A folder stands where the file should go.
    const auto blocked = userFolder().getChildFile ("Blocked.zvpreset");
    ASSERT_TRUE (blocked.createDirectory());

    EXPECT_FALSE (presets.savePresetToFile (blocked, true));
    EXPECT_EQ (presets.getCurrentPresetFile(), good);
    EXPECT_TRUE (presets.isDirty());
    EXPECT_TRUE (host.loads.empty());
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (listEverything (userFolder()).joinIntoString (","), "Blocked.zvpreset,Good.zvpreset");
}

/** "Save as..." with the save dialog answering with a given file, and what the manager reports. */
class SaveAsTest : public PresetsManagerTest
{
protected:
    SaveAsTest()
    {
        presets.setSaveDialog ([this] (const juce::File& start, const juce::String& pattern,
                                       std::function<void (const juce::File&, const juce::String&)> chosen) {
            starts.add (start);
            EXPECT_EQ (pattern, "*.zvpreset");
            if (typed.isNotEmpty())
                chosen (shownFolder, typed);
            else
                chosen (answer.getParentDirectory(), answer.getFileName());
        });
        presets.setSaveFailureCallback ([this] (const juce::String& name, PresetsManager::SaveFailure reason) {
            failures.add (name);
            reasons.push_back (reason);
        });
    }

    ~SaveAsTest() override
    {
        // A folder made read-only must be writable again for the temporary folder to go.
        for (const auto& folder : lockedFolders)
            folder.setReadOnly (false, true);
    }

    juce::File answer;            // the dialog's folder and name, unless a name is typed
    juce::File shownFolder;       // the folder the dialog shows while a name is typed
    juce::String typed;
    juce::Array<juce::File> starts;
    juce::StringArray failures;
    std::vector<PresetsManager::SaveFailure> reasons;
    juce::Array<juce::File> lockedFolders;
};

TEST_F (SaveAsTest, TheChosenFileIsWrittenLoadedWithUndoAndItsSubFolderStartsTheNextDialog)
{
    const auto bass = userFolder().getChildFile ("Bass");
    ASSERT_TRUE (bass.createDirectory());
    change (12);

    answer = bass.getChildFile ("Deep.zvpreset");
    presets.savePresetAs();
    EXPECT_TRUE (answer.existsAsFile());
    EXPECT_EQ (presets.getCurrentPresetFile(), answer);
    EXPECT_FALSE (presets.isDirty());
    EXPECT_EQ (host.loads.size(), 1u);
    EXPECT_TRUE (host.undoManager.canUndo());
    EXPECT_TRUE (failures.isEmpty());

    answer = juce::File(); // cancelled
    presets.savePresetAs();
    EXPECT_EQ (starts, (juce::Array<juce::File> { userFolder(), bass }));
    EXPECT_EQ (host.loads.size(), 1u);
    EXPECT_TRUE (failures.isEmpty());
}

struct UnwritableCase
{
    const char* name;
    bool needsPermissions; // root writes where permissions say no
    // Makes the target inside the user folder; what stands in its way is left in place.
    std::function<juce::File (const juce::File& userFolder, juce::Array<juce::File>& locked)> target;

    friend void PrintTo (const UnwritableCase& c, std::ostream* os) { *os << c.name; }
};

class SaveAsUnwritable : public SaveAsTest, public ::testing::WithParamInterface<UnwritableCase>
{
};

// Nothing claims success: the file, the current preset, the modified mark and the undo history stay as
// they were, no listener hears of a load, and the failure is reported once with the preset's name.
TEST_P (SaveAsUnwritable, ChangesNothingAndIsReported)
{
    if (GetParam().needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "root may write to read-only folders";

    const auto good = userFolder().getChildFile ("Good.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (good, false));
    change (77);
    RecordingPresetListener listener;
    presets.addListener (&listener);

    answer = GetParam().target (userFolder(), lockedFolders);
    const auto before = listEverything (userFolder());
    presets.savePresetAs();

    EXPECT_EQ (failures, juce::StringArray ("Lead"));
    EXPECT_EQ (reasons, std::vector<PresetsManager::SaveFailure> { PresetsManager::SaveFailure::notWritten });
    EXPECT_FALSE (answer.existsAsFile());
    EXPECT_EQ (listEverything (userFolder()), before);
    EXPECT_EQ (presets.getCurrentPresetFile(), good);
    EXPECT_TRUE (presets.isDirty());
    EXPECT_TRUE (host.loads.empty());
    EXPECT_FALSE (host.undoManager.canUndo());
    EXPECT_TRUE (listener.loaded.isEmpty());
    EXPECT_TRUE (listener.dirtyNotices.empty());
    presets.removeListener (&listener);
}

INSTANTIATE_TEST_SUITE_P (
    Targets, SaveAsUnwritable,
    ::testing::Values (
        UnwritableCase { "ParentIsAFile", false,
                         [] (const juce::File& user, juce::Array<juce::File>&) {
                             const auto notAFolder = user.getChildFile ("Notes.txt");
                             notAFolder.replaceWithText ("not a folder");
                             return notAFolder.getChildFile ("Lead.zvpreset");
                         } },
        UnwritableCase { "FolderInTheWay", false,
                         [] (const juce::File& user, juce::Array<juce::File>&) {
                             const auto folder = user.getChildFile ("Lead.zvpreset");
                             folder.createDirectory();
                             return folder;
                         } },
        UnwritableCase { "ReadOnlyFolder", true,
                         [] (const juce::File& user, juce::Array<juce::File>& locked) {
                             const auto folder = user.getChildFile ("Locked");
                             folder.createDirectory();
                             folder.setReadOnly (true);
                             locked.add (folder);
                             return folder.getChildFile ("Lead.zvpreset");
                         } }),
    [] (const ::testing::TestParamInfo<UnwritableCase>& c) { return std::string (c.param.name); });

//==============================================================================
struct TypedNameCase
{
    const char* name;
    const char* typed;
    const char* written; // relative to the user folder; "" when the name is refused

    friend void PrintTo (const TypedNameCase& c, std::ostream* os) { *os << c.name; }
};

const TypedNameCase typedNameCases[] = {
    { "GetsTheExtension", "Lead1", "Lead1.zvpreset" },
    { "AnotherExtensionIsKeptAndExtended", "a.b", "a.b.zvpreset" },
    { "TheExtensionInAnyCaseIsKept", "Loud.ZVPRESET", "Loud.ZVPRESET" },
    { "TildeNameStaysInTheFolder", "~Lead", "~Lead.zvpreset" },
    { "TildeUserStaysInTheFolder", "~root", "~root.zvpreset" },
    { "TildeAloneStaysInTheFolder", "~", "~.zvpreset" },
    { "LeadingSpaceIsKept", " Soft", " Soft.zvpreset" },
    { "IntoASubFolder", "Bass/Deep", "Bass/Deep.zvpreset" },
    { "TwoDotsAreRefused", "..", "" },
    { "ClimbingOutIsRefused", "../Out", "" },
    { "ClimbingOutFromInsideIsRefused", "Bass/../../Out", "" },
    { "AnAbsolutePathIsRefused", "/tmp/Elsewhere", "" },
    { "AHiddenNameIsRefused", ".Secret", "" },
    { "AHiddenFolderIsRefused", "Bass/.cache/x", "" },
    { "OneDotIsRefused", ".", "" },
};

class SaveAsTypedName : public SaveAsTest, public ::testing::WithParamInterface<TypedNameCase>
{
};

// The name typed is a name in the folder the dialog shows: it gets the extension when it lacks it, and a
// name that would leave that folder, or hide the preset from the menu, is refused and told. What is
// saved is current and listed in the presets menu.
TEST_P (SaveAsTypedName, IsSavedInTheFolderShownOrRefused)
{
    const auto& c = GetParam();
    ASSERT_TRUE (userFolder().getChildFile ("Bass").createDirectory());
    const auto previous = userFolder().getChildFile ("Previous.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (previous, false));
    change (21);
    const auto before = listEverything (userFolder());

    shownFolder = userFolder();
    typed = juce::String::fromUTF8 (c.typed);
    presets.savePresetAs();

    if (*c.written == 0)
    {
        EXPECT_EQ (failures, juce::StringArray (typed));
        EXPECT_EQ (reasons, std::vector<PresetsManager::SaveFailure> { PresetsManager::SaveFailure::nameRefused });
        EXPECT_EQ (listEverything (userFolder()), before);
        EXPECT_EQ (presets.getCurrentPresetFile(), previous);
        EXPECT_TRUE (presets.isDirty());
        EXPECT_FALSE (host.undoManager.canUndo());
        return;
    }

    const auto written = zv::pluginCore::FileSystem::getChildFile (userFolder(), c.written);
    EXPECT_TRUE (failures.isEmpty());
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_EQ (presets.getCurrentPresetFile(), written);
    EXPECT_FALSE (presets.isDirty());
    EXPECT_EQ (listEverything (userFolder()).size(), before.size() + 1);
    zv::pluginCore::PresetsMenuInputs inputs;
    inputs.paths = presets.getPaths();
    inputs.compact = true;
    EXPECT_TRUE (zv::pluginCore::buildPresetsMenu (inputs).presetFiles.contains (written.getFullPathName()));
}

INSTANTIATE_TEST_SUITE_P (Table, SaveAsTypedName, ::testing::ValuesIn (typedNameCases),
                          [] (const ::testing::TestParamInfo<TypedNameCase>& c) { return std::string (c.param.name); });

// The dialog asked only about the name as typed: when the file really written exists, the overwrite
// question comes first, with the preset's name, and nothing is written unless confirmed.
TEST_F (SaveAsTest, ANameThatGetsTheExtensionOfAnExistingPresetIsAskedAboutFirst)
{
    const auto gamma = userFolder().getChildFile ("Gamma.zvpreset");
    ASSERT_TRUE (gamma.replaceWithText ("<Fake value=\"3\"/>"));
    change (44);

    juce::StringArray asked;
    std::function<bool()> pending;
    presets.setOverwriteConfirmationCallback ([&] (const juce::String& name, std::function<bool()> confirm) {
        asked.add (name);
        pending = std::move (confirm);
    });

    shownFolder = userFolder();
    for (const auto* name : { "Gamma", "Gamma.zvpreset" })
    {
        typed = name;
        presets.savePresetAs();
        EXPECT_EQ (gamma.loadFileAsString(), "<Fake value=\"3\"/>") << name;
        EXPECT_FALSE (userFolder().getChildFile ("Gamma").exists()) << name;
    }
    EXPECT_EQ (asked, juce::StringArray ("Gamma", "Gamma"));

    ASSERT_TRUE (pending != nullptr);
    EXPECT_TRUE (pending());
    EXPECT_TRUE (gamma.loadFileAsString().contains ("value=\"44\""));
    EXPECT_EQ (presets.getCurrentPresetFile(), gamma);
    EXPECT_FALSE (presets.isDirty());
    EXPECT_TRUE (failures.isEmpty());
}

TEST_F (PresetsManagerTest, ResaveOnlyWhenModifiedAndAfterConfirmation)
{
    const auto file = userFolder().getChildFile ("Mine.zvpreset");
    ASSERT_TRUE (presets.savePresetToFile (file, false));
    const auto before = file.loadFileAsString();

    int asked = 0;
    std::function<bool()> confirm;
    presets.setOverwriteConfirmationCallback ([&] (const juce::String& name, std::function<bool()> c) {
        ++asked;
        EXPECT_EQ (name, "Mine");
        confirm = std::move (c);
    });

    presets.resaveCurrentPreset(); // not modified: nothing
    EXPECT_EQ (asked, 0);

    change (66);
    presets.resaveCurrentPreset();
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (file.loadFileAsString(), before);

    EXPECT_TRUE (confirm());
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_FALSE (presets.isDirty());
}

TEST_F (PresetsManagerTest, OnlyPresetFilesInsideThePresetFoldersBecomeTheDefault)
{
    const auto& paths = presets.getPaths();
    const auto makeFile = [] (const juce::File& folder, const char* name) {
        folder.createDirectory();
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("<Fake/>");
        return f;
    };

    const auto user = makeFile (paths.userPresetsFolder.getChildFile ("Sub"), "Mine.zvpreset");
    const auto factory = makeFile (paths.factoryPresetsFolder, "Theirs.zvpreset");
    const auto designer = makeFile (paths.designerPresetsFolder, "Designed.zvpreset");
    const auto outside = makeFile (platform.root(), "Outside.zvpreset");
    const auto notAPreset = makeFile (paths.userPresetsFolder, "Notes.txt");
    const auto hidden = makeFile (paths.userPresetsFolder, ".Hidden.zvpreset");
    const auto missing = paths.userPresetsFolder.getChildFile ("Missing.zvpreset");

    for (const auto& refused : { outside, notAPreset, hidden, missing })
        EXPECT_FALSE (presets.setAsDefaultPreset (refused)) << refused.getFullPathName();
    EXPECT_TRUE (host.storedDefaults.isEmpty());

    for (const auto& taken : { user, factory, designer })
        EXPECT_TRUE (presets.setAsDefaultPreset (taken)) << taken.getFullPathName();
    EXPECT_EQ (host.storedDefaults, (juce::Array<juce::File> { user, factory, designer }));

    host.acceptsDefault = false; // the processor could not store it
    EXPECT_FALSE (presets.setAsDefaultPreset (user));
}

TEST_F (PresetsManagerTest, ModifiedNoticeFromTheAudioThreadReachesListenersOnTheMessageThread)
{
    RecordingPresetListener listener;
    presets.addListener (&listener);

    std::thread audio ([this] { change (50); });
    audio.join();
    EXPECT_TRUE (presets.isDirty());

    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return ! listener.dirtyNotices.empty(); }));
    EXPECT_EQ (listener.dirtyNotices, (std::vector<bool> { true }));
    EXPECT_TRUE (listener.onMessageThread);

    std::thread again ([this] { change (60); }); // already modified: no further notice
    again.join();
    EXPECT_TRUE (zv::test::runMessageLoopPastTimers (100)); // the notices' timer has looked since, twice
    EXPECT_EQ (listener.dirtyNotices.size(), 1u);
    presets.removeListener (&listener);
}

TEST_F (PresetsManagerTest, CopyAndPasteThroughTheClipboard)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard needs a display";

    change (61);
    presets.copyPresetToClipboard();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), presets.createPresetText());

    change (2);
    presets.setDirty (false);
    presets.pastePresetFromClipboard();
    EXPECT_EQ (host.value, 61);
    ASSERT_EQ (host.loads.size(), 1u);
    EXPECT_FALSE (host.loads[0].withSessionState);
    EXPECT_EQ (host.slotResets, 1);
    EXPECT_TRUE (presets.isDirty());

    // Any XML goes to the processor, which judges whether it is its own.
    juce::SystemClipboard::copyTextToClipboard ("<Other/>");
    presets.setDirty (false);
    presets.pastePresetFromClipboard();
    ASSERT_EQ (host.loads.size(), 2u);
    EXPECT_EQ (host.loads[1].state, "<Other/>");
    EXPECT_TRUE (presets.isDirty());

    // Text that is not XML changes nothing.
    juce::SystemClipboard::copyTextToClipboard ("not a preset <");
    presets.setDirty (false);
    presets.pastePresetFromClipboard();
    EXPECT_EQ (host.loads.size(), 2u);
    EXPECT_EQ (host.slotResets, 2);
    EXPECT_FALSE (presets.isDirty());
}
