// Colour themes: the colour rule, which files are themes, their order, selection, preview and the
// choice remembered per user and restored by a new processor.

#include "product/SystemKeyState.h"
#include "product/ThemesManager.h"
#include "support/ProcessorFixture.h"
#include "support/TableRows.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zv::Grelm2::Theme;
using zv::Grelm2::ThemeColours;
using zv::Grelm2::ThemesManager;

namespace
{
// Default colours handed to every manager the fixture builds. Tests compare against them to tell
// "no theme in force" apart from a theme read from a file.
const ThemeColours defaults { juce::Colour (0xff010203), juce::Colour (0xff040506), juce::Colour (0xff070809) };

// Builds a theme file's text: an XML declaration, then one self-closing element named root with
// the three colour attributes copied verbatim. This lets tests feed refused colour text or another
// root name to the parser. For example, themeText ("0xff000001") gives a theme element whose
// mainColour is that text and whose lfo colours are the two defaults.
juce::String themeText (const juce::String& main, const juce::String& lfoA = "0xff00ff00", const juce::String& lfoB = "0xff0000ff",
                        const juce::String& root = "theme")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " mainColour=\"" + main + "\" lfoAColour=\"" + lfoA
         + "\" lfoBColour=\"" + lfoB + "\"/>\n";
}

// Keeps only each file's name, in the listing's order, so the order can be compared as a
// StringArray.
juce::StringArray names (const juce::Array<juce::File>& files)
{
    juce::StringArray result;
    for (const auto& f : files)
        result.add (f.getFileName());
    return result;
}

// Each test gets its own scoped test platform, whose root holds the factory and user theme
// folders. It also gets the global settings the manager writes its choice into.
class ThemesTest : public ::testing::Test
{
protected:
    // The folders are only computed here, not created. write creates a folder the first time a
    // file goes into it.
    juce::File factoryFolder() const { return platform.root().getChildFile ("factory/themes"); }
    juce::File userFolder() const { return platform.root().getChildFile ("user/themes"); }

    // Creates the folder if it is missing and replaces the file's whole content. It returns the
    // file so a test can hand it to select, preview or parse.
    juce::File write (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        folder.createDirectory();
        const auto f = folder.getChildFile (name);
        f.replaceWithText (text);
        return f;
    }

    // Writes a valid theme whose main colour is "0x" plus exactly eight hex digits. toHexString
    // drops leading zeros, so paddedLeft puts them back: 0x00000011 becomes "00000011" and not
    // "11", which the colour rule would refuse.
    juce::File theme (const juce::File& folder, const juce::String& name, juce::uint32 main = 0xff112233)
    {
        return write (folder, name, themeText ("0x" + juce::String::toHexString ((juce::int64) main).paddedLeft ('0', 8)));
    }

    // The manager gets functions that return the folders, not the folders themselves. The lambdas
    // capture this, so the manager must not outlive the fixture.
    std::unique_ptr<ThemesManager> makeManager()
    {
        return std::make_unique<ThemesManager> ([this] { return factoryFolder(); }, [this] { return userFolder(); }, defaults);
    }

    // Both helpers read the shared global settings tree. setting gives an empty string for a key
    // that was never written.
    juce::ValueTree settings() const { return globalSettings.getTree(); }
    juce::String setting (const char* key) const { return settings().getProperty (key).toString(); }

    // Declared before globalSettings, so the test platform exists when the settings are
    // constructed and still exists when they are destroyed.
    zv::test::ScopedTestPlatform platform;
    zv::pluginCore::PluginGlobalSettings globalSettings;
};
} // namespace

