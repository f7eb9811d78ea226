// The presets menu and the header's preset section as data: which entries, ids, ticks and enabled
// states they hold for folders written here, in which order, and the juce::PopupMenu made from them.

#include "presets/PresetMenus.h"
#include "presets/PresetsManager.h"
#include "support/TableRows.h"
#include "support/MenuText.h"
#include "support/PresetsHelpers.h"
#include "support/OddNames.h"
#include "support/RecordingLauncher.h"
#include "utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace zv::pluginCore;
using zv::test::lines;
using zv::test::menuText;

namespace
{
/** The least a presets manager needs: a state of one number and an undo manager. */
class MinimalHost : public PresetHost
{
public:
    // The state is one element with a single value attribute, so after a load, value shows which
    // preset file was read.
    std::unique_ptr<juce::XmlElement> getStateAsXml (bool) override
    {
        auto state = std::make_unique<juce::XmlElement> ("Fake");
        state->setAttribute ("value", value);
        return state;
    }
    // A missing attribute keeps the current value.
    void loadStateFromXml (const juce::XmlElement& state, bool) override { value = state.getIntAttribute ("value", value); }
    juce::UndoManager& getUndoManager() noexcept override { return undoManager; }
    zv::pluginCore::StateLock& getStateLock() noexcept override { return stateLock; }
    void resetStateSlots() override {}
    // Apart from the state and the lock, this is the only hook that does anything: it clears the
    // undo manager's history.
    void endUndoHistory() override { undoManager.clearUndoHistory(); }
    void updateUndoHistory() override {}
    bool storeDefaultPreset (const juce::File&) override { return false; }

    // Starts at 0, the number the undo test expects back; preset files written by the fixture
    // carry 1 unless given another value.
    int value = 0;
    juce::UndoManager undoManager;
    zv::pluginCore::StateLock stateLock;
};

class PresetMenusTest : public ::testing::Test
{
protected:
    /** A preset file holding a state of the stand-in host. */
    juce::File preset (const juce::File& folder, const juce::String& relative, int value = 1)
    {
        // Built with FileSystem::getChildFile, so the odd names test can pass names such as ~ and
        // still have them land inside the folder, as that test checks with isAChildOf.
        const auto f = FileSystem::getChildFile (folder, relative);
        f.getParentDirectory().createDirectory();
        // Written in place: a temporary file beside a 255-byte name would need a longer one.
        f.deleteFile();
        // appendText on the freshly deleted file writes the whole state in one go, for example
        // <Fake value="7"/> for value 7.
        f.appendText ("<Fake value=\"" + juce::String (value) + "\"/>");
        return f;
    }

    const PresetPaths& paths() const { return presets.getPaths(); }
    // The three helpers write presets with value 1 into the user, factory and designer folders
    // taken from the manager's paths.
    juce::File user (const juce::String& relative) { return preset (paths().userPresetsFolder, relative); }
    juce::File factory (const juce::String& relative) { return preset (paths().factoryPresetsFolder, relative); }
    juce::File designer (const juce::String& relative) { return preset (paths().designerPresetsFolder, relative); }

    /** User, factory and designer presets with numbers, mixed case, sub-folders, hidden files, Init and "Legacy". */
    void writeFixture()
    {
        // Pad 10 and pad 2 check that numbers sort by value regardless of case. The hidden preset,
        // notes.txt and the empty folder must not show. Init and the factory Legacy folder get
        // their own places in the menu, while Keys/Legacy, one level deeper, is listed like any
        // folder.
        user ("Pad 10.zvpreset");
        user ("pad 2.zvpreset");
        user ("Bass.zvpreset");
        user ("Sub/Lead.zvpreset");
        user (".Hidden.zvpreset");
        user ("notes.txt");
        paths().userPresetsFolder.getChildFile ("Empty").createDirectory();

        factory ("Init.zvpreset");
        factory ("Zeta.zvpreset");
        factory ("Mellow.zvpreset");
        factory ("Legacy/Old.zvpreset");
        factory ("Keys/Piano 1.zvpreset");
        factory ("Keys/Legacy/Deep.zvpreset");

        designer ("Alice/Glow.zvpreset");
    }

