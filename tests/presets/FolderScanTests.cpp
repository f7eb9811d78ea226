#include "support/TempFolders.h"
#include "presets/FolderScan.h"

#include <gtest/gtest.h>

using zv::pluginCore::containsMatchingFiles;
using zv::pluginCore::isShortcut;
using zv::pluginCore::resolveShortcut;

namespace
{
constexpr int files = juce::File::findFiles;
constexpr int folders = juce::File::findDirectories;

class FolderScanTest : public ::testing::Test
{
protected:
    juce::File makeFile (const juce::String& relative, const juce::String& content = "x")
    {
        const auto f = temp / relative;
        f.getParentDirectory().createDirectory();
        f.replaceWithText (content);
        return f;
    }

    juce::File makeFolder (const juce::String& relative)
    {
        const auto f = temp / relative;
        f.createDirectory();
        return f;
    }

    juce::File makeLink (const juce::String& relative, const juce::File& target)
    {
        const auto link = temp / relative;
        link.getParentDirectory().createDirectory();
        target.createSymbolicLink (link, true);
        return link;
    }

    bool hasPresets (const juce::File& folder, bool recursive = true)
    {
        return containsMatchingFiles (folder, files, recursive, "*.zvpreset");
    }

    zv::test::ScopedTempFolder temp;
};
} // namespace

TEST_F (FolderScanTest, ExtensionSearchFindsPresetsAtAnyDepthHiddenOnesIncluded)
{
    const auto root = makeFolder ("presets");
    makeFile ("presets/readme.txt");
    EXPECT_FALSE (hasPresets (root));

    makeFile ("presets/a/b/c/Deep.ZVPRESET");
    EXPECT_TRUE (hasPresets (root));
    EXPECT_FALSE (hasPresets (root, false));

    const auto other = makeFolder ("other");
    makeFile ("other/.Hidden.zvpreset");
    EXPECT_TRUE (hasPresets (other, false));

    EXPECT_FALSE (hasPresets (temp / "missing"));
    EXPECT_FALSE (hasPresets (makeFile ("plain.zvpreset"))); // not a folder
}

TEST_F (FolderScanTest, LinksAreFollowedToFilesAndFolders)
{
    const auto elsewhere = makeFolder ("elsewhere");
    makeFile ("elsewhere/Sub/Pad.zvpreset");

    const auto viaFolderLink = makeFolder ("viaFolderLink");
    makeLink ("viaFolderLink/shared", elsewhere);
    EXPECT_TRUE (hasPresets (viaFolderLink));

    const auto viaFileLink = makeFolder ("viaFileLink");
    makeLink ("viaFileLink/link.txt", elsewhere.getChildFile ("Sub/Pad.zvpreset")); // the target's name counts
    EXPECT_TRUE (hasPresets (viaFileLink, false));

    const auto wrongTarget = makeFolder ("wrongTarget");
    makeLink ("wrongTarget/Fake.zvpreset", makeFile ("notes.txt"));
    EXPECT_FALSE (hasPresets (wrongTarget));

    // The searched folder may itself be a link.
    EXPECT_TRUE (hasPresets (makeLink ("folderLink", elsewhere)));
}

TEST_F (FolderScanTest, LinkLoopsEndTheWalk)
{
    const auto root = makeFolder ("loop");
    makeFolder ("loop/a/b");
    makeLink ("loop/a/b/up", root);             // back to the top
    makeLink ("loop/a/self", temp / "loop/a");  // to its own folder
    makeLink ("loop/x", temp / "loop/y");       // two links pointing at each other
    makeLink ("loop/y", temp / "loop/x");

    EXPECT_FALSE (hasPresets (root));
    EXPECT_FALSE (containsMatchingFiles (root, files, true, "*"));
    EXPECT_TRUE (containsMatchingFiles (root, folders, true, "*"));

    makeFile ("loop/a/b/Found.zvpreset");
    EXPECT_TRUE (hasPresets (root));
}

TEST_F (FolderScanTest, ShortcutFilesAreReturnedAsTheyAreAndDanglingLinksToo)
{
    const auto shortcut = makeFile ("presets/Factory.lnk", "binary shell link data");
    EXPECT_TRUE (isShortcut (shortcut));
    EXPECT_FALSE (isShortcut (temp / "presets"));
    EXPECT_EQ (resolveShortcut (shortcut), shortcut);
    EXPECT_FALSE (hasPresets (temp / "presets"));

    const auto plain = makeFile ("plain.zvpreset");
    EXPECT_EQ (resolveShortcut (plain), plain);

    const auto dangling = makeLink ("dangling.zvpreset", temp / "gone.zvpreset");
    EXPECT_EQ (resolveShortcut (dangling), dangling);

    const auto target = makeFile ("real/Target.zvpreset");
    EXPECT_EQ (resolveShortcut (makeLink ("chain1", makeLink ("chain2", target))), target);
}

TEST_F (FolderScanTest, FoldersOnlyLooksAtDirectChildren)
{
    const auto root = makeFolder ("tree");
    makeFile ("tree/file.zvpreset");
    EXPECT_FALSE (containsMatchingFiles (root, folders, true, "*"));

    makeLink ("tree/linkToFolder", makeFolder ("target"));
    EXPECT_TRUE (containsMatchingFiles (root, folders, true, "*"));

    const auto deeper = makeFolder ("deeper");
    makeFolder ("deeper/only/child");
    EXPECT_TRUE (containsMatchingFiles (deeper, folders, false, "*"));
    EXPECT_FALSE (containsMatchingFiles (deeper.getChildFile ("only/child"), folders, true, "*"));
}

TEST_F (FolderScanTest, PlainWalkMatchesTheWildcardAndHonoursHiddenFlag)
{
    const auto root = makeFolder ("walk");
    makeFile ("walk/sub/.hidden.xml");

    EXPECT_TRUE (containsMatchingFiles (root, files, true, "*"));
    EXPECT_FALSE (containsMatchingFiles (root, files, false, "*"));
    EXPECT_FALSE (containsMatchingFiles (root, files | juce::File::ignoreHiddenFiles, true, "*"));
    EXPECT_TRUE (containsMatchingFiles (root, files | folders, false, "*"));

    makeFile ("walk/sub/theme.xml");
    EXPECT_TRUE (containsMatchingFiles (root, files | juce::File::ignoreHiddenFiles, true, "*"));
}