//==============================================================================
namespace
{
// One row of the colour table. name labels the instance, text is raw UTF-8, and argb is only
// checked when valid is true.
struct ColourCase
{
    const char* name;
    const char* text;
    bool valid;
    juce::uint32 argb;
};

// The accepted form is "0x" or "0X" followed by eight hex digits in any case. Missing or other
// prefixes, "#", signs, spaces anywhere, and one digit too few or too many are all refused. The
// non-ASCII row has ten characters in eleven bytes, so a check on bytes and one on characters
// disagree about its length; either way it must be refused.
const ColourCase colourCases[] = {
    { "Lower", "0xffb91b18", true, 0xffb91b18 },
    { "UpperDigits", "0xFFB91B18", true, 0xffb91b18 },
    { "UpperPrefix", "0XFFB91B18", true, 0xffb91b18 },
    { "MixedCase", "0Xffb91B18", true, 0xffb91b18 },
    { "Transparent", "0x00000000", true, 0x00000000 },
    { "HalfAlpha", "0x80abcdef", true, 0x80abcdef },
    { "NoPrefix", "ffb91b18", false, 0 },
    { "NoPrefixTenDigits", "ffffb91b18", false, 0 },
    { "OneShort", "0xffb91b1", false, 0 },
    { "OneLong", "0xffb91b180", false, 0 },
    { "NotHexDigit", "0xffb91b1g", false, 0 },
    { "SignInside", "0x-fb91b18", false, 0 },
    { "SpaceInside", "0xff b91b1", false, 0 },
    { "LeadingSpace", " 0xffb91b1", false, 0 },
    { "TrailingSpace", "0xffb91b1 ", false, 0 },
    { "HashForm", "#ffb91b18", false, 0 },
    { "OtherPrefix", "1xffb91b18", false, 0 },
    { "NonAsciiCharacter", "0xffb91b1\xc3\xa9", false, 0 }, // ten characters, eleven bytes
    { "Empty", "", false, 0 },
};

class ColourRule : public ::testing::TestWithParam<ColourCase>
{
};
} // namespace

