#include "utilities/NewFileWriter.h"
#include "support/ChildProcessMode.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempFolders.h"
#include "utilities/SlowWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using zv::pluginCore::ContentWriter;
using zv::test::listEverything;

namespace
{
// Both ways in: the unnamed temporary file most file systems give, and the named one where they do not.
using Writer = bool (*) (const juce::File&, const ContentWriter&, juce::String*);

struct Way
{
    const char* name;
    Writer write;
};

const Way ways[] = {
    { "Unnamed", [] (const juce::File& f, const ContentWriter& w, juce::String* why) { return zv::pluginCore::writeNewFile (f, w, why); } },
    { "Named", [] (const juce::File& f, const ContentWriter& w, juce::String* why)
      { return zv::pluginCore::detail::writeNewFileThroughNamedTemporary (f, w, why); } },
};

void PrintTo (const Way& way, std::ostream* os) { *os << way.name; }

const Way& wayNamed (const juce::String& name)
{
    return juce::String (ways[0].name) == name ? ways[0] : ways[1];
}

ContentWriter text (const juce::String& content)
{
    return [content] (juce::OutputStream& out) { return out.write (content.toRawUTF8(), content.getNumBytesAsUTF8()); };
}

using zv::test::ScopedFileSizeLimit;

const zv::test::ChildMode slowNewFile ("new-file-slow-write", [] (const juce::StringArray& args)
{
    return wayNamed (args[0]).write (juce::File (args[1]), zv::test::slowWriter (args[2]), nullptr) ? 0 : 1;
});

// A host that ends while its import worker is inside a file: the worker writes slowly on a thread of
// its own, and the process exits under it (exit runs the static destructors, then ends every thread).
const zv::test::ChildMode exitWhileWriting ("new-file-exit-while-writing", [] (const juce::StringArray& args)
{
    std::thread ([args] { wayNamed (args[0]).write (juce::File (args[1]), zv::test::slowWriter (args[2]), nullptr); }).detach();
    std::this_thread::sleep_for (std::chrono::milliseconds (args[3].getIntValue()));
    std::exit (0);
    return 0;
});
} // namespace

class NewFileWriter : public ::testing::TestWithParam<Way>
{
};

TEST_P (NewFileWriter, WritesANewFileInMissingFoldersAndNothingElse)
{
    zv::test::ScopedTempFolder temp;
    const auto usual = temp.makeFile ("usual", "x");
    const auto target = temp / "sub/folder/Bass.zvpreset";

    ASSERT_TRUE (GetParam().write (target, text ("<Grelm2/>"), nullptr));
    EXPECT_EQ (target.loadFileAsString(), "<Grelm2/>");
    EXPECT_EQ (target.getSize(), 9);

    struct stat made {}, reference {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &made), 0);
    ASSERT_EQ (::stat (usual.getFullPathName().toRawUTF8(), &reference), 0);
    EXPECT_EQ (made.st_mode & 07777, reference.st_mode & 07777); // what any new file gets (umask)

    // What cannot be converted is kept as an empty file.
    ASSERT_TRUE (GetParam().write (temp / "Empty.zvpreset", text ({}), nullptr));
    EXPECT_TRUE ((temp / "Empty.zvpreset").existsAsFile());
    EXPECT_EQ ((temp / "Empty.zvpreset").getSize(), 0);

    EXPECT_EQ (listEverything (temp.get()),
               juce::StringArray ({ "Empty.zvpreset", "sub", "sub/folder", "sub/folder/Bass.zvpreset", "usual" }));
}

// Nothing is ever written over: a file, a link, even one that leads nowhere, keeps the call from
// doing anything.
TEST_P (NewFileWriter, LeavesWhatExistsAlone)
{
    zv::test::ScopedTempFolder temp;
    const auto file = temp.makeFile ("Bass.zvpreset", "mine");
    const auto other = temp.makeFile ("other", "other");
    const auto link = temp.makeLink ("Link.zvpreset", other);
    ASSERT_EQ (::symlink ("nowhere", (temp / "Dangling.zvpreset").getFullPathName().toRawUTF8()), 0);

    for (const auto* name : { "Bass.zvpreset", "Link.zvpreset", "Dangling.zvpreset" })
    {
        SCOPED_TRACE (name);
        bool called = false;
        juce::String why;
        EXPECT_FALSE (GetParam().write (temp / name, [&called] (juce::OutputStream&) { return called = true; }, &why));
        EXPECT_FALSE (called);
        EXPECT_EQ (why, "a file of that name exists");
    }

    EXPECT_EQ (file.loadFileAsString(), "mine");
    EXPECT_EQ (other.loadFileAsString(), "other");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Bass.zvpreset", "Dangling.zvpreset", "Link.zvpreset", "other" }));
}

// A file that appears while the content is written is not replaced either.
TEST_P (NewFileWriter, AFileThatAppearsMeanwhileWins)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Bass.zvpreset";

    juce::String why;
    EXPECT_FALSE (GetParam().write (target, [&target] (juce::OutputStream& out)
    {
        target.replaceWithText ("the user's");
        return out.write ("converted", 9);
    }, &why));

    EXPECT_EQ (why, "a file of that name exists");
    EXPECT_EQ (target.loadFileAsString(), "the user's");
    EXPECT_EQ (listEverything (temp.get()), juce::StringArray ({ "Bass.zvpreset" }));
}

