// Names that the disk hands back are outside input. JUCE 7.0.5 reads a UTF-8 lead byte and steps over
// the bytes it announces without looking at them: a file named "aaaaaaaaaaaaaa\xf0.zvpreset" made it
// write past the end of a string (the host aborted as the editor opened). Every folder the plug-in
// lists, with such a name beside a good entry: the good one is listed, the other skipped.

#include "presets/PresetMenus.h"
#include "product/GrelmPresetImport.h"
#include "product/ProductPresetPaths.h"
#include "product/ThemesManager.h"
#include "support/TempFolders.h"
#include "support/TestPlatform.h"
#include "utilities/FileSystem.h"
#include "utilities/FolderListing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zv::Grelm2
{
namespace
{
struct BadName
{
    std::string caseName;
    std::string bytes; ///< the stem; the folder's extension is added where the case says
    bool withExtension = true;
};

std::vector<BadName> badNames()
{
    std::vector<BadName> names {
        { "LeadByteThenAscii", "ab\xc3x" },
        { "ThreeByteLeadThenAscii", "\xe2" "abc" },
        { "FourByteLeadBeforeTheExtension", "aaaaaaaaaaaaaa\xf0" },
        { "LeadByteAtTheVeryEnd", "Name\xf0", false },
        { "OverlongSlash", "\xc0\xaf" },
        { "OverlongThreeBytes", "\xe0\x80\xaf" },
        { "OverlongFourBytes", "\xf0\x80\x80\xaf" },
        { "LoneContinuationByte", "\x80" "abc" },
        { "Surrogate", "\xed\xa0\x80" },
        { "BeyondUnicode", "\xf4\x90\x80\x80" },
    };

    // Every length from 1 to 40 bytes, ending in a lead byte (the heap block JUCE overran grows with it).
    for (size_t length = 1; length <= 40; ++length)
    {
        names.push_back ({ "Bytes" + std::to_string (length), std::string (length - 1, 'a') + "\xf0", false });
        names.push_back ({ "Bytes" + std::to_string (length) + "WithExtension", std::string (length - 1, 'a') + "\xf0" });
    }

    return names;
}

/** A file and a folder under a name of raw bytes. */
void makeWithRawName (const juce::File& folder, const std::string& name)
{
    const auto base = folder.getFullPathName().toStdString() + "/";
    const int fd = ::open ((base + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE (fd, 0) << name;
    ASSERT_EQ (::write (fd, "<x/>", 4), 4);
    ::close (fd);
    ASSERT_EQ (::mkdir ((base + name + ".d").c_str(), 0700), 0) << name;

    const int inside = ::open ((base + name + ".d/Inside.zvpreset").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE (inside, 0);
    ::close (inside);
}

class FolderNames : public ::testing::TestWithParam<BadName>
{
protected:
    void SetUp() override
    {
        paths = createPresetPaths();
        oldPresets = getGrelmPresetsFolder();
        ASSERT_TRUE (oldPresets.createDirectory().wasOk());
    }

    std::string named (const std::string& extension) const
    {
        return GetParam().bytes + (GetParam().withExtension ? extension : std::string());
    }

    juce::StringArray presetsListed() const
    {
        pluginCore::PresetsMenuInputs inputs;
        inputs.paths = paths;
        return pluginCore::buildPresetsMenu (inputs).presetFiles;
    }

    test::ScopedTestPlatform platform;
    pluginCore::PresetPaths paths;
    juce::File oldPresets;
};
} // namespace

TEST_P (FolderNames, AreSkippedInThePresetFolders)
{
    for (const auto& folder : { paths.userPresetsFolder, paths.factoryPresetsFolder, paths.designerPresetsFolder })
    {
        ASSERT_TRUE (folder.getChildFile ("Good.zvpreset").replaceWithText ("<Grelm2/>"));
        makeWithRawName (folder, named (".zvpreset"));

        const auto listing = pluginCore::listFolder (folder);
        EXPECT_EQ (listing.invalidNames, 2) << folder.getFullPathName();
    }

    const auto listed = presetsListed();
    EXPECT_EQ (listed, juce::StringArray (paths.userPresetsFolder.getChildFile ("Good.zvpreset").getFullPathName(),
                                          paths.factoryPresetsFolder.getChildFile ("Good.zvpreset").getFullPathName(),
                                          paths.designerPresetsFolder.getChildFile ("Good.zvpreset").getFullPathName()));
}

TEST_P (FolderNames, AreSkippedInBothThemesFolders)
{
    for (const auto& presets : { paths.factoryPresetsFolder, paths.userPresetsFolder })
    {
        const auto themes = getThemesFolderBeside (presets);
        ASSERT_TRUE (themes.createDirectory().wasOk());
        ASSERT_TRUE (themes.getChildFile ("Good.xml").replaceWithText (
            "<theme mainColour=\"0xff000001\" lfoAColour=\"0xff000002\" lfoBColour=\"0xff000003\"/>"));
        makeWithRawName (themes, named (".xml"));

        EXPECT_EQ (ThemesManager::findThemeFiles (themes), juce::Array<juce::File> (themes.getChildFile ("Good.xml")));
    }

    // A saved theme name that matches nothing lists both folders as a processor is built.
    ThemesManager manager ([this] { return getThemesFolderBeside (paths.factoryPresetsFolder); },
                           [this] { return getThemesFolderBeside (paths.userPresetsFolder); }, getDefaultThemeColours());
    EXPECT_FALSE (manager.selectThemeByName ("Nothing of that name"));
    EXPECT_TRUE (manager.selectThemeByName ("Good"));
}

TEST_P (FolderNames, AreSkippedInTheEarlierProductsFolder)
{
    ASSERT_TRUE (oldPresets.getChildFile ("Good.zvpreset").replaceWithText ("<Grelm><PARAMS drive=\"40\"/></Grelm>"));
    makeWithRawName (oldPresets, named (".zvpreset"));

    const ImportFolders folders { oldPresets, paths.userPresetsFolder, paths.presetFileExtension };
    const auto offered = findPresetsToImport (folders);
    EXPECT_EQ (offered, juce::Array<juce::File> (oldPresets.getChildFile ("Good.zvpreset")));

    const auto summary = importPresets (folders, ImportTarget { "Grelm2", "1.0.1", {} });
    EXPECT_EQ (summary.imported, 1);
    EXPECT_TRUE (findPresetsToImport (folders).isEmpty());
}

TEST_P (FolderNames, AreNeverReadBehindALink)
{
    const auto folder = paths.userPresetsFolder;
    const auto good = folder.getChildFile ("Good.zvpreset");
    ASSERT_TRUE (good.replaceWithText ("<Grelm2/>"));
    makeWithRawName (folder, named (".zvpreset"));

    // Good names leading to the bad ones: resolving a link makes a string of its target's path.
    const auto base = folder.getFullPathName().toStdString() + "/";
    ASSERT_EQ (::symlink (named (".zvpreset").c_str(), (base + "Link.zvpreset").c_str()), 0);
    ASSERT_EQ (::symlink ((named (".zvpreset") + ".d").c_str(), (base + "Folder link").c_str()), 0);

    EXPECT_EQ (pluginCore::FileSystem::getCanonicalFile (folder.getChildFile ("Link.zvpreset")), juce::File());
    EXPECT_EQ (pluginCore::FileSystem::getCanonicalFile (folder.getChildFile ("Folder link")), juce::File());
    EXPECT_TRUE (presetsListed().contains (good.getFullPathName()));
}

INSTANTIATE_TEST_SUITE_P (Table, FolderNames, ::testing::ValuesIn (badNames()),
                          [] (const ::testing::TestParamInfo<BadName>& row) { return row.param.caseName; });
} // namespace zv::Grelm2
