// Directory listings and walks of the disk: names that are not UTF-8 are skipped before JUCE sees
// them, each real folder is walked once however many links lead to it, and depth and entries are capped.

#include "support/TempFolders.h"
#include "utilities/FileSystem.h"
#include "utilities/FolderListing.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>

using namespace zv::pluginCore;

namespace
{
// Fixture that gives each test a fresh temporary folder, with helpers to make files whose names
// JUCE cannot hold and to flatten a walk into strings that can be compared.
class FolderListingTest : public ::testing::Test
{
protected:
    void rawFile (const juce::File& in, const std::string& name)
    {
        // Opened with ::open on the raw bytes so the name reaches the disk exactly, without first
        // passing through juce::String.
        const int fd = ::open ((in.getFullPathName().toStdString() + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    /** Every path the walk listed, relative to its root, depth first as listed. */
    static juce::StringArray listed (const FolderTree& tree)
    {
        juce::StringArray paths;
        // A std::function so that the lambda can call itself for each entry whose contents were
        // walked. The trailing slash marks those entries, which lets the expected lists tell
        // walked folders apart from entries that were only listed.
        std::function<void (const FolderTree::Node&)> visit = [&] (const FolderTree::Node& node)
        {
            for (const auto& entry : node.entries)
            {
                paths.add (entry.file.getRelativePathFrom (tree.root) + (entry.contents != nullptr ? "/" : ""));
                if (entry.contents != nullptr)
                    visit (*entry.contents);
            }
        };
        visit (tree.top);
        return paths;
    }

    zv::test::ScopedTempFolder temp;
};
} // namespace

TEST_F (FolderListingTest, ListsFilesFoldersAndWhatLinksLeadToWithoutDotEntries)
{
    const auto root = temp.makeFolder ("root");
    temp.makeFile ("root/a.txt");
    temp.makeFolder ("root/sub");
    temp.makeLink ("root/toFile", temp.makeFile ("elsewhere/f.txt"));
    temp.makeLink ("root/toFolder", temp.makeFolder ("elsewhere/d"));
    temp.makeLink ("root/dangling", temp / "nothing");
    ASSERT_EQ (::mkfifo ((root.getFullPathName() + "/pipe").toRawUTF8(), 0600), 0);

    auto listing = listFolder (root);
    std::map<juce::String, FolderEntry> byName;
    for (const auto& e : listing.entries)
        byName[e.name] = e;

    // Six entries, with no . or .. among them. The links report the kind of what they lead to and
    // have isLink set, while the fifo and the dangling link come back as other.
    ASSERT_EQ (byName.size(), 6u);
    EXPECT_EQ (byName["a.txt"].kind, FolderEntry::Kind::file);
    EXPECT_EQ (byName["sub"].kind, FolderEntry::Kind::folder);
    EXPECT_EQ (byName["toFile"].kind, FolderEntry::Kind::file);
    EXPECT_TRUE (byName["toFile"].isLink);
    EXPECT_EQ (byName["toFolder"].kind, FolderEntry::Kind::folder);
    EXPECT_TRUE (byName["toFolder"].isLink);
    EXPECT_EQ (byName["dangling"].kind, FolderEntry::Kind::other);
    EXPECT_EQ (byName["pipe"].kind, FolderEntry::Kind::other);

    // A missing path, a plain file and the empty juce::File each give an empty listing rather than
    // an error.
    EXPECT_TRUE (listFolder (temp / "missing").entries.empty());
    EXPECT_TRUE (listFolder (temp / "root/a.txt").entries.empty());
    EXPECT_TRUE (listFolder ({}).entries.empty());
}

TEST_F (FolderListingTest, NamesThatAreNotUtf8AreCountedAndSkipped)
{
    const auto root = temp.makeFolder ("root");
    temp.makeFile ("root/Good.zvpreset");
    // rawFile writes each name byte for byte; each must be counted in invalidNames and left out of
    // entries.
    for (const auto* bad : { "aaaaaaaaaaaaaa\xf0.zvpreset", "\xc0\xaf", "\x80", "ab\xe2x" })
        rawFile (root, bad);

    const auto listing = listFolder (root);
    ASSERT_EQ (listing.entries.size(), 1u);
    EXPECT_EQ (listing.entries[0].name, "Good.zvpreset");
    EXPECT_EQ (listing.invalidNames, 4);
    // One bad name is enough to make juceCanListFolder false, and a folder without any bad name
    // gives true.
    EXPECT_FALSE (juceCanListFolder (root));
    EXPECT_TRUE (juceCanListFolder (temp.makeFolder ("clean")));

    // Walking from the parent reaches the same four names through root, so the walk adds up the
    // counts from every folder it lists.
    EXPECT_EQ (walkFolderTree (temp.get()).invalidNames, 4);
}

// Whoever needs to know what was skipped hears each such name, as bytes, with what the entry is; a
// folder with such a name is not entered by a walk.
TEST_F (FolderListingTest, SkippedNamesAreHeardWithWhatTheyAre)
{
    const auto root = temp.makeFolder ("root");
    const auto base = root.getFullPathName().toStdString() + "/";
    rawFile (root, "Caf\xe9.zvpreset");
    ASSERT_EQ (::mkdir ((base + "Dossier \xe9").c_str(), 0700), 0);
    rawFile (root, "Dossier \xe9/Inside \xe9.zvpreset");
    ASSERT_EQ (::symlink ((base + "Good.zvpreset").c_str(), (base + "Link \xe9").c_str()), 0);
    temp.makeFile ("root/Good.zvpreset");
    ASSERT_EQ (::mkfifo ((base + "Pipe \xe9").c_str(), 0600), 0);

    using Kind = FolderEntry::Kind;
    // Each kind is what the entry really is. The link counts as a file because it leads to
    // Good.zvpreset, which is made after the link.
    const std::map<std::string, Kind> expected { { "Caf\xe9.zvpreset", Kind::file },
                                                 { "Dossier \xe9", Kind::folder },
                                                 { "Link \xe9", Kind::file },
                                                 { "Pipe \xe9", Kind::other } };

    std::map<std::string, Kind> heard;
    const auto hear = [&heard] (std::string_view name, Kind kind) { heard[std::string (name)] = kind; };

    // An int-max cap leaves the listing unbounded, so all four names reach the callback.
    EXPECT_EQ (listFolder (root, std::numeric_limits<int>::max(), hear).invalidNames, 4);
    EXPECT_EQ (heard, expected);

    heard.clear();
    const auto tree = walkFolderTree (root, {}, {}, hear);
    EXPECT_EQ (tree.invalidNames, 4);
    EXPECT_EQ (heard, expected);
    // The folder with the bad name is heard but not entered, so the file inside it is neither
    // listed nor counted, and only the good file appears.
    EXPECT_EQ (listed (tree), juce::StringArray ({ "Good.zvpreset" }));
}

TEST_F (FolderListingTest, AListingStopsAtItsCap)
{
    const auto root = temp.makeFolder ("root");
    for (int i = 0; i < 10; ++i)
        temp.makeFile ("root/" + juce::String (i));

    // With a cap of 4 over 10 files, the listing stops at 4 and sets truncated; a cap equal to the
    // count lists every file without truncation.
    const auto listing = listFolder (root, 4);
    EXPECT_EQ (listing.entries.size(), 4u);
    EXPECT_TRUE (listing.truncated);
    EXPECT_FALSE (listFolder (root, 10).truncated);
}

TEST_F (FolderListingTest, EntriesComeInNaturalOrder)
{
    const auto root = temp.makeFolder ("root");
    for (const auto* name : { "b", "A 10", "a 2", "C", "a 1" })
        temp.makeFile ("root/" + juce::String (name));

    // Natural order ignores case and compares runs of digits as numbers, so "a 2" comes before "A
    // 10" and "b" before "C".
    EXPECT_EQ (listed (walkFolderTree (root)).joinIntoString (","), "a 1,a 2,A 10,b,C");
}

// A web of links, each folder linking twice to the next: a walk that follows every way down lists
// 2^levels copies of the bottom (and took minutes at 16 levels). Each real folder is walked once.
TEST_F (FolderListingTest, EachRealFolderIsWalkedOnceHoweverManyLinksLeadToIt)
{
    // At 16 levels there are 2^16 = 65536 paths through the links, but only levels + 1 = 17 real
    // folders to walk.
    constexpr int levels = 16;
    for (int i = 0; i <= levels; ++i)
        temp.makeFolder ("web/L" + juce::String (i));
    for (int i = 0; i < levels; ++i)
        for (const auto* name : { "a", "b" })
            temp.makeLink ("web/L" + juce::String (i) + "/" + name, temp / ("web/L" + juce::String (i + 1)));
    temp.makeFile ("web/L" + juce::String (levels) + "/Bottom.zvpreset");

    const auto tree = walkFolderTree (temp / "web/L0");
    EXPECT_EQ (tree.foldersWalked, levels + 1);
    int bottoms = 0;
    for (const auto& path : listed (tree))
        bottoms += path.endsWith ("Bottom.zvpreset") ? 1 : 0;
    // The bottom file appears once, so each level, though reached through both a and b, is entered
    // only at its first arrival.
    EXPECT_EQ (bottoms, 1);
}

// A listed name is a name: "~" is no home folder and "~root" no user's home, so the walk stays in the tree.
TEST_F (FolderListingTest, NamesStartingWithATildeAreWalkedWhereTheyLie)
{
    const auto root = temp.makeFolder ("root");
    const auto in = [&root] (const juce::String& relative) { return FileSystem::getChildFile (root, relative); };
    for (const auto* folder : { "~", "~root", "~x" })
        ASSERT_TRUE (in (folder).createDirectory());
    for (const auto* file : { "~/inside tilde.txt", "~root/inside root.txt", "~x/~y.txt", "~z.txt" })
        ASSERT_TRUE (in (file).replaceWithText ("x"));

    const auto tree = walkFolderTree (root);
    // Each tilde folder is walked where it lies, so its file is listed under it; the four folders
    // walked are root and the three tilde folders.
    EXPECT_EQ (listed (tree), juce::StringArray ("~/", "~/inside tilde.txt", "~root/", "~root/inside root.txt", "~x/", "~x/~y.txt", "~z.txt"));
    EXPECT_EQ (tree.top.entries.front().file, in ("~"));
    EXPECT_EQ (tree.foldersWalked, 4);
}

// Where a folder is reached both directly and through a link, it is listed where it really lies.
TEST_F (FolderListingTest, AFolderIsListedWhereItLiesRatherThanBehindALink)
{
    const auto root = temp.makeFolder ("root");
    temp.makeLink ("root/a link", temp.makeFolder ("root/z real/deeper"));
    temp.makeFile ("root/z real/deeper/P.zvpreset");
    temp.makeLink ("root/loop", root);

    const auto tree = walkFolderTree (root);
    // "a link" sorts first, yet the folder it leads to is walked under "z real". "loop" leads back
    // to root, which is already being walked, so it is only listed.
    EXPECT_EQ (listed (tree), juce::StringArray ("a link", "loop", "z real/", "z real/deeper/", "z real/deeper/P.zvpreset"));
}

TEST_F (FolderListingTest, DepthAndEntriesAreCapped)
{
    auto deepest = temp.makeFolder ("deep");
    for (int i = 0; i < 40; ++i)
        deepest = deepest.getChildFile ("d");
    deepest.createDirectory();
    deepest.getChildFile ("Bottom.zvpreset").replaceWithText ("x");

    FolderWalkLimits limits;
    const auto tree = walkFolderTree (temp / "deep", limits);
    // Under the default limits the 40-level chain is cut at maxDepth, which gives the root plus
    // maxDepth walked levels and sets truncated, so the bottom file is never reached.
    EXPECT_EQ (tree.foldersWalked, limits.maxDepth + 1);
    EXPECT_TRUE (tree.truncated);
    EXPECT_FALSE (listed (tree).joinIntoString (",").contains ("Bottom"));

    for (int i = 0; i < 30; ++i)
        temp.makeFile ("wide/" + juce::String (i).paddedLeft ('0', 2));
    // With 30 files and a cap of 12, exactly 12 entries are listed before the walk marks itself
    // truncated.
    limits.maxEntries = 12;
    const auto capped = walkFolderTree (temp / "wide", limits);
    EXPECT_EQ (capped.entriesListed, 12);
    EXPECT_TRUE (capped.truncated);
}

TEST_F (FolderListingTest, AWalkEndsAtOnceWhenAsked)
{
    for (int i = 0; i < 5; ++i)
        temp.makeFile ("root/sub" + juce::String (i) + "/f");

    int asked = 0;
    // The callback is asked once for each entry and ends the walk by returning true, which happens
    // on the third answer.
    const auto tree = walkFolderTree (temp / "root", {}, [&asked] (const FolderEntry&, const juce::File&) { return ++asked == 3; });
    EXPECT_TRUE (tree.stopped);
    EXPECT_EQ (asked, 3);
    EXPECT_EQ (tree.entriesListed, 3); // the third entry ended it; nothing below was entered
    EXPECT_EQ (tree.foldersWalked, 1);
}

TEST_F (FolderListingTest, ARootThatIsALinkIsFollowedAndOneThatIsNoFolderGivesNothing)
{
    temp.makeFile ("real/f");
    // The root is reached through rootLink and still counts as a folder, and the walk lists the
    // file inside real.
    const auto tree = walkFolderTree (temp.makeLink ("rootLink", temp / "real"));
    EXPECT_TRUE (tree.rootIsFolder);
    EXPECT_EQ (listed (tree), juce::StringArray ("f"));

    EXPECT_FALSE (walkFolderTree (temp / "real/f").rootIsFolder);
    EXPECT_FALSE (walkFolderTree (temp / "missing").rootIsFolder);
}
