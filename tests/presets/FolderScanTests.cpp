/*
 * Exercises the folder scan on real folders, files and symbolic links made under a fresh temporary
 * folder. containsMatchingFiles takes a folder, juce::File type flags, a recursion switch and a
 * wildcard, and answers whether anything matching exists. Hidden files count unless the flags
 * exclude them, links count by the name they carry, and loops of links end the walk. isShortcut
 * and resolveShortcut are checked on a shortcut file, plain files, a dangling link and a chain of
 * two links.
 */
#include "support/TempFolders.h"
#include "presets/FolderScan.h"

#include <gtest/gtest.h>

using zv::pluginCore::containsMatchingFiles;
using zv::pluginCore::isShortcut;
using zv::pluginCore::resolveShortcut;

namespace
{
// Short names for the type flags passed as containsMatchingFiles' second argument; they can be
// combined with | as in the last test.
constexpr int files = juce::File::findFiles;
constexpr int folders = juce::File::findDirectories;

class FolderScanTest : public ::testing::Test
{
protected:
    bool hasPresets (const juce::File& folder, bool recursive = true)
    {
        return containsMatchingFiles (folder, files, recursive, "*.zvpreset");
    }

    zv::test::ScopedTempFolder temp;
};
} // namespace

TEST_F (FolderScanTest, ExtensionSearchFindsPresetsAtAnyDepthHiddenOnesIncluded)
{
    const auto root = temp.makeFolder ("presets");
    temp.makeFile ("presets/readme.txt");
    EXPECT_FALSE (hasPresets (root));

    // The expected true shows the wildcard ignores case, and the file three folders down is found
    // only by the recursive search.
    temp.makeFile ("presets/a/b/c/Deep.ZVPRESET");
    EXPECT_TRUE (hasPresets (root));
    EXPECT_FALSE (hasPresets (root, false));

    const auto other = temp.makeFolder ("other");
    temp.makeFile ("other/.Hidden.zvpreset");
    EXPECT_TRUE (hasPresets (other, false));

    EXPECT_FALSE (hasPresets (temp / "missing"));
    // A missing folder and a plain file both answer false.
    EXPECT_FALSE (hasPresets (temp.makeFile ("plain.zvpreset"))); // not a folder
}

TEST_F (FolderScanTest, LinksAreFollowedToFilesAndFolders)
{
    const auto elsewhere = temp.makeFolder ("elsewhere");
    temp.makeFile ("elsewhere/Sub/Pad.zvpreset");

    const auto viaFolderLink = temp.makeFolder ("viaFolderLink");
    temp.makeLink ("viaFolderLink/shared", elsewhere);
    EXPECT_TRUE (hasPresets (viaFolderLink));

    // A link to a file counts by its own name, the one the presets menu lists it under.
    const auto viaFileLink = temp.makeFolder ("viaFileLink");
    // The link is named like a preset but points at a text file; the reverse case below, a .txt
    // link to a real preset, does not count.
    temp.makeLink ("viaFileLink/Renamed.zvpreset", temp.makeFile ("notes.txt"));
    EXPECT_TRUE (hasPresets (viaFileLink, false));

    const auto otherName = temp.makeFolder ("otherName");
    temp.makeLink ("otherName/link.txt", elsewhere.getChildFile ("Sub/Pad.zvpreset"));
    EXPECT_FALSE (hasPresets (otherName));

    // The searched folder may itself be a link.
    EXPECT_TRUE (hasPresets (temp.makeLink ("folderLink", elsewhere)));
}

TEST_F (FolderScanTest, LinkLoopsEndTheWalk)
{
    const auto root = temp.makeFolder ("loop");
    temp.makeFolder ("loop/a/b");
    temp.makeLink ("loop/a/b/up", root);             // back to the top
    temp.makeLink ("loop/a/self", temp / "loop/a");  // to its own folder
    temp.makeLink ("loop/x", temp / "loop/y");       // two links pointing at each other
    temp.makeLink ("loop/y", temp / "loop/x");

    // Each call must return. x and y lead only to each other, so no file exists anywhere, while
    // the real folder a still answers the folder search.
    EXPECT_FALSE (hasPresets (root));
    EXPECT_FALSE (containsMatchingFiles (root, files, true, "*"));
    EXPECT_TRUE (containsMatchingFiles (root, folders, true, "*"));

    temp.makeFile ("loop/a/b/Found.zvpreset");
    EXPECT_TRUE (hasPresets (root));
}

TEST_F (FolderScanTest, ShortcutFilesAreReturnedAsTheyAreAndDanglingLinksToo)
{
    const auto shortcut = temp.makeFile ("presets/Factory.lnk", "binary shell link data");
    EXPECT_TRUE (isShortcut (shortcut));
    EXPECT_FALSE (isShortcut (temp / "presets"));
    // The .lnk file holds no usable shortcut data, so the test expects it back unchanged, and it
    // is not counted as a preset.
    EXPECT_EQ (resolveShortcut (shortcut), shortcut);
    EXPECT_FALSE (hasPresets (temp / "presets"));

    const auto plain = temp.makeFile ("plain.zvpreset");
    EXPECT_EQ (resolveShortcut (plain), plain);

    const auto dangling = temp.makeLink ("dangling.zvpreset", temp / "gone.zvpreset");
    EXPECT_EQ (resolveShortcut (dangling), dangling);

    const auto target = temp.makeFile ("real/Target.zvpreset");
    // Two links in a row resolve to the final target.
    EXPECT_EQ (resolveShortcut (temp.makeLink ("chain1", temp.makeLink ("chain2", target))), target);
}

TEST_F (FolderScanTest, FoldersOnlyLooksAtDirectChildren)
{
    const auto root = temp.makeFolder ("tree");
    temp.makeFile ("tree/file.zvpreset");
    // The folder holds only a file, so a folder search finds nothing; a link to a folder then
    // counts as a folder.
    EXPECT_FALSE (containsMatchingFiles (root, folders, true, "*"));

    temp.makeLink ("tree/linkToFolder", temp.makeFolder ("target"));
    EXPECT_TRUE (containsMatchingFiles (root, folders, true, "*"));

    const auto deeper = temp.makeFolder ("deeper");
    temp.makeFolder ("deeper/only/child");
    EXPECT_TRUE (containsMatchingFiles (deeper, folders, false, "*"));
    // A folder with no entries answers false even when the search is recursive.
    EXPECT_FALSE (containsMatchingFiles (deeper.getChildFile ("only/child"), folders, true, "*"));
}

TEST_F (FolderScanTest, PlainWalkMatchesTheWildcardAndHonoursHiddenFlag)
{
    const auto root = temp.makeFolder ("walk");
    temp.makeFile ("walk/sub/.hidden.xml");

    EXPECT_TRUE (containsMatchingFiles (root, files, true, "*"));
    EXPECT_FALSE (containsMatchingFiles (root, files, false, "*"));
    // The only file is hidden, so ignoreHiddenFiles leaves nothing to find. Without recursion only
    // the folder sub is seen, which is why the files|folders search succeeds.
    EXPECT_FALSE (containsMatchingFiles (root, files | juce::File::ignoreHiddenFiles, true, "*"));
    EXPECT_TRUE (containsMatchingFiles (root, files | folders, false, "*"));

    temp.makeFile ("walk/sub/theme.xml");
    EXPECT_TRUE (containsMatchingFiles (root, files | juce::File::ignoreHiddenFiles, true, "*"));
}
