#include "utilities/AtomicFileWriter.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using zv::pluginCore::writeFileAtomically;
using zv::pluginCore::writeXmlFileAtomically;
using zv::test::listEverything;

namespace
{
/** Makes writes beyond a size fail like a full disk (EFBIG) for this process, while alive. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previousLimit);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previousLimit;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previousLimit);
        std::signal (SIGXFSZ, previousHandler);
    }

    bool isActive() const noexcept { return active; }

private:
    rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};
} // namespace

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
