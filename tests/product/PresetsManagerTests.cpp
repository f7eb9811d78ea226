// The processor's side of presets: what it saves, what a load or its undo does to its parameters,
// the default preset at start-up and the preset in the host's state. The presets manager's own rules
// are tested in tests/presets.

#include "support/PresetsHelpers.h"
#include "support/Deadline.h"
#include "support/MessageLoop.h"
#include "support/ProcessorFixture.h"

#include <string>

#include <thread>

using namespace zv::test;

namespace
{
// Each test runs on its own temporary platform with a fresh processor fixture. The platform is
// declared first, so it is built before the fixture and destroyed after it.
class Presets : public ::testing::Test
{
protected:
    ScopedTestPlatform platform;
    std::unique_ptr<ProcessorFixture> fixture = std::make_unique<ProcessorFixture>();

    zv::Grelm2::PluginAudioProcessor& processor() { return fixture->processor; }
    zv::pluginCore::PresetsManager& presets() { return processor().getPresetsManager(); }
    juce::File userFolder() { return presets().getPaths().userPresetsFolder; }
    // Returns a parameter in the same units that fixture->set takes, for example 70 for drive.
    // Some tests further down read the normalised getValue instead.
    float real (const char* id) { return fixture->real (id); }
};
} // namespace

// The user folder sits under the per-user data folder, and the factory and designer folders under
// the common one. The user and factory folders must already exist after construction.
TEST_F (Presets, FoldersLieInsideTheDataFoldersAndExist)
{
    const auto& paths = presets().getPaths();
    EXPECT_TRUE (paths.userPresetsFolder.isAChildOf (platform.userData()));
    EXPECT_TRUE (paths.factoryPresetsFolder.isAChildOf (platform.commonData()));
    EXPECT_TRUE (paths.designerPresetsFolder.isAChildOf (platform.commonData()));
    EXPECT_TRUE (paths.userPresetsFolder.isDirectory());
    EXPECT_TRUE (paths.factoryPresetsFolder.isDirectory());
    EXPECT_EQ (paths.presetFileExtension, ".zvpreset");
    EXPECT_EQ (paths.initPresetFile.getFileName(), "Init.zvpreset");
}