    // Gives the full menu with a manual by default; compact leaves out the action items at the
    // top.
    PresetsMenuInputs inputs (bool compact = false, bool hasManual = true)
    {
        return PresetsMenuInputs::from (presets, compact, hasManual);
    }

    // Declared in this order because presets is built from host and from paths made from platform,
    // and members are initialised in declaration order.
    zv::test::ScopedTestPlatform platform;
    MinimalHost host;
    PresetsManager presets { host, zv::test::makePresetPaths (platform) };
};
} // namespace

//==============================================================================
namespace
{
struct NaturalCase
{
    const char* name;
    const char* a;
    const char* b;
    bool foldersFirst;
    // The sign compareFilesNaturally(foldersFirst, a, b) must have; the call with a and b swapped
    // must give the opposite sign.
    int expectedSign;
};

const NaturalCase naturalCases[] = {
    { "NumberRunsCompareByValue", "Pad 2.zvpreset", "Pad 10.zvpreset", false, -1 },
    { "CaseDoesNotChangeTheOrder", "alpha.zvpreset", "Beta.zvpreset", false, -1 },
    { "UpperCaseFirstLetterStillSortsByLetter", "b.zvpreset", "A.zvpreset", false, 1 },
    { "EqualPathsCompareEqual", "same.zvpreset", "same.zvpreset", false, 0 },
    { "FoldersAreInterleavedByName", "a.zvpreset", "folder", false, -1 },
    { "FoldersFirstPutsAFolderBeforeAFile", "a.zvpreset", "folder", true, 1 },
    { "FoldersFirstKeepsNaturalOrderBetweenFiles", "t10.zvpreset", "t9.zvpreset", true, 1 },
};

class CompareFilesNaturally : public ::testing::TestWithParam<NaturalCase>
{
protected:
    zv::test::ScopedTempFolder temp;
};
} // namespace

TEST_P (CompareFilesNaturally, GivesTheOrderOfTheTable)
{
    const auto& c = GetParam();
    // Only the entry named folder is a real directory, so foldersFirst has a folder to put first;
    // the other names need not exist.
    temp.get().getChildFile ("folder").createDirectory();
    const auto a = temp / c.a;
    const auto b = temp / c.b;

    const int ab = compareFilesNaturally (c.foldersFirst, a, b);
    const int ba = compareFilesNaturally (c.foldersFirst, b, a);
    // Results are reduced to -1, 0 or 1 with (x > 0) - (x < 0); a result of -9 gives 0 - 1 = -1.
    EXPECT_EQ ((ab > 0) - (ab < 0), c.expectedSign);
    EXPECT_EQ ((ba > 0) - (ba < 0), -c.expectedSign);
}

INSTANTIATE_TEST_SUITE_P (Table, CompareFilesNaturally, ::testing::ValuesIn (naturalCases),
                          zv::test::rowName<NaturalCase>);

TEST (CompareFilesNaturallyOrder, NamesDifferingOnlyInCaseStillHaveAFixedOrder)
{
    // Possible on Linux: two files whose names differ only in case must not compare equal, or the
    // menu's order (and previous/next) would depend on the order the folder was read in.
    const juce::File lower ("/presets/pad.zvpreset");
    const juce::File upper ("/presets/Pad.zvpreset");
    const int a = compareFilesNaturally (false, lower, upper);
    const int b = compareFilesNaturally (false, upper, lower);
    // Names differing only in case must still give a non-zero result, and swapping the arguments
    // must flip its sign.
    EXPECT_NE (a, 0);
    EXPECT_EQ (a > 0, b < 0);
}

//==============================================================================
namespace
{
struct LegacyCase
{
    const char* name;
    const char* entry;    // relative to the temporary folder
    const char* parent;   // the folder passed as the parent, relative to the temporary folder
    bool makeFolder;
    // Whether isLegacyPresetFolder should accept the entry.
    bool expected;
};

// Only a folder named Legacy, in any case, directly inside the parent counts, and the parent path
// may differ in case. A file of that name, a deeper folder and a longer name do not count.
const LegacyCase legacyCases[] = {
    { "FolderDirectlyInside", "factory/Legacy", "factory", true, true },
    { "NameInOtherCase", "factory/LEGACY", "factory", true, true },
    { "ParentPathInOtherCase", "factory/Legacy", "FACTORY", true, true },
    { "OneLevelDeeper", "factory/Keys/Legacy", "factory", true, false },
    { "AFileOfThatName", "factory/Legacy", "factory", false, false },
    { "AnotherName", "factory/Legacy2", "factory", true, false },
};

class IsLegacyPresetFolder : public ::testing::TestWithParam<LegacyCase>
{
protected:
    zv::test::ScopedTempFolder temp;
};
} // namespace

