#include "utilities/AtomicFileWriter.h"
#include "utilities/FolderListing.h"
#include "utilities/WriterSupport.h"
#include "support/ChildProcessMode.h"
#include "support/ProcessLaunch.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempFolders.h"
#include "support/Unprivileged.h"
#include "utilities/SlowWriter.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using zv::pluginCore::writeFileAtomically;
using zv::pluginCore::writeXmlFileAtomically;
using zv::test::listEverything;
using zv::test::ScopedFileSizeLimit;

TEST (AtomicFileWriter, WritesTheContentAndLeavesNothingElse)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "a/b/Grelm2.settings"; // missing folders are created

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("first")));
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("second, longer")));
    EXPECT_EQ (target.loadFileAsString(), "second, longer");

    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "a", "a/b", "a/b/Grelm2.settings" }));
}

TEST (AtomicFileWriter, ContentGoesToAHiddenFileBesideTheTargetUntilComplete)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Bass.zvpreset";
    ASSERT_TRUE (target.replaceWithText ("old"));

    juce::StringArray seenWhileWriting;
    juce::String targetWhileWriting;

    ASSERT_TRUE (writeFileAtomically (target, [&] (juce::OutputStream& out)
    {
        out.writeText ("new", false, false, nullptr);
        out.flush();
        seenWhileWriting = listEverything (temp.get());
        targetWhileWriting = target.loadFileAsString();
        return true;
    }));

    ASSERT_EQ (seenWhileWriting.size(), 2);
    EXPECT_EQ (seenWhileWriting[1], "Bass.zvpreset");
    EXPECT_TRUE (seenWhileWriting[0].startsWith (".Bass.zvpreset.")) << seenWhileWriting[0];
    // The menus count hidden files too: a temporary file must never look like a preset.
    EXPECT_FALSE (seenWhileWriting[0].endsWithIgnoreCase (".zvpreset")) << seenWhileWriting[0];
    EXPECT_EQ (targetWhileWriting, "old");

    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Bass.zvpreset" }));
}

TEST (AtomicFileWriter, FailedWriterKeepsTheOldFile)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Bass.zvpreset";
    ASSERT_TRUE (target.replaceWithText ("old content"));

    EXPECT_FALSE (writeFileAtomically (target, [] (juce::OutputStream& out)
    {
        out.writeText ("half of the new", false, false, nullptr);
        return false;
    }));

    EXPECT_EQ (target.loadFileAsString(), "old content");
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Bass.zvpreset" }));
}

TEST (AtomicFileWriter, FullDiskKeepsTheOldFile)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Grelm2.settings";
    ASSERT_TRUE (target.replaceWithText ("old content"));

    const juce::String big = juce::String::repeatedString ("0123456789", 100000); // 1 MB
    bool written = true;

    {
        ScopedFileSizeLimit limit (64 * 1024);
        ASSERT_TRUE (limit.isActive());
        written = writeFileAtomically (target, big);
    }

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "old content");
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Grelm2.settings" }));

    // The same write succeeds once there is room.
    EXPECT_TRUE (writeFileAtomically (target, big));
    EXPECT_EQ (target.getSize(), big.getNumBytesAsUTF8());
}

TEST (AtomicFileWriter, RefusesTargetsThatCannotBeFiles)
{
    zv::test::ScopedTempFolder temp;
    const auto folder = temp / "folder";
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto plainFile = temp / "plain";
    ASSERT_TRUE (plainFile.replaceWithText ("x"));

    EXPECT_FALSE (writeFileAtomically (folder, juce::String ("text")));
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_FALSE (writeFileAtomically (plainFile.getChildFile ("inside"), juce::String ("text")));
    EXPECT_FALSE (writeFileAtomically (juce::File(), juce::String ("text")));

    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "folder", "plain" }));
}

TEST (AtomicFileWriter, XmlIsWrittenInJucesDefaultTextForm)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Init.zvpreset";

    juce::XmlElement root ("Grelm2");
    root.setAttribute ("version", "1.0.1");
    root.createNewChildElement ("PARAMS")->setAttribute ("id", "drive");

    ASSERT_TRUE (writeXmlFileAtomically (target, root));
    EXPECT_EQ (target.loadFileAsString(), root.toString());
    EXPECT_TRUE (target.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
}

