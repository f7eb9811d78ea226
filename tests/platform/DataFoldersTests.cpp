/*
 * Checks the product-folder getters against a temporary platform. Each getter must return its path
 * below the user or common application-data folder, create the missing levels on its first call
 * and nothing more on a second, and touch nothing in the other base folder. It must still return
 * the path when a level cannot be made, and return an empty File when no base folder is set. One
 * table of cases drives the first and last tests.
 */
#include "platform/DataFolders.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>

namespace core = zv::pluginCore;

namespace
{
// One row per getter: `common` chooses which base folder the result must sit under, and
// `relativePath` is the expected path below it, e.g. "Zelvar/Grelm2/presets".
struct FolderCase
{
    const char* name;
    std::function<juce::File()> function;
    bool common;
    const char* relativePath;
};

const std::vector<FolderCase>& folderCases()
{
    // A function-local static, so the table is built once and the returned reference stays valid
    // for every test that loops over it.
    static const std::vector<FolderCase> cases {
        { "user product", [] { return core::getUserProductFolder ("Zelvar", "Grelm2"); }, false, "Zelvar/Grelm2" },
        { "common product", [] { return core::getCommonProductFolder ("Zelvar", "Grelm2"); }, true, "Zelvar/Grelm2" },
        { "user presets", [] { return core::getUserPresetsFolder ("Zelvar", "Grelm2"); }, false, "Zelvar/Grelm2/presets" },
        { "common presets", [] { return core::getCommonPresetsFolder ("Zelvar", "Grelm2"); }, true, "Zelvar/Grelm2/presets" },
        { "designer presets", [] { return core::getCommonDesignerPresetsFolder ("Zelvar", "Grelm2"); }, true,
          "Zelvar/Grelm2/DesignersPresets" },
    };
    return cases;
}
} // namespace

TEST (DataFolders, EachFunctionCreatesItsLevelsOnceAndReturnsThePath)
{
    for (const auto& c : folderCases())
    {
        // A fresh platform for each case, inside the loop, so folders made by one case cannot make
        // the next case's first call pass or spoil its before/after comparison.
        const zv::test::ScopedTestPlatform platform;
        const auto base = c.common ? platform.commonData() : platform.userData();

        const auto first = c.function();
        EXPECT_EQ (first, base.getChildFile (c.relativePath)) << c.name;
        EXPECT_TRUE (first.isDirectory()) << c.name;

        // Snapshot of the whole tree: the second call must return the same path and leave this
        // listing unchanged, which is what "once" in the test's name means.
        const auto before = zv::test::listEverything (platform.root());
        EXPECT_EQ (c.function(), first) << c.name;
        EXPECT_EQ (zv::test::listEverything (platform.root()), before) << c.name;

        // Nothing lands in the other application-data folder.
        EXPECT_FALSE ((c.common ? platform.userData() : platform.commonData()).exists()) << c.name;
    }

    // After the loop, a new platform checks that the two base getters return exactly the
    // platform's own folders.
    const zv::test::ScopedTestPlatform platform;
    EXPECT_EQ (core::getUserAppDataFolder(), platform.userData());
    EXPECT_EQ (core::getCommonAppDataFolder(), platform.commonData());
}

TEST (DataFolders, UncreatableFolderStillGivesItsPathAndNoReport)
{
    zv::test::ScopedTempFolder temp;
    const auto blocker = temp / "common"; // a file where the shared folder should be: nothing can be made below
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The common base is the blocking file, so no level below it can be made; the getter must
    // still return the computed path and leave the file as it was.
    const zv::platform::ScopedPlatformOverride platform (temp / "user", blocker, "en");

    EXPECT_EQ (core::getCommonPresetsFolder ("Zelvar", "Grelm2"), blocker.getChildFile ("Zelvar/Grelm2/presets"));
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST (DataFolders, NoApplicationDataFolderGivesEmptyPathsAndCreatesNothing)
{
    zv::test::ScopedTempFolder temp;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Moving into the empty temp folder means anything made relative to the current directory from
    // an empty base lands here and shows in the final listing.
    temp.get().setAsCurrentWorkingDirectory();

    {
        const zv::platform::ScopedPlatformOverride platform (juce::File(), juce::File(), "en");

        for (const auto& c : folderCases())
            EXPECT_EQ (c.function(), juce::File()) << c.name;
    }

    // Restored before the check and before temp is removed, so the process is not left inside a
    // deleted folder.
    cwd.setAsCurrentWorkingDirectory();
    EXPECT_TRUE (zv::test::listEverything (temp.get()).isEmpty());
}