TEST_P (IsLegacyPresetFolder, FollowsTheTable)
{
    const auto& c = GetParam();
    const auto entry = temp / c.entry;
    // The parent folder is made first; the entry then becomes a folder or a small text file, as
    // the row says.
    entry.getParentDirectory().createDirectory();
    if (c.makeFolder)
        entry.createDirectory();
    else
        entry.replaceWithText ("x");

    // The parent goes in as a full path string, the entry as a juce::File.
    EXPECT_EQ (isLegacyPresetFolder ((temp / c.parent).getFullPathName(), entry), c.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, IsLegacyPresetFolder, ::testing::ValuesIn (legacyCases),
                          zv::test::rowName<LegacyCase>);

//==============================================================================
TEST_F (PresetMenusTest, FullMenuListsActionsThenUserFactoryAndDesignerPresetsDepthFirst)
{
    writeFixture();
    // Making a factory preset current should tick both that preset and the Keys sub-menu that
    // holds it.
    presets.setCurrentPresetFile (paths().factoryPresetsFolder.getChildFile ("Keys/Piano 1.zvpreset"));

    const auto menu = buildPresetsMenu (inputs());

    // Ids 1 to 4 are Save, Save as, Init and Manual, and preset ids start at 6. Save is disabled
    // because the current preset is a factory one. User presets come in natural order, Init is
    // left out of the factory section, and the Legacy folder directly inside that section goes
    // last, after a separator.
    EXPECT_EQ (menuText (menu.menu), lines ({
                                         "1 Save (disabled)",
                                         "2 Save as...",
                                         "---",
                                         "3 Init",
                                         "---",
                                         "4 Manual",
                                         "---",
                                         "== User Presets ==",
                                         "6 Bass",
                                         "7 pad 2",
                                         "8 Pad 10",
                                         "> Sub",
                                         "  9 Lead",
                                         "== Zelvar Presets ==",
                                         "> Keys [x]",
                                         "  > Legacy",
                                         "    10 Deep",
                                         "  11 Piano 1 [x]",
                                         "12 Mellow",
                                         "13 Zeta",
                                         "---",
                                         "> Legacy",
                                         "  14 Old",
                                         "== Designer Presets ==",
                                         "> Alice",
                                         "  15 Glow",
                                     }));

    // The files in the same order: the previous/next order, and what each id loads.
    EXPECT_EQ (menu.firstPresetItemId, 6);
    // Ten files, giving ids 6 to 15: Bass, pad 2, Pad 10 and Sub/Lead, then Deep, Piano 1, Mellow,
    // Zeta and Old, then Glow.
    EXPECT_EQ (menu.presetFiles.size(), 10);
    EXPECT_EQ (menu.getPresetFileForItem (6), paths().userPresetsFolder.getChildFile ("Bass.zvpreset"));
    EXPECT_EQ (menu.getPresetFileForItem (11), paths().factoryPresetsFolder.getChildFile ("Keys/Piano 1.zvpreset"));
    EXPECT_EQ (menu.getPresetFileForItem (15), paths().designerPresetsFolder.getChildFile ("Alice/Glow.zvpreset"));
    // Ids past the last preset or below the first name no file and give an empty juce::File.
    EXPECT_EQ (menu.getPresetFileForItem (16), juce::File());
    EXPECT_EQ (menu.getPresetFileForItem (5), juce::File());

    // Each item's text is its file's name without the extension, so an id and its label name the
    // same file.
    for (int id = 6; id <= 15; ++id)
        EXPECT_EQ (menu.menu.findItem (id)->text, menu.getPresetFileForItem (id).getFileNameWithoutExtension()) << id;
}

TEST_F (PresetMenusTest, CompactMenuStartsWithTheUserSectionAndKeepsTheSameIds)
{
    writeFixture();

    const auto menu = buildPresetsMenu (inputs (true));

    ASSERT_FALSE (menu.menu.isEmpty());
    EXPECT_EQ (menu.menu.items.front().kind, MenuData::Item::Kind::sectionHeader);
    EXPECT_EQ (menu.menu.items.front().text, "User Presets");
    // Compact leaves out the action items, yet the preset ids and presetFiles match the full menu,
    // so previous and next do not depend on the mode.
    EXPECT_EQ (menu.menu.findItem (PresetMenuIds::save), nullptr);
    EXPECT_EQ (menu.menu.findItem (PresetMenuIds::init), nullptr);
    EXPECT_EQ (menu.menu.findItem (6)->text, "Bass");
    EXPECT_EQ (menu.presetFiles, buildPresetsMenu (inputs (false)).presetFiles);
}

TEST_F (PresetMenusTest, SectionsWithoutPresetsAndTheOptionalActionsAreLeftOut)
{
    // Only factory presets, no Init, no manual: no user or designer section, no "Init" or "Manual".
    factory ("One.zvpreset");
    // The user folder holds only a text file in a sub-folder, so it has no presets and gets no
    // section.
    paths().userPresetsFolder.getChildFile ("Nothing/here.txt").create();

    // Manual is off and there is no Init file, so neither they nor the separators around them
    // appear; the first preset id is still 6.
    EXPECT_EQ (menuText (buildPresetsMenu (inputs (false, false)).menu), lines ({
                                                                            "1 Save (disabled)",
                                                                            "2 Save as...",
                                                                            "---",
                                                                            "== Zelvar Presets ==",
                                                                            "6 One",
                                                                        }));
}

TEST_F (PresetMenusTest, InitIsNeverListedAmongTheFactoryPresets)
{
    factory ("Init.zvpreset");

    // The Init file alone makes the factory folder count as holding presets, so its section shows, empty.
    const auto menu = buildPresetsMenu (inputs (true));
    EXPECT_EQ (menuText (menu.menu), "== Zelvar Presets ==");
    EXPECT_TRUE (menu.presetFiles.isEmpty());
}

TEST_F (PresetMenusTest, HiddenPresetsAreNeitherListedNorSteppedToButCountForTheirFolder)
{
    user ("Sub/.Secret.zvpreset");
    user ("Visible.zvpreset");

    // Sub holds only a hidden preset. That counts for the folder, which shows, but nothing is
    // listed in it, so its sub-menu is disabled.
    const auto menu = buildPresetsMenu (inputs (true));
    EXPECT_EQ (menuText (menu.menu), lines ({
                                         "== User Presets ==",
                                         "> Sub (disabled)",
                                         "6 Visible",
                                     }));
    EXPECT_EQ (menu.presetFiles.size(), 1);
}

TEST_F (PresetMenusTest, TicksTheCurrentPresetAndEverySubMenuOnTheWayToIt)
{
    user ("A/B/C/Deep.zvpreset");
    user ("A/Other/X.zvpreset");
    // Each level on the way to the current file (A, B and C) is ticked along with the file; the
    // sibling Other is not.
    presets.setCurrentPresetFile (paths().userPresetsFolder.getChildFile ("A/B/C/Deep.zvpreset"));

    EXPECT_EQ (menuText (buildPresetsMenu (inputs (true)).menu), lines ({
                                                                     "== User Presets ==",
                                                                     "> A [x]",
                                                                     "  > B [x]",
                                                                     "    > C [x]",
                                                                     "      6 Deep [x]",
                                                                     "  > Other",
                                                                     "    7 X",
                                                                 }));
}

//==============================================================================
namespace
{
struct SaveCase
{
    const char* name;
    const char* current; // "user", "factory", "none", "deleted"
    bool readOnly;
    bool dirty;
    bool expectedEnabled;
};

// Save is enabled only when the current preset is an existing, writable user file; being modified
// changes nothing.
const SaveCase saveCases[] = {
    { "WritableUserPreset", "user", false, false, true },
    { "WritableUserPresetModified", "user", false, true, true },
    { "ReadOnlyUserPreset", "user", true, true, false },
    { "FactoryPreset", "factory", false, true, false },
    { "NoCurrentPreset", "none", false, true, false },
    { "DeletedUserPreset", "deleted", false, true, false },
};

class SaveEnabled : public PresetMenusTest, public ::testing::WithParamInterface<SaveCase>
{
protected:
    void TearDown() override
    {
        // A read-only file must be writable again for the temporary folder to go.
        presets.getCurrentPresetFile().setReadOnly (false);
    }
};
} // namespace

TEST_P (SaveEnabled, OnlyForAUserPresetThatMayBeOverwritten)
{
    const auto& c = GetParam();
    const juce::String current (c.current);

    if (c.readOnly && ::geteuid() == 0)
        GTEST_SKIP() << "root may write to read-only files";

    // The deleted case starts as a user preset and loses its file below, so the manager still
    // names a file that no longer exists.
    if (current == "user" || current == "deleted")
        presets.setCurrentPresetFile (user ("Mine.zvpreset"));
    else if (current == "factory")
        presets.setCurrentPresetFile (factory ("Theirs.zvpreset"));

    if (current == "deleted")
        presets.getCurrentPresetFile().deleteFile();
    if (c.readOnly)
        presets.getCurrentPresetFile().setReadOnly (true);
    presets.setDirty (c.dirty);

    // The full presets menu and the header's action section are built from the same manager and
    // must agree.
    const auto presetsMenu = buildPresetsMenu (inputs());
    const auto* inMenu = presetsMenu.menu.findItem (PresetMenuIds::save);
    ASSERT_NE (inMenu, nullptr);
    EXPECT_EQ (inMenu->enabled, c.expectedEnabled);

    MenuData header;
    addPresetActions (header, PresetActionsInputs::from (presets, true));
    const auto* inHeader = header.findItem (PresetMenuIds::save);
    ASSERT_NE (inHeader, nullptr);
    EXPECT_EQ (inHeader->enabled, c.expectedEnabled);
}

INSTANTIATE_TEST_SUITE_P (Table, SaveEnabled, ::testing::ValuesIn (saveCases),
                          zv::test::rowName<SaveCase>);

//==============================================================================
namespace
{
struct ActionsCase
{
    const char* name;
    // The three values enable Save, add Init and add Manual, as the rows and their expected text
    // show.
    PresetActionsInputs inputs;
    const char* expected;
};

// Expected items are separated by |, which is turned into line breaks before comparing; a
// separator appears only between groups that are present.
const ActionsCase actionsCases[] = {
    { "Everything", { true, true, true }, "1 Save|2 Save as...|---|3 Init|---|4 Manual" },
    { "NoInitFile", { true, false, true }, "1 Save|2 Save as...|---|4 Manual" },
    { "NoManual", { false, true, false }, "1 Save (disabled)|2 Save as...|---|3 Init" },
    { "OnlyTheSaves", { false, false, false }, "1 Save (disabled)|2 Save as..." },
};

class PresetActionsSection : public ::testing::TestWithParam<ActionsCase>
{
};
} // namespace

TEST_P (PresetActionsSection, HoldsTheItemsOfTheTable)
{
    MenuData menu;
    addPresetActions (menu, GetParam().inputs);
    EXPECT_EQ (menuText (menu), juce::String (GetParam().expected).replace ("|", "\n"));
}

INSTANTIATE_TEST_SUITE_P (Table, PresetActionsSection, ::testing::ValuesIn (actionsCases),
                          zv::test::rowName<ActionsCase>);

TEST_F (PresetMenusTest, InitIsOfferedOnlyWhenItsFileIsAPresetFile)
{
    // With no Init file yet, no Init item is offered; once the file exists, it is offered in the
    // menu as well.
    EXPECT_FALSE (PresetActionsInputs::from (presets, false).hasInitPreset);
    factory ("Init.zvpreset");
    EXPECT_TRUE (PresetActionsInputs::from (presets, false).hasInitPreset);
    EXPECT_NE (buildPresetsMenu (inputs()).menu.findItem (PresetMenuIds::init), nullptr);
}

//==============================================================================
TEST_F (PresetMenusTest, PreviousAndNextWrapAndStartAtTheFirstPresetFromOutsideTheList)
{
    writeFixture();
    const auto menu = buildPresetsMenu (inputs (true));
    // presetFiles holds full paths, and first, second and last are taken from it as files.
    const auto first = juce::File (menu.presetFiles[0]);
    const auto second = juce::File (menu.presetFiles[1]);
    const auto last = juce::File (menu.presetFiles[menu.presetFiles.size() - 1]);

    EXPECT_EQ (menu.getNeighbour (first, +1), second);
    EXPECT_EQ (menu.getNeighbour (second, -1), first);
    // Stepping past either end wraps around.
    EXPECT_EQ (menu.getNeighbour (last, +1), first);
    EXPECT_EQ (menu.getNeighbour (first, -1), last);

    // Init, a hidden preset and no preset at all are not in the list: both arrows go to the first.
    for (const auto& outside : { paths().initPresetFile, paths().userPresetsFolder.getChildFile (".Hidden.zvpreset"), juce::File() })
    {
        EXPECT_EQ (menu.getNeighbour (outside, +1), first);
        EXPECT_EQ (menu.getNeighbour (outside, -1), first);
    }

    // A default-made menu has no presets, so any step gives an empty file.
    EXPECT_EQ (PresetsMenu().getNeighbour (first, +1), juce::File());
}

TEST_F (PresetMenusTest, LinkedFoldersAreFollowedButALinkBackUpTheTreeIsNotEnteredAgain)
{
    user ("Sub/Lead.zvpreset");
    const auto elsewhere = platform.root().getChildFile ("elsewhere");
    preset (elsewhere, "Shared.zvpreset");
    // Linked points at a folder outside the user folder, while Sub/Up points back at the user
    // folder itself.
    ASSERT_TRUE (elsewhere.createSymbolicLink (paths().userPresetsFolder.getChildFile ("Linked"), true));
    ASSERT_TRUE (paths().userPresetsFolder.createSymbolicLink (paths().userPresetsFolder.getChildFile ("Sub/Up"), true));

    const auto menu = buildPresetsMenu (inputs (true));
    // Linked is followed and listed, while Up is not shown at all, so the walk does not go through
    // the tree a second time.
    EXPECT_EQ (menuText (menu.menu), lines ({
                                         "== User Presets ==",
                                         "> Linked",
                                         "  6 Shared",
                                         "> Sub",
                                         "  7 Lead",
                                     }));
}

TEST_F (PresetMenusTest, TextsGoThroughTheTranslationButPresetNamesDoNot)
{
    user ("Save.zvpreset");
    factory ("Init.zvpreset");

    // Mappings for the action texts and the user section header. The preset file named Save must
    // keep its name, and the factory header, which has no mapping, stays as it is.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: Test\n\"Save\" = \"Sichern\"\n\"Save as\" = \"Sichern unter\"\n\"Init\" = \"Anfang\"\n\"User Presets\" = \"Eigene\"\n",
        false));
    const auto menu = buildPresetsMenu (inputs (false, false));
    // Cleared straight after building, so the mappings cannot carry over into other tests even if
    // an expectation below fails.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The ... after Sichern unter shows it is added after translating the mapped Save as.
    EXPECT_EQ (menuText (menu.menu), lines ({
                                         "1 Sichern (disabled)",
                                         "2 Sichern unter...",
                                         "---",
                                         "3 Anfang",
                                         "---",
                                         "== Eigene ==",
                                         "6 Save",
                                         "== Zelvar Presets ==",
                                     }));
}