namespace
{
mode_t permissionsOf (const juce::File& file)
{
    struct stat info {};
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

bool setPermissions (const juce::File& file, mode_t mode)
{
    return ::chmod (file.getFullPathName().toRawUTF8(), mode) == 0;
}

std::string octal (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", static_cast<unsigned> (mode));
    return text;
}

// The hidden files of ours that a folder holds.
juce::StringArray temporariesIn (const juce::File& folder)
{
    juce::StringArray found;
    for (const auto& name : listEverything (folder))
        if (name.contains (".zvtmp-"))
            found.add (name);
    return found;
}
} // namespace

class AtomicFileWriterMode : public ::testing::TestWithParam<mode_t>
{
};

// Whatever the user set on the file is what the replaced file has: a private file stays private.
TEST_P (AtomicFileWriterMode, TheReplacedFileKeepsItsPermissions)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp.makeFile ("Grelm2.settings", "old");
    ASSERT_TRUE (setPermissions (target, GetParam()));

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("new")));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (octal (permissionsOf (target)), octal (GetParam()));
}

INSTANTIATE_TEST_SUITE_P (Modes, AtomicFileWriterMode, ::testing::Values (0600, 0640, 0660, 0664, 0700, 0755),
                          [] (const ::testing::TestParamInfo<mode_t>& mode) { return "Mode" + octal (mode.param); });

// A new file gets the permissions any new file gets (the umask decides), not the private ones the
// temporary file is made with.
TEST (AtomicFileWriter, ANewFileGetsTheUsualPermissions)
{
    zv::test::ScopedTempFolder temp;
    const auto usual = temp.makeFile ("usual", "x");

    ASSERT_TRUE (writeFileAtomically (temp / "new.zvpreset", juce::String ("text")));
    EXPECT_EQ (octal (permissionsOf (temp / "new.zvpreset")), octal (permissionsOf (usual)));
}

// Where the process may set them (here as root), the owner and the group stay too.
TEST (AtomicFileWriter, TheReplacedFileKeepsItsOwnerAndGroup)
{
    if (! zv::test::runningAsRoot())
        GTEST_SKIP() << "only root may give a file to another user";

    zv::test::ScopedTempFolder temp;
    const auto target = temp.makeFile ("Bass.zvpreset", "old");
    ASSERT_TRUE (setPermissions (target, 0640));
    ASSERT_TRUE (zv::test::giveToUnprivilegedUser (target));

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("new")));

    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_uid, zv::test::unprivilegedUid);
    EXPECT_EQ (info.st_gid, zv::test::unprivilegedGid);
    EXPECT_EQ (octal (info.st_mode & 07777), "0640");
    EXPECT_EQ (target.loadFileAsString(), "new");
}