// A full disk, or content that could not be made: no file, nothing hidden left behind.
TEST_P (NewFileWriter, AFailedWriteLeavesNothing)
{
    zv::test::ScopedTempFolder temp;
    const auto big = juce::String::repeatedString ("0123456789", 100000);

    juce::String why;
    {
        ScopedFileSizeLimit limit (16 * 1024);
        ASSERT_TRUE (limit.isActive());
        EXPECT_FALSE (GetParam().write (temp / "Big.zvpreset", [&big] (juce::OutputStream& out)
        {
            out.write (big.toRawUTF8(), big.getNumBytesAsUTF8());
            return true; // the writer does not look: the stream must
        }, &why));
    }
    EXPECT_EQ (why, "File too large");

    EXPECT_FALSE (GetParam().write (temp / "Half.zvpreset", [] (juce::OutputStream& out)
    {
        out.write ("half", 4);
        return false;
    }, &why));
    EXPECT_EQ (why, "the content could not be made");

    EXPECT_EQ (listEverything (temp.get()), juce::StringArray());
}

// While the content is written nothing appears under the file's name; the unnamed way shows no name at all.
TEST_P (NewFileWriter, NothingHasTheNameUntilTheContentIsComplete)
{
    zv::test::ScopedTempFolder temp;
    const auto target = temp / "Bass.zvpreset";

    juce::StringArray seenWhileWriting;
    ASSERT_TRUE (GetParam().write (target, [&] (juce::OutputStream& out)
    {
        out.write ("<Grelm2", 7);
        out.flush();
        seenWhileWriting = listEverything (temp.get());
        return out.write ("/>", 2);
    }, nullptr));

    EXPECT_FALSE (seenWhileWriting.contains ("Bass.zvpreset"));
    if (juce::String (GetParam().name) == "Unnamed")
    {
        EXPECT_TRUE (seenWhileWriting.isEmpty()) << seenWhileWriting.joinIntoString (", ");
    }
    else
    {
        ASSERT_EQ (seenWhileWriting.size(), 1);
        EXPECT_TRUE (seenWhileWriting[0].startsWith (".Bass.zvpreset.zvtmp-")) << seenWhileWriting[0];
    }
    EXPECT_EQ (target.loadFileAsString(), "<Grelm2/>");
}

// An import killed at any moment, however often: each preset is there whole or not at all, never
// cut short or empty.
TEST_P (NewFileWriter, KilledWhileWritingNeverLeavesAPartOfTheFile)
{
    zv::test::ScopedTempFolder temp;
    constexpr int tries = 24;
    int reachedTheWrite = 0, written = 0;

    for (int i = 0; i < tries; ++i)
    {
        SCOPED_TRACE (i);
        const auto target = temp / ("Preset " + juce::String (i) + ".zvpreset");
        const auto content = zv::test::slowContent ("preset " + juce::String (i), 20000);
        reachedTheWrite += zv::test::killWhileWriting ("new-file-slow-write", { GetParam().name, target.getFullPathName(), content },
                                                      (i % 8) * 8)
                             ? 1
                             : 0;

        if (target.exists())
        {
            const auto onDisk = target.loadFileAsString();
            EXPECT_TRUE (onDisk == content) << target.getSize() << " of " << content.length() << " bytes";
            ++written;
        }
    }

    EXPECT_EQ (reachedTheWrite, tries);
    EXPECT_LT (written, tries / 2); // most kills landed inside the write

    for (const auto& name : listEverything (temp.get()))
        EXPECT_FALSE (name.endsWith (".zvpreset") && name.startsWithChar ('.')) << name;
}

TEST_P (NewFileWriter, AProcessEndingWhileAThreadWritesNeverLeavesAPartOfTheFile)
{
    zv::test::ScopedTempFolder temp;
    constexpr int tries = 20;
    int written = 0;

    for (int i = 0; i < tries; ++i)
    {
        SCOPED_TRACE (i);
        const auto target = temp / ("Preset " + juce::String (i) + ".zvpreset");
        const auto content = zv::test::slowContent ("preset " + juce::String (i), 20000);
        // The process starts in tens of milliseconds, then writes for about fifty.
        const auto child = zv::test::startChild ("new-file-exit-while-writing",
                                                 { GetParam().name, target.getFullPathName(), content, juce::String (10 + (i % 10) * 6) });
        ASSERT_NE (child, nullptr);
        zv::test::waitForChild (child.get());

        if (target.exists())
        {
            const auto onDisk = target.loadFileAsString();
            EXPECT_TRUE (onDisk == content) << target.getSize() << " of " << content.length() << " bytes";
            ++written;
        }
    }

    EXPECT_LT (written, tries); // some exits came while the thread was writing
}

INSTANTIATE_TEST_SUITE_P (Ways, NewFileWriter, ::testing::ValuesIn (ways),
                          [] (const ::testing::TestParamInfo<Way>& way) { return std::string (way.param.name); });