//==============================================================================
TEST_F (PresetMenusTest, PopupMenuShowsWhatTheDataSays)
{
    writeFixture();
    presets.setCurrentPresetFile (paths().factoryPresetsFolder.getChildFile ("Keys/Piano 1.zvpreset"));
    const auto menu = buildPresetsMenu (inputs());

    // toPopupMenu must show exactly what the data holds.
    EXPECT_EQ (zv::test::popupMenuText (toPopupMenu (menu.menu)), menuText (menu.menu));
}

TEST (MenuDataRules, SeparatorsAndEmptySubMenusFollowThePopupMenusOwnRules)
{
    MenuData data;
    data.addSeparator(); // dropped: would start the menu
    data.addItem (1, "One");
    data.addSeparator();
    data.addSeparator(); // dropped: follows a separator
    // A sub-menu with no items is kept but disabled.
    data.addSubMenu ("Nothing", {});
    data.addSectionHeader ("Header");

    EXPECT_EQ (menuText (data), lines ({ "1 One", "---", "> Nothing (disabled)", "== Header ==" }));

    // The same steps on a juce::PopupMenu give the same text, so MenuData follows the popup menu's
    // own rules.
    juce::PopupMenu popup;
    popup.addSeparator();
    popup.addItem (1, "One");
    popup.addSeparator();
    popup.addSeparator();
    popup.addSubMenu ("Nothing", {});
    popup.addSectionHeader ("Header");
    EXPECT_EQ (zv::test::popupMenuText (popup), menuText (data));
    EXPECT_EQ (zv::test::popupMenuText (toPopupMenu (data)), menuText (data));
}