// A link stays a link and the file it leads to gets the content, also along a chain of relative
// links into another folder; the temporary file goes beside that file, not beside the link.
TEST (AtomicFileWriter, WritesThroughSymbolicLinks)
{
    zv::test::ScopedTempFolder temp;
    const auto real = temp.makeFile ("elsewhere/real.settings", "old");
    ASSERT_TRUE (setPermissions (real, 0600));
    temp.makeFolder ("config");
    ASSERT_EQ (::symlink ("../elsewhere/real.settings", (temp / "config/middle").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("middle", (temp / "config/Grelm2.settings").getFullPathName().toRawUTF8()), 0);
    const auto link = temp / "config/Grelm2.settings";

    juce::StringArray seenWhileWriting;
    ASSERT_TRUE (writeFileAtomically (link, [&] (juce::OutputStream& out)
    {
        seenWhileWriting = temporariesIn (temp.get());
        return out.write ("new", 3);
    }));

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE ((temp / "config/middle").isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "new");
    EXPECT_EQ (octal (permissionsOf (real)), "0600");
    ASSERT_EQ (seenWhileWriting.size(), 1);
    EXPECT_TRUE (seenWhileWriting[0].startsWith ("elsewhere/.real.settings.zvtmp-")) << seenWhileWriting[0];
    EXPECT_EQ (listEverything (temp.get()),
               juce::StringArray ({ "config", "config/Grelm2.settings", "config/middle", "elsewhere", "elsewhere/real.settings" }));
}

// A link to a file that does not exist yet makes that file; a loop of links is refused.
TEST (AtomicFileWriter, DanglingLinksAreFilledAndLoopsRefused)
{
    zv::test::ScopedTempFolder temp;
    temp.makeFolder ("data");
    ASSERT_EQ (::symlink ("data/later.settings", (temp / "Grelm2.settings").getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (writeFileAtomically (temp / "Grelm2.settings", juce::String ("made")));
    EXPECT_TRUE ((temp / "Grelm2.settings").isSymbolicLink());
    EXPECT_EQ ((temp / "data/later.settings").loadFileAsString(), "made");

    ASSERT_EQ (::symlink ("b", (temp / "a").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("a", (temp / "b").getFullPathName().toRawUTF8()), 0);
    juce::String why;
    EXPECT_FALSE (writeFileAtomically (temp / "a", [] (juce::OutputStream& out) { return out.write ("x", 1); }, &why));
    EXPECT_TRUE (why.isNotEmpty());
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Grelm2.settings", "a", "b", "data", "data/later.settings" }));
}

// A pipe or a device is not a file to replace.
TEST (AtomicFileWriter, RefusesPipes)
{
    zv::test::ScopedTempFolder temp;
    const auto fifo = temp / "Grelm2.settings";
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    juce::String why;
    EXPECT_FALSE (writeFileAtomically (fifo, [] (juce::OutputStream& out) { return out.write ("x", 1); }, &why));
    EXPECT_EQ (why, "it is not a regular file");

    struct stat info {};
    ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Grelm2.settings" }));
}

TEST (AtomicFileWriter, TellsWhyAWriteFailed)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp.makeFile ("Grelm2.settings", "old");
    const juce::String big = juce::String::repeatedString ("0123456789", 100000);

    juce::String why;
    {
        ScopedFileSizeLimit limit (16 * 1024);
        ASSERT_TRUE (limit.isActive());
        EXPECT_FALSE (writeFileAtomically (target, [&big] (juce::OutputStream& out)
        {
            out.write (big.toRawUTF8(), big.getNumBytesAsUTF8());
            return true; // the writer does not look: the stream must
        }, &why));
    }
    EXPECT_EQ (why, "File too large");
    EXPECT_EQ (target.loadFileAsString(), "old");

    EXPECT_FALSE (writeFileAtomically (temp.get(), juce::String ("x")));
    EXPECT_FALSE (writeFileAtomically (temp / "x", [] (juce::OutputStream&) { return false; }, &why));
    EXPECT_EQ (why, "the content could not be made");
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Grelm2.settings" }));
}

// As a user who may not write the file (it was made read-only) or the folder (the file cannot be
// replaced there), the write fails and the file stays as it was.
namespace
{
const zv::test::ChildMode writeAsChild ("atomic-write", [] (const juce::StringArray& args)
{
    juce::String why;
    const auto written = writeFileAtomically (juce::File (args[0]), [&args] (juce::OutputStream& out)
    {
        return out.writeText (args[1], false, false, nullptr);
    }, &why);
    std::fprintf (stderr, "%s\n", why.toRawUTF8());
    return written ? 0 : 1;
});
} // namespace

TEST (AtomicFileWriter, AsAUserFilesThatMayNotBeWrittenAreNotReplaced)
{
    if (! zv::test::unprivilegedUserCanReach ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile) }))
        GTEST_SKIP() << "the unprivileged user cannot reach the build tree (a folder only root may enter): nothing to show as that user";
    zv::test::ScopedTempFolder temp;
    ASSERT_TRUE (zv::test::giveToUnprivilegedUser (temp.get()));

    struct Case
    {
        const char* name;
        mode_t folderMode, fileMode;
        bool written;
    };
    const Case cases[] = {
        { "writable file", 0755, 0644, true },
        { "read-only file", 0755, 0444, false },
        { "read-only file, private", 0755, 0400, false },
        { "writable file in a read-only folder", 0555, 0644, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = temp.makeFolder (juce::String (c.name).replaceCharacter (' ', '_').removeCharacters (","));
        const auto file = folder.getChildFile ("Grelm2.settings");
        ASSERT_TRUE (file.replaceWithText ("old"));
        ASSERT_TRUE (zv::test::giveToUnprivilegedUser (folder));
        ASSERT_TRUE (zv::test::giveToUnprivilegedUser (file));
        ASSERT_TRUE (setPermissions (file, c.fileMode));
        ASSERT_TRUE (setPermissions (folder, c.folderMode));

        zv::test::LaunchOptions options;
        options.unprivileged = true;
        const auto run = zv::test::launchChildMode ("atomic-write", juce::StringArray { file.getFullPathName(), "new" }, options);
        EXPECT_EQ (run.exitCode, c.written ? 0 : 1);

        EXPECT_EQ (file.loadFileAsString(), c.written ? "new" : "old");
        EXPECT_EQ (octal (permissionsOf (file)), octal (c.fileMode));
        EXPECT_EQ (listEverything (folder), juce::StringArray ({ "Grelm2.settings" }));
        setPermissions (folder, 0755);
    }
}

// Temporary files of ours whose writer died are removed at the next write to the same file: a writer
// of this machine and pid namespace that is gone, or any writer after ten minutes. Those of a live
// writer, of a writer that cannot be asked (another machine or namespace, an earlier version's name
// without the identity) while they are fresh, of other files, and names that only look alike stay.
TEST (AtomicFileWriter, RemovesTheTemporaryFilesDeadWritersLeft)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp.makeFile ("Bass.zvpreset", "old");

    // A process that has ended: its pid is free.
    const auto dead = ::fork();
    if (dead == 0)
        ::_exit (0);
    ASSERT_GT (dead, 0);
    ::waitpid (dead, nullptr, 0);
    const auto deadPid = juce::String (static_cast<int> (dead));
    const auto livePid = juce::String (static_cast<int> (::getppid()));
    const auto ownPid = juce::String (static_cast<int> (::getpid()));

    const juce::String ours (zv::pluginCore::WriterSupport::writerIdentity());
    ASSERT_EQ (ours.length(), 12) << "this system tells no machine or pid namespace";
    const juce::String elsewhere (ours == "0123456789ab" ? "ba9876543210" : "0123456789ab");
    const auto bass = juce::String (".Bass.zvpreset.zvtmp-");

    struct Case
    {
        juce::String name;
        int minutesOld;
        bool goes;
    };
    const Case cases[] = {
        { bass + ours + "-" + deadPid + "-0badc0de", 0, true }, // its writer here is gone
        { bass + ours + "-" + deadPid + "-12345678", 0, true },
        { bass + ours + "-" + livePid + "-bbbbbbbb", 0, false }, // its writer lives
        { bass + ours + "-" + ownPid + "-cccccccc", 0, false },  // another thread of this process
        { bass + ours + "-" + livePid + "-aaaaaaaa", 11, true }, // a writer that hangs
        { bass + elsewhere + "-" + deadPid + "-0badc0de", 0, false }, // another machine's or namespace's
        { bass + elsewhere + "-" + deadPid + "-0badc0df", 9, false },
        { bass + elsewhere + "-" + deadPid + "-0badc0e0", 11, true },
        { bass + deadPid + "-0badc0de", 0, false }, // an earlier version's
        { bass + deadPid + "-0badc0df", 11, true },
        { ".Lead.zvpreset.zvtmp-" + ours + "-" + deadPid + "-0badc0de", 11, false }, // another file's
        { bass + ours + "-" + deadPid + "-0badc0d", 11, false }, // not one of ours
        { bass + ours + "-" + deadPid + "-0BADC0DE", 11, false },
        { bass + ours.dropLastCharacters (1) + "-" + deadPid + "-0badc0de", 11, false },
        { bass + ours + "-x" + deadPid + "-0badc0de", 11, false },
        { bass + ours + "-" + ours + "-" + deadPid + "-0badc0de", 11, false },
        { bass + "x" + deadPid + "-0badc0de", 11, false },
        { ".Bass.zvpreset.tmp", 11, false },
    };

    juce::StringArray expected { "Bass.zvpreset" };
    for (const auto& c : cases)
    {
        const auto file = temp.makeFile (c.name, "half");
        const auto when = ::time (nullptr) - c.minutesOld * 60;
        const timeval times[2] { { when, 0 }, { when, 0 } };
        ASSERT_EQ (::utimes (file.getFullPathName().toRawUTF8(), times), 0);
        if (! c.goes)
            expected.add (c.name);
    }
    expected.sort (false);

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("new")));
    EXPECT_EQ (listEverything (temp.get()), expected);
}

