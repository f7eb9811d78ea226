/*
 * Checks FileSystem's path helpers on real entries in a temporary folder and on bare paths: which
 * entries are regular files, canonical paths through links, one file replacing another in a single
 * step, and joining a relative name onto a folder. The join must stay inside the folder and keep a
 * leading tilde as part of the name, and a table drives it as a parameterised suite.
 */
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
    // A named pipe exists but is not a regular file, so the check has to look at the entry's type
    // and not only at whether it is there.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_TRUE (FileSystem::isRegularFile (file));
    EXPECT_TRUE (FileSystem::isRegularFile (link));
    EXPECT_FALSE (FileSystem::isRegularFile (fifo));
    EXPECT_FALSE (FileSystem::isRegularFile (temp.get()));
    EXPECT_FALSE (FileSystem::isRegularFile (juce::File ("/dev/null")));
    EXPECT_FALSE (FileSystem::isRegularFile (juce::File()));

    // Through the link both resolve to the same path; a path that does not exist gives the empty
    // juce::File.
    EXPECT_EQ (FileSystem::getCanonicalFile (link), FileSystem::getCanonicalFile (file));
    EXPECT_EQ (FileSystem::getCanonicalFile (temp / "missing"), juce::File());

    const auto replacement = temp / "new.txt";
    ASSERT_TRUE (replacement.replaceWithText ("two"));
    // The source is moved onto the target, so its text arrives and its own name is gone; a missing
    // source returns false.
    EXPECT_TRUE (FileSystem::replaceFileAtomically (replacement, file));
    EXPECT_EQ (file.loadFileAsString(), "two");
    EXPECT_FALSE (replacement.exists());
    EXPECT_FALSE (FileSystem::replaceFileAtomically (temp / "missing", file));
}

//==============================================================================
namespace
{
struct JoinCase
{
    const char* name;
    const char* folder;
    const char* relative;
    const char* expected; // "" for no file
};

// Rows that end in a path must land under the folder, with tilde, dot-dot-led and space-led names
// taken as written. Rows that end in "" are refused: climbing out, an absolute part, a part naming
// only the folder, and a folder that is empty or not absolute.
const JoinCase joinCases[] = {
    { "PlainName", "/a/b", "Pad.zvpreset", "/a/b/Pad.zvpreset" },
    { "TildeAloneIsAName", "/a/b", "~", "/a/b/~" },
    { "TildeNameIsAName", "/a/b", "~Lead", "/a/b/~Lead" },
    { "TildeUserIsAName", "/a/b", "~root", "/a/b/~root" },
    { "TildeInsideAPath", "/a/b", "~x/~y", "/a/b/~x/~y" },
    { "TwoDotsBeforeANameIsAName", "/a/b", "..x", "/a/b/..x" },
    { "LeadingSpaceIsKept", "/a/b", " Soft", "/a/b/ Soft" },
    { "EmptyAndDotPartsAreDropped", "/a/b", "./c//d/.", "/a/b/c/d" },
    { "FromTheRootFolder", "/", "~x", "/~x" },
    { "TwoDotsClimbOut", "/a/b", "..", "" },
    { "TwoDotsInsideClimbOut", "/a/b", "c/../../d", "" },
    { "AbsolutePathIsRefused", "/a/b", "/etc/passwd", "" },
    { "NothingNamesTheFolderItself", "/a/b", "./", "" },
    { "EmptyNamesNothing", "/a/b", "", "" },
    { "FolderNotAbsolute", "~a", "b", "" },
    { "NoFolder", "", "b", "" },
};

class JoinedNames : public ::testing::TestWithParam<JoinCase>
{
};
} // namespace

TEST_P (JoinedNames, StayNamesInsideTheFolder)
{
    const auto& c = GetParam();
    // createFileWithoutCheckingPath leaves the string unparsed, so "~a" reaches getChildFile as
    // written rather than as a home folder.
    const auto folder = *c.folder != 0 ? juce::File::createFileWithoutCheckingPath (c.folder) : juce::File();
    EXPECT_EQ (FileSystem::getChildFile (folder, c.relative).getFullPathName(), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Table, JoinedNames, ::testing::ValuesIn (joinCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (FileSystem, ALongestNameIsJoinedWhole)
{
    // 255 bytes is the usual longest single name on POSIX file systems, so it must be kept whole.
    const auto name = juce::String::repeatedString ("n", 255);
    EXPECT_EQ (FileSystem::getChildFile (juce::File ("/a"), name).getFullPathName(), "/a/" + name);
}

TEST (FileSystem, ExtensionsAreReplacedBesideTheFileWithoutReadingATilde)
{
    const juce::File folder ("/a/b");
    const auto extended = [&folder] (const juce::String& name, const juce::String& extension)
    {
        return FileSystem::withFileExtension (FileSystem::getChildFile (folder, name), extension).getFullPathName();
    };

    EXPECT_EQ (extended ("~Lead.zvpreset", ".zvpreset"), "/a/b/~Lead.zvpreset");
    EXPECT_EQ (extended ("~root", ".zvpreset"), "/a/b/~root.zvpreset");
    EXPECT_EQ (extended ("~", "zvpreset"), "/a/b/~.zvpreset");
    // The old extension is found whatever its case, and the new one is written as given.
    EXPECT_EQ (extended ("Old.ZVPRESET", ".zvpreset"), "/a/b/Old.zvpreset");
    EXPECT_EQ (extended ("a.b", ".zvpreset"), "/a/b/a.zvpreset"); // as juce::File does: the last dot's part goes
    EXPECT_EQ (extended ("sub/~x.txt", ".zvpreset"), "/a/b/sub/~x.zvpreset");
    EXPECT_EQ (extended ("Pad.xml", ""), "/a/b/Pad");

    // As JUCE's own, for the names it reads as names.
    for (const auto* name : { "Pad.xml", "a.b.c", "noext", " x.y" })
        EXPECT_EQ (extended (name, ".zvpreset"), folder.getChildFile (name).withFileExtension (".zvpreset").getFullPathName()) << name;

    // With no name to extend, an empty file or the root gives the empty juce::File.
    EXPECT_EQ (FileSystem::withFileExtension (juce::File(), ".zvpreset"), juce::File());
    EXPECT_EQ (FileSystem::withFileExtension (juce::File ("/"), ".zvpreset"), juce::File());
}