namespace
{
struct PlainEntry : juce::PopupMenu::CustomComponent
{
    void getIdealSize (int& width, int& height) override
    {
        // Any fixed size will do for this test.
        width = 100;
        height = 20;
    }
};
} // namespace

TEST (MenuDataRules, CustomItemsGetAFreshComponentForEachPopupMenu)
{
    int made = 0;
    MenuData data;
    // The factory is called once for each popup menu made from the data.
    data.addCustomItem (1000, "Dusk", [&made] {
        ++made;
        return std::make_unique<PlainEntry>();
    });

    EXPECT_EQ (menuText (data), "1000 Dusk {custom}");
    EXPECT_EQ (zv::test::popupMenuText (toPopupMenu (data)), "1000 Dusk {custom}");
    toPopupMenu (data);
    // Two, one for each toPopupMenu call above; menuText alone makes no component.
    EXPECT_EQ (made, 2);
}

//==============================================================================
TEST_F (PresetMenusTest, ChoosingAPresetLoadsItAsOneUndoStep)
{
    user ("A.zvpreset");
    // B writes value 7; sorted naturally, A gets id 6 and B gets id 7.
    preset (paths().userPresetsFolder, "B.zvpreset", 7);
    const auto menu = buildPresetsMenu (inputs (true));

    // No manual URL is needed to choose a preset id.
    handlePresetsMenuResult (7, menu, presets, &host.undoManager, {});
    EXPECT_EQ (host.value, 7);
    EXPECT_EQ (presets.getCurrentPresetFile(), paths().userPresetsFolder.getChildFile ("B.zvpreset"));
    EXPECT_TRUE (host.undoManager.canUndo());

    // One undo takes the value back to 0, so the load was a single step.
    host.undoManager.undo();
    EXPECT_EQ (host.value, 0);
}