// Runs the same text through the string parser and then through the file parser as mainColour, so
// both paths keep one rule.
TEST_P (ColourRule, AcceptsExactlyTenCharactersOfPrefixAndHexDigits)
{
    const auto& c = GetParam();
    const auto text = juce::String::fromUTF8 (c.text);

    // A sentinel value, so a refused parse can be shown to leave the output colour untouched.
    juce::Colour colour (0x12345678);
    EXPECT_EQ (ThemesManager::parseColourText (text, colour), c.valid);
    EXPECT_EQ (colour.getARGB(), c.valid ? c.argb : 0x12345678u); // untouched when refused

    // The same value in a file decides whether the file is a theme.
    zv::test::ScopedTempFolder temp;
    const auto file = temp / "t.xml";
    file.replaceWithText (themeText (text));
    // Default-constructed. It is only compared when the row is valid, because a refused file gives
    // no promise about these colours.
    ThemeColours colours;
    EXPECT_EQ (ThemesManager::parseThemeFile (file, colours), c.valid);
    if (c.valid)
    {
        EXPECT_EQ (colours.mainColour.getARGB(), c.argb);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ColourRule, ::testing::ValuesIn (colourCases), zv::test::rowName<ColourCase>);

//==============================================================================
namespace
{
// One row of the file table: the file's whole text and whether it must load as a theme.
struct FileCase
{
    const char* name;
    const char* text;
    bool isTheme;
};

// The root element's name matches in any case, but attribute names must match exactly. Extra
// attributes and child elements are ignored. A document that declares an entity, external or
// internal, is refused even when the entity would expand to a valid colour.
const FileCase fileCases[] = {
    { "RootLowerCase", "<theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>", true },
    { "RootCapitalised", "<Theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>", true },
    { "RootUpperCase", "<THEME mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>", true },
    { "ExtraAttributesAndChildren",
      "<theme author=\"me\" mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"><note>hi</note></theme>", true },
    { "OtherRoot", "<themes mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>", false },
    { "MissingLfoB", "<theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\"/>", false },
    { "BadLfoA", "<theme mainColour=\"0xff000001\" lfoAColour=\"red\" lfoBColour=\"0xff000003\"/>", false },
    { "AttributeNameInOtherCase", "<theme maincolour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>", false },
    { "NotWellFormed", "<theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\">", false },
    { "NotXml", "mainColour=0xff000001", false },
    { "Empty", "", false },
    { "ExternalEntity",
      "<?xml version=\"1.0\"?><!DOCTYPE theme [<!ENTITY c SYSTEM \"file:///etc/hostname\">]>"
      "<theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\">&c;</theme>",
      false },
    { "InternalEntity",
      "<!DOCTYPE theme [<!ENTITY m \"0xff000001\">]><theme mainColour=\"&m;\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>",
      false },
};

class ThemeFile : public ::testing::TestWithParam<FileCase>
{
};
} // namespace

TEST_P (ThemeFile, IsAThemeOnlyWhenWellFormedWithAllThreeColours)
{
    const auto& c = GetParam();
    zv::test::ScopedTempFolder temp;
    const auto file = temp / "Case.xml";
    file.replaceWithText (c.text);

    Theme theme;
    // On success, loadThemeFile takes the name from the file name without its extension, the file
    // from the full path, and the colours from the three attributes.
    EXPECT_EQ (ThemesManager::loadThemeFile (file, theme), c.isTheme);
    // Listing goes by the name only; what the file holds shows when it is loaded.
    EXPECT_EQ (ThemesManager::findThemeFiles (temp.get()).size(), 1);

    if (c.isTheme)
    {
        EXPECT_EQ (theme.name, "Case");
        EXPECT_EQ (theme.file, file.getFullPathName());
        EXPECT_EQ (theme.colours, (ThemeColours { juce::Colour (0xff000001), juce::Colour (0xff000002), juce::Colour (0xff000003) }));
    }
    else
    {
        // After a refused load the name stays empty, which is how the rest of the manager tells
        // "no theme" apart from a loaded one.
        EXPECT_TRUE (theme.name.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ThemeFile, ::testing::ValuesIn (fileCases), zv::test::rowName<FileCase>);

TEST_F (ThemesTest, AHugeFileAFolderAndAPipeAreNoThemesAndOnlyTheFileIsListed)
{
    const auto folder = factoryFolder();
    theme (folder, "Good.xml");

    // Valid colours, but padded beyond what any theme needs.
    write (folder, "Huge.xml", themeText ("0xff000001").replace ("/>", juce::String::repeatedString (" ", (int) ThemesManager::maxThemeFileBytes) + "/>"));
    folder.getChildFile ("Folder.xml").createDirectory();
    // mkfifo makes a named pipe. Opening one for reading normally blocks until a writer appears,
    // so parsing it must return false without waiting.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);

    // Huge.xml is listed because it is a regular .xml file and listing reads nothing. The
    // directory and the pipe are left out even though their names end in .xml.
    EXPECT_EQ (names (ThemesManager::findThemeFiles (folder)), juce::StringArray ("Good.xml", "Huge.xml"));

    ThemeColours colours;
    EXPECT_FALSE (ThemesManager::parseThemeFile (folder.getChildFile ("Pipe.xml"), colours)); // returns, does not wait for a writer
    EXPECT_FALSE (ThemesManager::parseThemeFile (folder.getChildFile ("Huge.xml"), colours));
    EXPECT_FALSE (ThemesManager::parseThemeFile (folder.getChildFile ("Missing.xml"), colours));
}

TEST_F (ThemesTest, ThemeFilesAreListedInNaturalOrderIgnoringCase)
{
    const auto folder = factoryFolder();
    // The expected order puts t2 before T3 before t10: digit runs compare by value, and letters
    // compare ignoring case.
    for (const auto* name : { "b.xml", "a.xml", "t10.xml", "t2.xml", "T3.xml" })
        theme (folder, name);
    // Only .xml files are listed, so notes.txt is skipped despite valid content. The nested
    // folder's theme is not searched for.
    write (folder, "notes.txt", themeText ("0xff000001"));
    write (folder, "broken.xml", "<theme");
    theme (folder.getChildFile ("nested"), "deeper.xml");

    // broken.xml is listed: a listing reads no file (a folder of thousands of themes costs one listing).
    EXPECT_EQ (names (ThemesManager::findThemeFiles (folder)).joinIntoString (","), "a.xml,b.xml,broken.xml,t2.xml,T3.xml,t10.xml");
    // A folder that does not exist and a default-constructed File both give an empty list, not an
    // error.
    EXPECT_TRUE (ThemesManager::findThemeFiles (platform.root().getChildFile ("missing")).isEmpty());
    EXPECT_TRUE (ThemesManager::findThemeFiles (juce::File()).isEmpty());
}

TEST_F (ThemesTest, AllThemesAreTheFactoryOnesThenTheUsersAndEmptyFolderFunctionsGiveNone)
{
    theme (factoryFolder(), "Z.xml");
    theme (userFolder(), "A.xml");
    const auto manager = makeManager();
    // All factory files come first, then the user files, each group in its own order. That is why
    // Z.xml comes before A.xml.
    EXPECT_EQ (names (manager->getAllThemeFiles()).joinIntoString (","), "Z.xml,A.xml");

    // Built with empty folder functions, the manager lists nothing and starts on the defaults it
    // was given.
    const ThemesManager noFolders ({}, {}, defaults);
    EXPECT_TRUE (noFolders.getAllThemeFiles().isEmpty());
    EXPECT_EQ (noFolders.getCurrentTheme().colours, defaults);
}

//==============================================================================
TEST_F (ThemesTest, SelectingRemembersTheThemePreviewingDoesNot)
{
    // The two themes get different main colours, so the current colours show which file is in
    // force.
    const auto dusk = theme (userFolder(), "Dusk.xml", 0xff203040);
    const auto dawn = theme (userFolder(), "Dawn.xml", 0xffa0b0c0);
    auto manager = makeManager();
    // Before any selection the current theme has no name and carries the defaults.
    EXPECT_TRUE (manager->getCurrentTheme().name.isEmpty());
    EXPECT_EQ (manager->getCurrentColours(), defaults);

    ASSERT_TRUE (manager->selectThemeFile (dusk));
    EXPECT_EQ (manager->getCurrentTheme().name, "Dusk");
    EXPECT_EQ (manager->getCurrentColours().mainColour, juce::Colour (0xff203040));
    // Selecting writes two keys: the theme name without its extension and the file's full path.
    EXPECT_EQ (setting ("selectedTheme"), "Dusk");
    EXPECT_EQ (setting ("selectedThemeFile"), dusk.getFullPathName());

    // A preview changes the theme in force but writes neither key.
    ASSERT_TRUE (manager->previewThemeFile (dawn));
    EXPECT_EQ (manager->getCurrentTheme().file, dawn.getFullPathName());
    EXPECT_EQ (setting ("selectedTheme"), "Dusk"); // a preview is not remembered

    // What the theme menu does when it closes without a choice: the theme before it comes back.
    const Theme before { { juce::Colour (0xff203040), juce::Colour (0xff00ff00), juce::Colour (0xff0000ff) }, "Dusk", dusk.getFullPathName() };
    manager->setCurrentTheme (before);
    EXPECT_EQ (manager->getCurrentTheme().file, dusk.getFullPathName());

    // A file that is no theme changes nothing.
    const auto broken = write (userFolder(), "Broken.xml", "<theme/>");
    EXPECT_FALSE (manager->selectThemeFile (broken));
    EXPECT_FALSE (manager->previewThemeFile (broken));
    EXPECT_EQ (manager->getCurrentTheme().name, "Dusk");
    EXPECT_EQ (setting ("selectedThemeFile"), dusk.getFullPathName());

    manager->applyDefaultTheme();
    EXPECT_EQ (manager->getCurrentColours(), defaults);
    EXPECT_EQ (setting ("selectedTheme"), "Dusk"); // applying is not remembering either

    // Unlike applyDefaultTheme, resetToDefault also clears both saved keys.
    manager->resetToDefault();
    EXPECT_EQ (setting ("selectedTheme"), "");
    EXPECT_EQ (setting ("selectedThemeFile"), "");
}

TEST_F (ThemesTest, SelectingByNamePrefersTheFactoryThemeAndNeedsTheExactName)
{
    const auto factoryNight = theme (factoryFolder(), "Night.xml", 0xff000011);
    theme (userFolder(), "Night.xml", 0xff000022);
    auto manager = makeManager();

    // An empty name is refused, the match is case-sensitive, and when both folders hold "Night"
    // the factory file wins.
    EXPECT_FALSE (manager->selectThemeByName (""));
    EXPECT_FALSE (manager->selectThemeByName ("night"));
    ASSERT_TRUE (manager->selectThemeByName ("Night"));
    EXPECT_EQ (manager->getCurrentTheme().file, factoryNight.getFullPathName());
}

//==============================================================================
namespace
{
struct RestoreCase
{
    const char* name;
    // These tokens are mapped to real paths inside the test; "deleted" names a file that never
    // exists.
    const char* savedFile; // "factory", "user", "deleted", "broken", "relative", ""
    const char* savedName;
    const char* expectedTheme;     // name of the theme in force, "" for the default
    const char* expectedFromFolder; // "factory", "user" or "" (the default)
    bool keysKept;
};

// The restore tries the saved file first, then the saved name with the factory folder searched
// first, and otherwise uses the defaults. After a restore by name, both keys are rewritten to the
// file that was found. When nothing loads, both keys stay as saved, so the choice survives a run
// in which its file is missing. A relative path is never resolved against any folder.
const RestoreCase restoreCases[] = {
    { "ByItsFile", "user", "Night", "Night", "user", false },
    { "ByNameWhenTheFileIsGone", "deleted", "Night", "Night", "factory", false },
    { "ByNameTheFactoryOneFirst", "", "Night", "Night", "factory", false },
    { "FileGoneAndNoName", "deleted", "", "", "", true },
    { "BrokenFileAndNoName", "broken", "", "", "", true },
    { "RelativePathIsNotFollowed", "relative", "", "", "", true },
    { "NothingMatchesAndTheChoiceStays", "deleted", "Vanished", "", "", true },
    { "NothingSaved", "", "", "", "", true },
};

class RestoreSelectedTheme : public ThemesTest, public ::testing::WithParamInterface<RestoreCase>
{
};
} // namespace

TEST_P (RestoreSelectedTheme, FollowsTheFileThenTheNameThenFallsBackToTheDefault)
{
    const auto& c = GetParam();
    const auto factoryNight = theme (factoryFolder(), "Night.xml", 0xff000011);
    const auto userNight = theme (userFolder(), "Night.xml", 0xff000022);
    // Has mainColour only, so the file exists but fails to load as a theme.
    const auto broken = write (userFolder(), "Broken.xml", "<theme mainColour=\"0xff000001\"/>");

    const juce::String savedFile (c.savedFile);
    juce::String path;
    if (savedFile == "user")
        path = userNight.getFullPathName();
    else if (savedFile == "factory")
        path = factoryNight.getFullPathName();
    else if (savedFile == "deleted")
        path = userFolder().getChildFile ("Deleted.xml").getFullPathName();
    else if (savedFile == "broken")
        path = broken.getFullPathName();
    else if (savedFile == "relative")
        path = "themes/Night.xml";

    // The keys are written before the manager is made, as an earlier run would have left them.
    settings().setProperty ("selectedThemeFile", path, nullptr);
    settings().setProperty ("selectedTheme", c.savedName, nullptr);

    auto manager = makeManager();
    manager->restoreSelectedTheme();

    const auto current = manager->getCurrentTheme();
    const juce::String from (c.expectedFromFolder);
    EXPECT_EQ (current.name, c.expectedTheme);

    // With no theme restored, the colours are the defaults and no file is named.
    if (from.isEmpty())
    {
        EXPECT_EQ (current.colours, defaults);
        EXPECT_TRUE (current.file.isEmpty());
    }
    else
    {
        const auto expectedFile = from == "user" ? userNight : factoryNight;
        EXPECT_EQ (current.file, expectedFile.getFullPathName());
        EXPECT_EQ (setting ("selectedThemeFile"), expectedFile.getFullPathName());
        EXPECT_EQ (setting ("selectedTheme"), c.expectedTheme);
    }

    // In rows where nothing loaded, the restore must neither clear nor overwrite what was saved.
    if (c.keysKept)
    {
        EXPECT_EQ (setting ("selectedTheme"), c.savedName);
        EXPECT_EQ (setting ("selectedThemeFile"), path);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, RestoreSelectedTheme, ::testing::ValuesIn (restoreCases), zv::test::rowName<RestoreCase>);

//==============================================================================
TEST (ProcessorThemes, FoldersLieBesideThePresetFoldersAndTheChoiceIsRestoredByNewProcessors)
{
    zv::test::ScopedTestPlatform platform;
    // The factory themes live under the common data folder and the user themes under the user data
    // folder, each beside the product's other folders.
    const auto factoryThemes = platform.commonData().getChildFile ("Zelvar/Grelm2/themes");
    const auto userThemes = platform.userData().getChildFile ("Zelvar/Grelm2/themes");
    factoryThemes.createDirectory();
    userThemes.createDirectory();
    factoryThemes.getChildFile ("Ember.xml").replaceWithText (themeText ("0xffaa2200"));
    userThemes.getChildFile ("Moss.xml").replaceWithText (themeText ("0xff226622"));
    // The file must be absent while any processor is alive and present once all are gone. That
    // shows when the settings are written to disk.
    const auto settingsFile = platform.userData().getChildFile ("Zelvar/Grelm2/Grelm2.settings");

    {
        auto first = std::make_unique<zv::test::ProcessorFixture>();
        auto& themes = first->processor.getThemesManager();
        EXPECT_TRUE (themes.getCurrentTheme().name.isEmpty());
        EXPECT_EQ (themes.getDefaultColours(), zv::Grelm2::getDefaultThemeColours());
        EXPECT_EQ (themes.getDefaultColours().mainColour, juce::Colour (0xffb91b18));
        EXPECT_EQ (names (themes.getFactoryThemeFiles()), juce::StringArray ("Ember.xml"));
        EXPECT_EQ (names (themes.getUserThemeFiles()), juce::StringArray ("Moss.xml"));

        ASSERT_TRUE (themes.selectThemeFile (userThemes.getChildFile ("Moss.xml")));

        // A second instance in the same process starts with it; the first keeps its own.
        zv::test::ProcessorFixture second;
        EXPECT_EQ (second.processor.getThemesManager().getCurrentTheme().name, "Moss");
        ASSERT_TRUE (second.processor.getThemesManager().selectThemeFile (factoryThemes.getChildFile ("Ember.xml")));
        EXPECT_EQ (themes.getCurrentTheme().name, "Moss");
        EXPECT_FALSE (settingsFile.exists());
    }

    // Every instance gone: the choice is in the user's settings file, and a new processor reads it there.
    ASSERT_TRUE (settingsFile.existsAsFile());
    zv::test::ProcessorFixture later;
    EXPECT_EQ (later.processor.getThemesManager().getCurrentTheme().name, "Ember");
    EXPECT_EQ (later.processor.getThemesManager().getCurrentColours().mainColour, juce::Colour (0xffaa2200));
}

TEST (ProcessorThemes, AChoiceWhoseFileIsAwayForOneRunIsRestoredOnceItIsBack)
{
    zv::test::ScopedTestPlatform platform;
    const auto factoryThemes = platform.commonData().getChildFile ("Zelvar/Grelm2/themes");
    // moveFileTo renames the whole factory themes folder away and later back, as an upgrade might.
    const auto away = platform.commonData().getChildFile ("Zelvar/Grelm2/themes-during-upgrade");
    factoryThemes.createDirectory();
    factoryThemes.getChildFile ("Ember.xml").replaceWithText (themeText ("0xffaa2200"));

    {
        zv::test::ProcessorFixture chooser;
        ASSERT_TRUE (chooser.processor.getThemesManager().selectThemeFile (factoryThemes.getChildFile ("Ember.xml")));
    }

    // One whole run (every holder of the settings gone at its end) while the factory themes are away.
    ASSERT_TRUE (factoryThemes.moveFileTo (away));
    {
        zv::test::ProcessorFixture duringUpgrade;
        const auto& themes = duringUpgrade.processor.getThemesManager();
        // With Ember missing, the run uses the defaults. Because a failed restore keeps the saved
        // keys, the choice is still in the settings file at the end of this run.
        EXPECT_TRUE (themes.getCurrentTheme().name.isEmpty());
        EXPECT_EQ (themes.getCurrentColours(), themes.getDefaultColours());
    }
    ASSERT_TRUE (away.moveFileTo (factoryThemes));

    zv::test::ProcessorFixture later;
    EXPECT_EQ (later.processor.getThemesManager().getCurrentTheme().name, "Ember");
    EXPECT_EQ (later.processor.getThemesManager().getCurrentColours().mainColour, juce::Colour (0xffaa2200));
}

TEST (KeyStateForMenus, ATestCanReplaceTheKeyboard)
{
    // A key state that reports only the down key as pressed.
    struct Pressed : zv::platform::KeyState
    {
        bool isKeyDown (Key key) const override { return key == Key::down; }
    } pressed;

    const auto& system = zv::Grelm2::getKeyState();
    // Without an override, getKeyState gives the system implementation.
    EXPECT_NE (dynamic_cast<const zv::Grelm2::SystemKeyState*> (&system), nullptr);
    {
        // Until it is destroyed, the override makes getKeyState return the replacement.
        // Afterwards, getKeyState returns the very same system object as before.
        zv::platform::ScopedKeyStateOverride keys (pressed);
        EXPECT_TRUE (zv::Grelm2::getKeyState().isKeyDown (zv::platform::KeyState::Key::down));
        EXPECT_FALSE (zv::Grelm2::getKeyState().isKeyDown (zv::platform::KeyState::Key::up));
    }
    EXPECT_EQ (&zv::Grelm2::getKeyState(), &system);
}
