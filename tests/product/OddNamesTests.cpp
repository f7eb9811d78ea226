// Names from a folder listing meet their folder as names: a theme "~Dusk.xml" or an earlier preset
// "~Lead.zvpreset" is no home folder, and names at the edges of what a file system allows go through
// as they are. A table of names through the theme files and the import of the earlier product's presets.

#include "product/GrelmPresetImport.h"
#include "product/ThemesManager.h"
#include "support/OddNames.h"
#include "support/TempFolders.h"
#include "support/TestPlatform.h"
#include "utilities/FileSystem.h"

#include <gtest/gtest.h>

using zv::pluginCore::FileSystem;
using zv::test::OddName;

namespace
{
/** Writes the file in place (a temporary file beside a 255-byte name would need a longer name). */
juce::File writeFile (const juce::File& folder, const juce::String& relative, const juce::String& text)
{
    const auto file = FileSystem::getChildFile (folder, relative);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.appendText (text);
    return file;
}

std::string caseName (const ::testing::TestParamInfo<OddName>& row)
{
    return row.param.caseName;
}

class OddThemeNames : public ::testing::TestWithParam<OddName>
{
protected:
    zv::test::ScopedTestPlatform platform;
    zv::pluginCore::PluginGlobalSettings settings;
};

class OddImportNames : public ::testing::TestWithParam<OddName>
{
protected:
    OddImportNames()
    {
        folders.oldPresetsFolder = zv::Grelm2::getGrelmPresetsFolder();
        folders.userPresetsFolder = platform.userData().getChildFile ("Zelvar/Grelm2/presets");
        folders.presetFileExtension = ".zvpreset";
        folders.userPresetsFolder.createDirectory();
    }

    zv::test::ScopedTestPlatform platform;
    zv::pluginCore::PluginGlobalSettings settings;
    zv::Grelm2::ImportFolders folders;
};
} // namespace

// Listed where it lies, its colours read for the menu, chosen and remembered by its own path.
TEST_P (OddThemeNames, AreListedReadAndChosen)
{
    const auto folder = platform.root().getChildFile ("themes");
    const auto file = writeFile (folder, GetParam().withExtension (".xml"),
                                 "<theme mainColour=\"0xff203040\" lfoAColour=\"0xff00ff00\" lfoBColour=\"0xff0000ff\"/>");
    ASSERT_TRUE (file.isAChildOf (folder));

    zv::Grelm2::ThemesManager manager ({}, [folder] { return folder; }, {});
    ASSERT_EQ (manager.getUserThemeFiles(), juce::Array<juce::File> (file));

    zv::Grelm2::ThemeColours colours;
    EXPECT_TRUE (zv::Grelm2::ThemesManager::parseThemeFile (manager.getUserThemeFiles()[0], colours));
    EXPECT_EQ (colours.mainColour, juce::Colour (0xff203040));

    ASSERT_TRUE (manager.selectThemeFile (manager.getUserThemeFiles()[0]));
    EXPECT_EQ (manager.getCurrentTheme().name, GetParam().withExtension (".xml").dropLastCharacters (4));
    EXPECT_EQ (manager.getCurrentTheme().file, file.getFullPathName());
    EXPECT_EQ (settings.getTree().getProperty ("selectedThemeFile").toString(), file.getFullPathName());
}

INSTANTIATE_TEST_SUITE_P (Table, OddThemeNames, ::testing::ValuesIn (zv::test::oddNames()), caseName);

// Offered, imported to the same name (and sub-folder) in the user presets folder, and then no more
// offered: the prompt does not come back.
TEST_P (OddImportNames, AreImportedOnceUnderTheSameName)
{
    const auto fileName = GetParam().withExtension (".zvpreset");
    const auto base = fileName.dropLastCharacters (9);
    const auto text = "<Grelm version=\"1.0\"><PARAMS drive=\"40\" bypassFilter=\"1\"/></Grelm>";
    const auto old = writeFile (folders.oldPresetsFolder, fileName, text);
    const auto oldInside = writeFile (folders.oldPresetsFolder, base + "/Inside.zvpreset", text);
    ASSERT_TRUE (old.isAChildOf (folders.oldPresetsFolder));

    auto offered = zv::Grelm2::findPresetsToImport (folders);
    offered.sort();
    auto expected = juce::Array<juce::File> (old, oldInside);
    expected.sort();
    EXPECT_EQ (offered, expected);
    EXPECT_TRUE (zv::Grelm2::shouldOfferImport (settings, folders));

    const auto summary = zv::Grelm2::importPresets (folders, { "Grelm2", "1.0.1", {} });
    EXPECT_EQ (summary.imported, 2);
    EXPECT_EQ (summary.writeFailures, 0);
    EXPECT_TRUE (FileSystem::getChildFile (folders.userPresetsFolder, fileName).existsAsFile());
    EXPECT_TRUE (FileSystem::getChildFile (folders.userPresetsFolder, base + "/Inside.zvpreset").existsAsFile());
    EXPECT_EQ (zv::test::listEverything (folders.userPresetsFolder).size(), 3);

    EXPECT_TRUE (zv::Grelm2::findPresetsToImport (folders).isEmpty());
    EXPECT_FALSE (zv::Grelm2::shouldOfferImport (settings, folders));
}

INSTANTIATE_TEST_SUITE_P (Table, OddImportNames, ::testing::ValuesIn (zv::test::oddNames()), caseName);