// Names as the disk lists them: a folder "~" is no home folder and a preset "~Pad" no user's home. Each
// is listed where it lies (hidden ones not at all) and loads when chosen.
class OddPresetNames : public PresetMenusTest, public ::testing::WithParamInterface<zv::test::OddName>
{
};

TEST_P (OddPresetNames, AreListedWhereTheyLieAndLoadWhenChosen)
{
    const auto& odd = GetParam();
    const auto fileName = odd.withExtension (".zvpreset"); // 255 bytes for the longest
    // Drops nine characters, the length of .zvpreset, so shownName is the name the menu lists.
    const auto shownName = fileName.dropLastCharacters (9);
    // A folder of the same name holds Inside with value 2, beside the file of that name with value
    // 3, so host.value shows which one loaded.
    const auto folder = preset (paths().userPresetsFolder, shownName + "/Inside.zvpreset", 2).getParentDirectory();
    const auto file = preset (paths().userPresetsFolder, fileName, 3);
    ASSERT_TRUE (folder.isAChildOf (paths().userPresetsFolder));
    ASSERT_TRUE (file.existsAsFile());

    const auto menu = buildPresetsMenu (inputs (true));

    // Hidden names list nothing, yet the file still loads when asked for directly.
    if (odd.hidden)
    {
        EXPECT_EQ (menuText (menu.menu), "== User Presets ==");
        presets.loadPresetFile (file, &host.undoManager);
        EXPECT_EQ (host.value, 3);
        return;
    }

    // The folder comes before the file of the same name, so Inside gets id 6 and the file gets 7.
    EXPECT_EQ (menuText (menu.menu), lines ({ "== User Presets ==", "> " + shownName, "  6 Inside", "7 " + shownName }));
    EXPECT_EQ (menu.presetFiles, juce::StringArray (folder.getChildFile ("Inside.zvpreset").getFullPathName(), file.getFullPathName()));

    handlePresetsMenuResult (6, menu, presets, &host.undoManager, {});
    EXPECT_EQ (host.value, 2);
    EXPECT_EQ (presets.getCurrentPresetFile().getFullPathName(), menu.presetFiles[0]);

    handlePresetsMenuResult (7, menu, presets, &host.undoManager, {});
    EXPECT_EQ (host.value, 3);
    EXPECT_EQ (presets.getCurrentPresetFile(), file);
    // After the file is loaded, only its own entry is ticked, not the folder of the same name.
    EXPECT_EQ (menuText (buildPresetsMenu (inputs (true)).menu),
               lines ({ "== User Presets ==", "> " + shownName, "  6 Inside", "7 " + shownName + " [x]" }));
}