namespace
{
const zv::test::ChildMode slowAtomicWrite ("atomic-slow-write", [] (const juce::StringArray& args)
{
    return writeFileAtomically (juce::File (args[0]), zv::test::slowWriter (args[1])) ? 0 : 1;
});
} // namespace

// A save killed at any moment leaves the old file or the new one, whole, with its permissions; the
// hidden files the killed saves left are gone after the next save.
TEST (AtomicFileWriter, KilledWhileWritingLeavesTheOldOrTheNewFileWhole)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Grelm2.settings";
    auto current = zv::test::slowContent ("first", 20000);
    ASSERT_TRUE (writeFileAtomically (target, current));
    ASSERT_TRUE (setPermissions (target, 0600));

    constexpr int tries = 24;
    int reachedTheWrite = 0, cutShort = 0;

    for (int i = 0; i < tries; ++i)
    {
        SCOPED_TRACE (i);
        // 40 pieces of 512 bytes, a millisecond apart at least: the kill lands anywhere in them.
        const auto next = zv::test::slowContent ("try " + juce::String (i), 20000 + 97 * i);
        reachedTheWrite += zv::test::killWhileWriting ("atomic-slow-write", { target.getFullPathName(), next }, (i % 8) * 8) ? 1 : 0;

        const auto onDisk = target.loadFileAsString();
        ASSERT_TRUE (onDisk == current || onDisk == next) << onDisk.length() << " bytes: " << onDisk.substring (0, 12);
        current = onDisk;
        EXPECT_EQ (octal (permissionsOf (target)), "0600");

        // A kill inside the write leaves its hidden file; each write removes those left before it.
        const auto left = temporariesIn (temp.get());
        EXPECT_LE (left.size(), 1) << left.joinIntoString (", ");
        cutShort += left.size() == 1 && onDisk != next ? 1 : 0;
    }

    EXPECT_EQ (reachedTheWrite, tries);
    EXPECT_GE (cutShort, tries / 2); // most kills landed inside the write

    ASSERT_TRUE (writeFileAtomically (target, juce::String ("after")));
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Grelm2.settings" }));
    EXPECT_EQ (octal (permissionsOf (target)), "0600");
}