// The editor size is set before saving so the checks below can show that session settings stay out
// of the file. Only the PARAMS element is written, with CRLF line endings, and the saved file
// becomes current.
TEST_F (Presets, SavedFileHoldsOnlyTheSharedPartsInJuceTextForm)
{
    fixture->set ("drive", 33.0f);
    processor().setEditorSize (800, 300);
    const auto file = userFolder().getChildFile ("Crunch.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (file, false));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Grelm2 version=\"1.0.1\">\r\n"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.contains ("pluginEditorWidth"));
    EXPECT_FALSE (text.contains ("Settings"));
    EXPECT_FALSE (text.contains ("lockedParams"));
    EXPECT_FALSE (text.contains ("lastPreset"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PARAMS");
    EXPECT_EQ (presets().getCurrentPresetFile(), file);
    EXPECT_EQ (listEverything (userFolder()).joinIntoString (","), "Crunch.zvpreset"); // no stray temporary
}

// First holds drive 10 and Second holds drive 70. Crush is never set before either save, so both
// files hold its default of 0.
TEST_F (Presets, UndoOfALoadRestoresTheStateAndThePreviousFile)
{
    auto& undo = processor().getUndoManager();
    fixture->set ("drive", 10.0f);
    const auto first = userFolder().getChildFile ("First.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (first, false));
    fixture->set ("drive", 70.0f);
    const auto second = userFolder().getChildFile ("Second.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (second, false));

    presets().loadPresetFile (first, nullptr);
    // Changing crush after loading First makes the state differ from both files, so the undo must
    // bring back 25 rather than either file's value.
    fixture->set ("crush", 25.0f);
    // Only the load of Second is in the history, so a single undo reverses exactly that load.
    undo.clearUndoHistory();

    presets().loadPresetFile (second, &undo);
    EXPECT_NEAR (real ("drive"), 70.0f, 1e-3f);
    EXPECT_NEAR (real ("crush"), 0.0f, 1e-3f);
    EXPECT_EQ (presets().getCurrentPresetFile(), second);

    ASSERT_TRUE (undo.undo());
    EXPECT_NEAR (real ("drive"), 10.0f, 1e-3f);
    EXPECT_NEAR (real ("crush"), 25.0f, 1e-3f);
    EXPECT_EQ (presets().getCurrentPresetFile(), first);
    EXPECT_TRUE (presets().isDirty()); // the restore changed parameters
    EXPECT_TRUE (processor().isSlotAActive());

    // Redo puts Second back. The parameters then match that file exactly, so the modified mark
    // clears.
    ASSERT_TRUE (undo.redo());
    EXPECT_NEAR (real ("drive"), 70.0f, 1e-3f);
    EXPECT_FALSE (presets().isDirty());
}

// The undo of a load names the preset before it again, and the sound from before it: modified when
// that sound was, even if the parameters already hold it (the preset loaded held the same sound), so
// that no state names a preset as not modified while holding another sound.
TEST_F (Presets, UndoOfALoadKeepsTheModifiedMarkOfTheSoundBeforeIt)
{
    auto& undo = processor().getUndoManager();
    // Sets drive, saves the current parameters under the given name and returns the file, so the
    // presets differ only in drive.
    const auto preset = [this] (const char* name, float drive) {
        fixture->set ("drive", drive);
        const auto file = userFolder().getChildFile (name);
        EXPECT_TRUE (presets().savePresetToFile (file, false));
        return file;
    };
    const auto first = preset ("First.zvpreset", 10.0f);
    const auto second = preset ("Second.zvpreset", 20.0f);

    presets().loadPresetFile (first, nullptr);
    fixture->set ("drive", 20.0f); // First, modified to Second's sound
    ASSERT_TRUE (presets().isDirty());
    presets().loadPresetFile (second, &undo);
    ASSERT_FALSE (presets().isDirty());

    processor().undo();
    EXPECT_EQ (presets().getCurrentPresetFile(), first);
    EXPECT_NEAR (real ("drive"), 20.0f, 1e-3f);
    EXPECT_TRUE (presets().isDirty());
}

// The file's root tag differs from the one this processor writes, so its PARAMS are not applied
// and drive keeps 12. The file still becomes current and unmodified.
TEST_F (Presets, ForeignRootBecomesCurrentWithoutChangingParameters)
{
    fixture->set ("drive", 12.0f);
    const auto other = userFolder().getChildFile ("Other.zvpreset");
    other.replaceWithText ("<Other><PARAMS><PARAM id=\"drive\" value=\"80\"/></PARAMS></Other>");
    presets().loadPresetFile (other, nullptr);
    EXPECT_NEAR (real ("drive"), 12.0f, 1e-3f);
    EXPECT_EQ (presets().getCurrentPresetFile(), other);
    EXPECT_FALSE (presets().isDirty());
}

// A default preset is stored as a root name plus a path relative to that root, with forward
// slashes. setAsDefaultPreset returns false for a file lying directly in the platform's root
// folder.
TEST_F (Presets, DefaultPresetLoadsInANewInstanceWithoutUndoOrMark)
{
    fixture->set ("drive", 44.0f);
    const auto sub = userFolder().getChildFile ("Sub");
    sub.createDirectory();
    const auto file = sub.getChildFile ("Start.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (file, false));

    EXPECT_FALSE (presets().setAsDefaultPreset (platform.root().getChildFile ("outside.zvpreset")));
    ASSERT_TRUE (presets().setAsDefaultPreset (file));

    const auto stored = processor().getGlobalSettings().getTree().getProperty ("defaultPreset").toString();
    const auto element = juce::parseXML (stored);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "defaultPreset");
    EXPECT_EQ (element->getStringAttribute ("root"), "USER");
    EXPECT_EQ (element->getStringAttribute ("path"), "Sub/Start.zvpreset");

    // A new instance reads the global settings while it is built. The preset is therefore already
    // applied there, with no undo step and no modified mark.
    ProcessorFixture second;
    EXPECT_NEAR (second.real ("drive"), 44.0f, 1e-3f);
    EXPECT_EQ (second.processor.getPresetsManager().getCurrentPresetFile(), file);
    EXPECT_FALSE (second.processor.getPresetsManager().isDirty());
    EXPECT_FALSE (second.processor.getUndoManager().canUndo());

    // Once the file is gone, a further instance starts with no current preset.
    file.deleteFile();
    ProcessorFixture third;
    EXPECT_EQ (third.processor.getPresetsManager().getCurrentPresetFile(), juce::File());
}

// The preset file lies in the platform root with drive 77, and the setting's path climbs out of
// the user folder to reach it. The new instance must load nothing and leave drive at normalised 0.
TEST_F (Presets, DefaultPresetSettingCannotLeaveItsRoot)
{
    const auto outside = platform.root().getChildFile ("Evil.zvpreset");
    fixture->set ("drive", 77.0f);
    ASSERT_TRUE (presets().savePresetToFile (outside, false));

    processor().getGlobalSettings().getTree().setProperty (
        "defaultPreset", "<defaultPreset root=\"USER\" path=\"../../../Evil.zvpreset\"/>", nullptr);

    ProcessorFixture second;
    EXPECT_EQ (second.processor.getPresetsManager().getCurrentPresetFile(), juce::File());
    EXPECT_NEAR (second.processor.getParameterTree().getParameter ("drive")->getValue(), 0.0f, 1e-6f);
}

// Saving makes the file current. Setting drive afterwards marks it modified, which the host state
// must carry as dirty "1".
TEST_F (Presets, HostStateCarriesTheCurrentPresetAndItsMark)
{
    const auto file = userFolder().getChildFile ("Live.zvpreset");
    ASSERT_TRUE (presets().savePresetToFile (file, false));
    fixture->set ("drive", 5.0f);

    juce::MemoryBlock block;
    processor().getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    auto* lastPreset = xml->getChildByName ("lastPreset");
    ASSERT_NE (lastPreset, nullptr);
    // The attribute order is checked as well: root must be written first.
    EXPECT_EQ (lastPreset->getAttributeName (0), "root");
    EXPECT_EQ (lastPreset->getStringAttribute ("root"), "USER");
    EXPECT_EQ (lastPreset->getStringAttribute ("path"), "Live.zvpreset");
    EXPECT_EQ (lastPreset->getStringAttribute ("dirty"), "1");

    ProcessorFixture restored;
    restored.processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (restored.processor.getPresetsManager().getCurrentPresetFile(), file);
    EXPECT_TRUE (restored.processor.getPresetsManager().isDirty());
}

// Each path tries to leave the user folder: by climbing, by being absolute, or by climbing after a
// subfolder. Every restore must leave no current preset.
TEST_F (Presets, HostStateCannotPointThePresetOutsideItsRoot)
{
    for (const auto* path : { "../../../etc/passwd", "/etc/passwd", "a/../../x.zvpreset" })
    {
        SCOPED_TRACE (path);
        juce::XmlElement state ("Grelm2");
        auto* last = state.createNewChildElement ("lastPreset");
        last->setAttribute ("root", "USER");
        last->setAttribute ("path", path);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (state, block);

        processor().setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        EXPECT_EQ (presets().getCurrentPresetFile(), juce::File());
    }
}

// Each blob is framed as an int header, then a byte length that counts the terminating zero, then
// the UTF-8 text with that zero, and is handed to setStateInformation.
TEST_F (Presets, HostileStateBlobsAreRefusedWithoutHarm)
{
    fixture->set ("drive", 21.0f);
    const auto secret = platform.root().getChildFile ("secret.txt");
    secret.replaceWithText ("TOPSECRET");

    const auto load = [this] (const juce::String& text) {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt (static_cast<int> (text.getNumBytesAsUTF8() + 1));
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        out.flush();
        processor().setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    };

    // In order, the blobs are: a DOCTYPE that refers to a local file, one that refers to a device,
    // 50000 nested elements, a cut-off document, and a well-formed document padded with 8 MiB of
    // spaces. After all five, drive must still be 21.
    load ("<!DOCTYPE Grelm2 SYSTEM \"" + secret.getFullPathName() + "\"><Grelm2><PARAMS><PARAM id=\"drive\" value=\"80\"/></PARAMS></Grelm2>");
    load ("<!DOCTYPE Grelm2 SYSTEM \"/dev/zero\"><Grelm2/>");
    load (juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000));
    load ("<Grelm2><PARAMS><PARAM id=\"drive\" value=\"80\"/></PAR");
    load ("<Grelm2><PARAMS><PARAM id=\"drive\" value=\"80\"/>" + juce::String::repeatedString (" ", 8 * 1024 * 1024) + "</PARAMS></Grelm2>");

    EXPECT_NEAR (real ("drive"), 21.0f, 1e-3f);
}

// The change is made from a separate thread standing in for the audio thread. The mark is set at
// once, but listeners hear of it only once the message loop runs.
TEST_F (Presets, ModifiedNoticeFromTheAudioThreadReachesListenersOnTheMessageThread)
{
    RecordingPresetListener listener;
    presets().addListener (&listener);

    std::thread audio ([this] { fixture->set ("drive", 50.0f); });
    audio.join();
    EXPECT_TRUE (presets().isDirty());

    EXPECT_TRUE (zv::test::runMessageLoopUntil ([&] { return ! listener.dirtyNotices.empty(); }));
    EXPECT_EQ (listener.dirtyNotices, (std::vector<bool> { true }));
    EXPECT_TRUE (listener.onMessageThread);

    std::thread again ([this] { fixture->set ("drive", 60.0f); }); // already modified: no further notice
    again.join();
    EXPECT_TRUE (zv::test::runMessageLoopPastTimers (100)); // the notices' timer has looked since, twice
    EXPECT_EQ (listener.dirtyNotices.size(), 1u);
    presets().removeListener (&listener);
}
// A restore resolves only inside the roots, so a current preset elsewhere (saved to another folder,
// or a root folder itself from a host state) is not recorded: every state restores to itself.
TEST_F (Presets, HostStateRecordsNoPresetThatARestoreCouldNotResolve)
{
    // The preset is saved to a folder beside the roots, so it is current yet left out of
    // lastPreset.
    const auto outside = platform.root().getChildFile ("Desktop/Mine.zvpreset");
    outside.getParentDirectory().createDirectory();
    ASSERT_TRUE (presets().savePresetToFile (outside, false));
    fixture->set ("drive", 5.0f);

    const auto save = [] (zv::Grelm2::PluginAudioProcessor& p) {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    };

    const auto first = save (processor());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (first.getData(), static_cast<int> (first.getSize()));
    EXPECT_EQ (xml->getChildByName ("lastPreset"), nullptr);

    // A hand-built state names the user root folder itself through an empty path.
    juce::XmlElement rootFolder ("Grelm2");
    auto* last = rootFolder.createNewChildElement ("lastPreset");
    last->setAttribute ("root", "USER");
    last->setAttribute ("path", "");
    juce::MemoryBlock rootFolderState;
    juce::AudioProcessor::copyXmlToBinary (rootFolder, rootFolderState);

    // Each state is restored, saved, restored into another instance and saved again. The two saves
    // must be equal byte for byte.
    for (const auto& state : { first, rootFolderState })
    {
        ProcessorFixture restored, again;
        restored.processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        const auto saved = save (restored.processor);
        again.processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (save (again.processor), saved);
    }
}


// Someone else's preset, pasted or opened, must never take the session down.
TEST_F (Presets, HostilePresetTextIsRefusedFromFilesAndTheClipboard)
{
    fixture->set ("drive", 12.0f);
    // Clearing the mark lets the paste checks below tell that nothing was applied.
    presets().setDirty (false);

    // A processing instruction followed by text inside the root. The load must return within ten
    // seconds, leave no current preset and keep drive at 12.
    const std::string freezing = "<Grelm2><?a?>b</Grelm2>";
    const auto file = userFolder().getChildFile ("Freeze.zvpreset");
    ASSERT_TRUE (file.replaceWithData (freezing.data(), freezing.size()));

    finishesWithin (std::chrono::seconds (10), "loading the freezing preset", [&] {
        presets().loadPresetFile (file, nullptr);
    });
    EXPECT_EQ (presets().getCurrentPresetFile(), juce::File());
    EXPECT_NEAR (real ("drive"), 12.0f, 1e-3f);

    // Without a display, the clipboard part is skipped; the file part has already run.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard needs a display";

    // The clipboard's bytes become a string unchecked, a cut sequence at the end included.
    const std::string cut = "<Grelm2><PARAMS><PARAM id=\"drive\" value=\"90\"/></PARAMS></Grelm2>\xe2\x82";

    // Each text is pasted in turn under the same time limit. Neither may change drive or set the
    // modified mark.
    for (const auto& text : { freezing, cut })
    {
        juce::SystemClipboard::copyTextToClipboard (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
        finishesWithin (std::chrono::seconds (10), "pasting hostile text", [&] { presets().pastePresetFromClipboard(); });
        EXPECT_NEAR (real ("drive"), 12.0f, 1e-3f) << text;
        EXPECT_FALSE (presets().isDirty()) << text;
    }
}

// A preset with drive 66 is saved in a subfolder. The default setting is then replaced by path
// texts holding unusual raw bytes or numeric character references.
TEST_F (Presets, DefaultPresetPathFromTheSettingsIsChecked)
{
    const auto file = userFolder().getChildFile ("s/et.zvpreset");
    file.getParentDirectory().createDirectory();
    fixture->set ("drive", 66.0f);
    ASSERT_TRUE (presets().savePresetToFile (file, false));

    const std::string settings[] {
        "<defaultPreset root=\"USER\" path=\"s\x01\x8a\x8d\xdf" "b\x9aMs/et\"/>",
        "<defaultPreset root=\"USER\" path=\"s&#1;&#138;/et.zvpreset\"/>",
    };

    for (const auto& text : settings)
    {
        processor().getGlobalSettings().getTree().setProperty (
            "defaultPreset", juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())), nullptr);

        std::unique_ptr<ProcessorFixture> second;
        // Each new instance must finish construction within ten seconds, start with no current
        // preset and leave drive at normalised 0, which shows the 66 preset was not loaded.
        finishesWithin (std::chrono::seconds (10), "a new instance", [&] { second = std::make_unique<ProcessorFixture>(); });
        EXPECT_EQ (second->processor.getPresetsManager().getCurrentPresetFile(), juce::File()) << text;
        EXPECT_NEAR (second->processor.getParameterTree().getParameter ("drive")->getValue(), 0.0f, 1e-6f) << text;
    }
}