// Each row is named by its caseName.
INSTANTIATE_TEST_SUITE_P (Table, OddPresetNames, ::testing::ValuesIn (zv::test::oddNames()),
                          [] (const auto& row) { return std::string (row.param.caseName); });

// A link counts as a preset by its own name, the one the menu lists it under, in the scan that decides
// whether a folder shows and in the listing alike: no empty, disabled sub-menu.
TEST_F (PresetMenusTest, ALinkCountsByItsOwnNameInTheScanAndInTheListing)
{
    const auto elsewhere = platform.root().getChildFile ("elsewhere");
    const auto target = preset (elsewhere, "Real.zvpreset", 4);
    const auto notes = preset (elsewhere, "notes.txt", 5);
    const auto user = paths().userPresetsFolder;
    ASSERT_TRUE (user.getChildFile ("Renamed").createDirectory());
    // Renamed/Pad.zvpreset links to a text file holding value 5, while Hidden behind/link.txt is a
    // .txt-named link to a real preset.
    ASSERT_TRUE (notes.createSymbolicLink (user.getChildFile ("Renamed/Pad.zvpreset"), true));
    ASSERT_TRUE (user.getChildFile ("Hidden behind").createDirectory());
    ASSERT_TRUE (target.createSymbolicLink (user.getChildFile ("Hidden behind/link.txt"), true));

    EXPECT_TRUE (presets.folderContainsPresets (user.getChildFile ("Renamed")));
    // The scan goes by the link's name, so the second folder holds no presets and is not shown at
    // all below.
    EXPECT_FALSE (presets.folderContainsPresets (user.getChildFile ("Hidden behind")));

    const auto menu = buildPresetsMenu (inputs (true));
    EXPECT_EQ (menuText (menu.menu), lines ({ "== User Presets ==", "> Renamed", "  6 Pad" }));

    handlePresetsMenuResult (6, menu, presets, &host.undoManager, {});
    // Choosing the entry loads the link's target, the text file written with value 5.
    EXPECT_EQ (host.value, 5);
}

