#include "support/TempFolders.h"
#include "utilities/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using zv::pluginCore::FileSystem;

TEST (FileSystem, RegularFilesLinksAndAtomicReplacement)
{
    zv::test::ScopedTempFolder temp;
    const auto file = temp / "file.txt";
    ASSERT_TRUE (file.replaceWithText ("one"));
    const auto link = temp / "link";
    ASSERT_TRUE (file.createSymbolicLink (link, true));
    const auto fifo = temp / "fifo";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_TRUE (FileSystem::isRegularFile (file));
    EXPECT_TRUE (FileSystem::isRegularFile (link));
    EXPECT_FALSE (FileSystem::isRegularFile (fifo));
    EXPECT_FALSE (FileSystem::isRegularFile (temp.get()));
    EXPECT_FALSE (FileSystem::isRegularFile (juce::File ("/dev/null")));
    EXPECT_FALSE (FileSystem::isRegularFile (juce::File()));

    EXPECT_EQ (FileSystem::getCanonicalFile (link), FileSystem::getCanonicalFile (file));
    EXPECT_EQ (FileSystem::getCanonicalFile (temp / "missing"), juce::File());

    const auto replacement = temp / "new.txt";
    ASSERT_TRUE (replacement.replaceWithText ("two"));
    EXPECT_TRUE (FileSystem::replaceFileAtomically (replacement, file));
    EXPECT_EQ (file.loadFileAsString(), "two");
    EXPECT_FALSE (replacement.exists());
    EXPECT_FALSE (FileSystem::replaceFileAtomically (temp / "missing", file));
}