namespace
{
const zv::test::ChildMode pausedAtomicWrite ("atomic-paused-write", [] (const juce::StringArray& args)
{
    juce::String why;
    const auto written = writeFileAtomically (juce::File (args[0]), zv::test::writerPausedHalfWay (args[1], juce::File (args[2])), &why);
    std::printf ("%s\n", why.toRawUTF8());
    return written ? 0 : 1;
});
} // namespace

// The hidden file's name stays within the 255 bytes a name may have, cut between two UTF-8 sequences,
// for the longest names of one-, two- and three-byte characters; what a killed save of such a file
// leaves is still found and removed.
TEST (AtomicFileWriter, FilesWithTheLongestNamesAreWrittenAndCleanedUpAfter)
{
    zv::test::ScopedTempFolder temp;
    const juce::String names[] = { juce::String::repeatedString ("n", 251) + ".set",
                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 127) + "n",
                                   juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 85) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.substring (0, 3));
        ASSERT_EQ (name.getNumBytesAsUTF8(), 255u);
        const auto folder = temp.makeFolder ("f" + juce::String (name.getNumBytesAsUTF8()) + juce::String (name[0]));
        const auto target = folder.getChildFile (name);

        // A save killed half-way leaves its hidden file.
        auto writer = zv::test::startChild ("atomic-paused-write", { target.getFullPathName(), "new content", (temp / "never").getFullPathName() });
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (zv::test::readUntil (*writer, "half-way"));
        writer->kill();
        ASSERT_TRUE (writer->waitForProcessToFinish (20000));

        const auto listing = zv::pluginCore::listFolder (folder);
        EXPECT_EQ (listing.invalidNames, 0);
        ASSERT_EQ (listing.entries.size(), 1u);
        EXPECT_TRUE (listing.entries[0].name.startsWith ("." + name.substring (0, 20))) << listing.entries[0].name;
        EXPECT_LE (listing.entries[0].name.getNumBytesAsUTF8(), 255u);

        ASSERT_TRUE (writeFileAtomically (target, juce::String ("after")));
        EXPECT_EQ (target.loadFileAsString(), "after");
        EXPECT_EQ (listEverything (folder), juce::StringArray ({ name }));
    }
}