TEST_F (PresetMenusTest, DismissingOrAnIdThatNamesNothingDoesNothing)
{
    user ("A.zvpreset");
    const auto menu = buildPresetsMenu (inputs (true));
    zv::test::RecordingLauncher launcher;

    // 0 is a dismissed menu, and -1 and 99 name no item; none of them may load a preset, add an
    // undo step or open the manual URL.
    for (const int result : { 0, -1, 99 })
        handlePresetsMenuResult (result, menu, presets, &host.undoManager, juce::URL ("https://example.invalid/manual"));

    EXPECT_FALSE (host.undoManager.canUndo());
    EXPECT_EQ (presets.getCurrentPresetFile(), juce::File());
    EXPECT_TRUE (launcher.opened.isEmpty());
}

TEST_F (PresetMenusTest, ManualAndRevealGoThroughTheLauncher)
{
    const auto menu = buildPresetsMenu (inputs());
    zv::test::RecordingLauncher launcher;

    // The manual URL is opened as given, query included. An empty URL opens nothing, and revealing
    // opens the user presets folder's path.
    handlePresetsMenuResult (PresetMenuIds::manual, menu, presets, nullptr, juce::URL ("https://example.invalid/manual.html?v=1"));
    handlePresetsMenuResult (PresetMenuIds::manual, menu, presets, nullptr, juce::URL()); // no manual: nothing
    handlePresetsMenuResult (PresetMenuIds::revealUserFolder, menu, presets, nullptr, {});

    juce::StringArray expected;
    expected.add ("https://example.invalid/manual.html?v=1");
    expected.add (paths().userPresetsFolder.getFullPathName());
    EXPECT_EQ (launcher.opened, expected);
}