// A writer in another pid namespace (a container), like one on another machine sharing the folder,
// cannot be seen from here: its save in flight is not taken for one a dead writer left.
TEST (AtomicFileWriter, ASaveFromAnotherPidNamespaceLeavesASaveInFlightWhole)
{
    const std::string unshare ("/usr/bin/unshare");
    if (::access (unshare.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no " << unshare << ": no process can be started in a pid namespace of its own";
    zv::test::LaunchOptions quick;
    quick.timeoutMs = 20000;
    if (zv::test::launch ({ unshare, "--pid", "--fork", "/bin/true" }, quick).exitCode != 0)
        GTEST_SKIP() << "unshare --pid --fork is not permitted here (it needs root, or user namespaces): no second pid namespace to save from";

    zv::test::ScopedTempFolder temp;
    const auto folder = temp.makeFolder ("data");
    const auto target = folder.getChildFile ("Grelm2.settings");
    ASSERT_TRUE (writeFileAtomically (target, juce::String ("first")));
    const auto go = temp / "go";

    // The slow save, from this namespace, waits half-way...
    const auto slow = zv::test::slowContent ("slow", 20000);
    auto writer = zv::test::startChild ("atomic-paused-write", { target.getFullPathName(), slow, go.getFullPathName() });
    ASSERT_NE (writer, nullptr);
    juce::String said;
    ASSERT_TRUE (zv::test::readUntil (*writer, "half-way", &said)) << said;
    ASSERT_EQ (temporariesIn (folder).size(), 1);

    // ...while another process saves the same file from a pid namespace of its own, where the slow
    // writer's pid names no process.
    zv::test::LaunchOptions options;
    options.stderrFile = temp / "other.txt";
    options.timeoutMs = 60000;
    const auto other = zv::test::launch ({ unshare, "--pid", "--fork",
                                           juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                           "--child", "atomic-write", target.getFullPathName().toStdString(), "other" },
                                         options);
    EXPECT_EQ (other.exitCode, 0) << options.stderrFile.loadFileAsString();
    EXPECT_EQ (target.loadFileAsString(), "other");
    EXPECT_EQ (temporariesIn (folder).size(), 1) << "the save in flight lost its temporary file";

    ASSERT_TRUE (go.create().wasOk());
    const auto slowExit = zv::test::waitForChild (writer.get(), 60000);
    said << writer->readAllProcessOutput();
    EXPECT_EQ (slowExit, 0) << said;
    const auto onDisk = target.loadFileAsString();
    EXPECT_TRUE (onDisk == slow) << onDisk.length() << " bytes: " << onDisk.substring (0, 12);
    EXPECT_EQ (listEverything (folder), juce::StringArray ({ "Grelm2.settings" }));
}
