// The offline host's outputs (the rendered WAV, the saved state) when they cannot be written whole: a
// device that takes nothing, a file-size limit, a full disk, a folder or file the user may not write,
// a link into a folder that does not exist. The built tool runs as a child process; each failure
// exits 1, says why, and leaves the earlier file as it was, byte for byte. Stdout is written through
// the descriptor the tool is given, as a shell's redirection or a socket gives it.

#include "host/OfflineHost.h"
#include "host/SignalGenerator.h"
#include "support/ProcessLaunch.h"
#include "support/TempFolders.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File tool { GRELM2_TEST_HOST_PATH };

struct ToolRun
{
    int exitCode = -1;
    std::string out, err;

    std::string both() const { return out + err; }
};

ToolRun readRun (const zv::test::LaunchResult& result, const juce::File& logs)
{
    ToolRun run;
    run.exitCode = result.exitCode;
    run.out = (logs.getChildFile ("stdout")).loadFileAsString().toStdString();
    run.err = (logs.getChildFile ("stderr")).loadFileAsString().toStdString();
    return run;
}

/** Runs the tool with the built bundle in a folder; the arguments follow "--plugin BUNDLE". */
ToolRun runTool (const std::vector<std::string>& args, const juce::File& folder, zv::test::LaunchOptions options = {})
{
    const zv::test::ScopedTempFolder logs;
    std::vector<std::string> argv { tool.getFullPathName().toStdString(), "--plugin", bundle.getFullPathName().toStdString() };
    argv.insert (argv.end(), args.begin(), args.end());

    options.workingDirectory = folder;
    options.stdoutFile = logs / "stdout";
    options.stderrFile = logs / "stderr";
    return readRun (zv::test::launch (argv, options), logs.get());
}

/** Runs the tool through a shell, whose redirections give it its stdout as a user's command line does:
    "$@" in the script is the tool with "--plugin BUNDLE" and the arguments. */
ToolRun runToolInShell (const std::string& script, const std::vector<std::string>& args, const juce::File& folder,
                        zv::test::LaunchOptions options = {})
{
    const zv::test::ScopedTempFolder logs;
    std::vector<std::string> argv { "/bin/sh", "-c", script, "sh", tool.getFullPathName().toStdString(), "--plugin",
                                    bundle.getFullPathName().toStdString() };
    argv.insert (argv.end(), args.begin(), args.end());

    options.workingDirectory = folder;
    options.stdoutFile = logs / "stdout";
    options.stderrFile = logs / "stderr";
    return readRun (zv::test::launch (argv, options), logs.get());
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** An earlier WAV and an earlier state, as a previous run left them. */
struct EarlierFiles
{
    explicit EarlierFiles (const juce::File& folder)
        : wav (folder.getChildFile ("out.wav")), state (folder.getChildFile ("s.bin"))
    {
        EXPECT_TRUE (zv::tools::OfflineHost::writeWav (wav, zv::tools::SignalGenerator::sine (48000.0, 220.0, 0.25f, 4800), 48000.0));
        EXPECT_TRUE (state.replaceWithText ("the state saved last time"));
        wavBytes = bytesOf (wav);
        stateBytes = bytesOf (state);
    }

    void expectUnchanged() const
    {
        EXPECT_TRUE (bytesOf (wav) == wavBytes) << wav.getSize() << " bytes, were " << wavBytes.getSize();
        EXPECT_TRUE (bytesOf (state) == stateBytes) << state.getSize() << " bytes, were " << stateBytes.getSize();
    }

    juce::File wav, state;
    juce::MemoryBlock wavBytes, stateBytes;
};

/** Exit 1, the reason on stderr after the file's name, and no word of success. */
void expectFailure (const ToolRun& run, const std::string& prefix, const juce::File& file, const std::string& reason)
{
    EXPECT_EQ (run.exitCode, 1) << run.both();
    const auto line = "grelm2_host: " + prefix + file.getFullPathName().toStdString() + ": " + reason;
    EXPECT_NE (run.err.find (line), std::string::npos) << "missing: " << line << "\n" << run.both();
    EXPECT_EQ (run.err.find ("Assertion"), std::string::npos) << "a failed write is told by its reason alone\n" << run.err;
    EXPECT_EQ (run.out.find ("rendered"), std::string::npos) << run.out;
    EXPECT_EQ (run.out.find ("saved the state"), std::string::npos) << run.out;
}

/** A device node of our own, as root, so that nothing is ever made or removed in the real /dev; the
    real one otherwise (a user cannot change /dev anyway). */
juce::File deviceLike (const zv::test::ScopedTempFolder& temp, const char* name, unsigned int minor)
{
    const auto node = temp / name;
    if (zv::test::runningAsRoot() && ::mknod (node.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, minor)) == 0)
        return node;
    return juce::File (juce::String ("/dev/") + name);
}
} // namespace

// /dev/full takes nothing: neither the render nor the state is reported written, and nothing is made
// beside the device.
TEST (HostOutputFiles, ADeviceThatTakesNothingFailsBothOutputs)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const auto full = deviceLike (temp, "full", 7);
    const auto before = zv::test::listEverything (full.getParentDirectory());

    expectFailure (runTool ({ "--demo", "1", "--output", full.getFullPathName().toStdString() }, temp.get()),
                   "cannot write ", full, "No space left on device");
    expectFailure (runTool ({ "--set", "drive=70", "--save-state", full.getFullPathName().toStdString() }, temp.get()),
                   "cannot write state ", full, "No space left on device");

    struct stat info {};
    ASSERT_EQ (::stat (full.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISCHR (info.st_mode));
    EXPECT_EQ (zv::test::listEverything (full.getParentDirectory()), before);
}

// A device that takes everything is written in place, as a shell's redirection would.
TEST (HostOutputFiles, ADeviceThatTakesEverythingIsWrittenInPlace)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const auto null = deviceLike (temp, "null", 3);
    const auto before = zv::test::listEverything (null.getParentDirectory());

    const auto run = runTool ({ "--demo", "1", "--output", null.getFullPathName().toStdString(), "--save-state",
                                null.getFullPathName().toStdString() },
                              temp.get());
    EXPECT_EQ (run.exitCode, 0) << run.both();
    EXPECT_NE (run.out.find ("rendered 48000 samples to " + null.getFullPathName().toStdString()), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("saved the state to " + null.getFullPathName().toStdString()), std::string::npos) << run.out;
    EXPECT_EQ (zv::test::listEverything (null.getParentDirectory()), before);
}

// Past a file-size limit set as a shell's `ulimit -f` sets it (SIGXFSZ at its default action, which
// would end the tool) the write fails as any other: exit 1 and why, no temporary file left, the
// earlier render and state as they were.
TEST (HostOutputFiles, AFileSizeLimitKeepsTheEarlierFiles)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const EarlierFiles earlier (temp.get());

    zv::test::LaunchOptions limited;
    limited.fileSizeLimit = 64 * 1024; // a second of stereo float is 384 KB
    expectFailure (runTool ({ "--demo", "1", "--output", "out.wav" }, temp.get(), limited), "cannot write ", earlier.wav, "File too large");
    // A render short enough to be held whole until its header is written fails only then.
    limited.fileSizeLimit = 4 * 1024;
    expectFailure (runTool ({ "--demo", "0.05", "--output", "out.wav" }, temp.get(), limited), "cannot write ", earlier.wav,
                   "File too large");

    limited.fileSizeLimit = 512; // the state is a few KB
    expectFailure (runTool ({ "--set", "drive=70", "--save-state", "s.bin" }, temp.get(), limited), "cannot write state ", earlier.state,
                   "File too large");

    earlier.expectUnchanged();
    EXPECT_EQ (zv::test::listEverything (temp.get()), juce::StringArray ({ "out.wav", "s.bin" }));
}

// On a full disk (a small tmpfs, mounted in a mount namespace of the run's own) the write fails; the
// earlier render and state stay as they were.
TEST (HostOutputFiles, AFullDiskKeepsTheEarlierFiles)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const juce::File unshare ("/usr/bin/unshare");
    if (! unshare.existsAsFile() || zv::test::launch ({ unshare.getFullPathName().toStdString(), "-m", "true" }, {}).exitCode != 0)
        GTEST_SKIP() << "no mount namespace may be made here";

    const zv::test::ScopedTempFolder temp;
    const auto disk = temp.makeFolder ("disk");
    const auto earlierFolder = temp.makeFolder ("earlier");
    const EarlierFiles earlier (earlierFolder);
    const auto after = temp.makeFolder ("after");

    // In the namespace: the earlier files go onto the small disk, the rest of it is filled, the tool
    // runs there, and what the disk then holds is copied out before the namespace (and its mount) goes.
    const juce::String script = R"(
        mount -t tmpfs -o size=1m tmpfs "$1" || exit 99
        cp "$2/out.wav" "$2/s.bin" "$1/" || exit 98
        head -c 2000000 /dev/zero > "$1/fill" 2>/dev/null
        cd "$1"
        "$4" --plugin "$5" --demo 1 --output out.wav > "$3/wav.out" 2> "$3/wav.err"; echo $? > "$3/wav.exit"
        "$4" --plugin "$5" --set drive=70 --save-state s.bin > "$3/state.out" 2> "$3/state.err"; echo $? > "$3/state.exit"
        cp out.wav s.bin "$3/"
        ls -A > "$3/listing"
    )";
    const auto result = zv::test::launch ({ unshare.getFullPathName().toStdString(), "-m", "--propagation", "private", "sh", "-c",
                                            script.toStdString(), "sh", disk.getFullPathName().toStdString(),
                                            earlierFolder.getFullPathName().toStdString(), after.getFullPathName().toStdString(),
                                            tool.getFullPathName().toStdString(), bundle.getFullPathName().toStdString() },
                                          {});
    if (result.exitCode == 99)
        GTEST_SKIP() << "no tmpfs may be mounted here";
    ASSERT_EQ (result.exitCode, 0);

    const auto runOf = [&after] (const char* name)
    {
        ToolRun run;
        run.exitCode = after.getChildFile (juce::String (name) + ".exit").loadFileAsString().trim().getIntValue();
        run.out = after.getChildFile (juce::String (name) + ".out").loadFileAsString().toStdString();
        run.err = after.getChildFile (juce::String (name) + ".err").loadFileAsString().toStdString();
        return run;
    };
    expectFailure (runOf ("wav"), "cannot write ", disk.getChildFile ("out.wav"), "No space left on device");
    expectFailure (runOf ("state"), "cannot write state ", disk.getChildFile ("s.bin"), "No space left on device");

    EXPECT_TRUE (bytesOf (after.getChildFile ("out.wav")) == earlier.wavBytes) << after.getChildFile ("out.wav").getSize() << " bytes";
    EXPECT_TRUE (bytesOf (after.getChildFile ("s.bin")) == earlier.stateBytes) << after.getChildFile ("s.bin").getSize() << " bytes";
    EXPECT_EQ (juce::StringArray::fromLines (after.getChildFile ("listing").loadFileAsString().trim()), juce::StringArray ({ "fill", "out.wav", "s.bin" }));
}

// As a user who may not write the folder (the outputs are replaced by new files made there) or the
// earlier files themselves (made read-only): exit 1 before anything is rendered, the files unchanged.
TEST (HostOutputFiles, AsAUserFilesThatMayNotBeWrittenAreKept)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    if (! zv::test::unprivilegedUserCanReach ({ tool, bundle }))
        GTEST_SKIP() << "the unprivileged user cannot reach the build tree (a folder only root may enter): nothing to show as that user";
    const zv::test::ScopedTempFolder temp;
    ASSERT_TRUE (zv::test::giveToUnprivilegedUser (temp.get()));
    const auto data = temp.makeFolder ("data");
    ASSERT_TRUE (zv::test::giveToUnprivilegedUser (data));

    struct Case
    {
        const char* name;
        mode_t folderMode, fileMode;
    };
    const Case cases[] = { { "read-only folder", 0555, 0644 }, { "read-only files", 0755, 0444 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = temp.makeFolder (juce::String (c.name).replaceCharacter (' ', '_'));
        const EarlierFiles earlier (folder);
        for (const auto& file : { folder, earlier.wav, earlier.state })
            ASSERT_TRUE (zv::test::giveToUnprivilegedUser (file));
        ASSERT_EQ (::chmod (earlier.wav.getFullPathName().toRawUTF8(), c.fileMode), 0);
        ASSERT_EQ (::chmod (earlier.state.getFullPathName().toRawUTF8(), c.fileMode), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), c.folderMode), 0);

        zv::test::LaunchOptions asUser;
        asUser.unprivileged = true;
        asUser.environment = { "GRELM2_DATA_ROOT=" + data.getFullPathName().toStdString() };

        const auto wavRun = runTool ({ "--demo", "1", "--output", "out.wav" }, folder, asUser);
        expectFailure (wavRun, "cannot write ", earlier.wav, "no permission to write there");
        const auto stateRun = runTool ({ "--save-state", "s.bin" }, folder, asUser);
        expectFailure (stateRun, "cannot write state ", earlier.state, "no permission to write there");

        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
        earlier.expectUnchanged();
        EXPECT_EQ (zv::test::listEverything (folder), juce::StringArray ({ "out.wav", "s.bin" }));
    }
}

// Stdout is the descriptor the user was given: a file the user may write, in a folder the user may not,
// takes the output (nothing is made beside it).
TEST (HostOutputFiles, AsAUserStdoutInAFolderTheUserMayNotWriteIsWritten)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    if (! zv::test::unprivilegedUserCanReach ({ tool, bundle }))
        GTEST_SKIP() << "the unprivileged user cannot reach the build tree (a folder only root may enter): nothing to show as that user";
    const zv::test::ScopedTempFolder temp;
    ASSERT_TRUE (zv::test::giveToUnprivilegedUser (temp.get()));
    const auto data = temp.makeFolder ("data");
    const auto writable = temp.makeFolder ("writable");
    const auto readOnly = temp.makeFolder ("read-only");
    const auto out = readOnly.getChildFile ("state.bin");
    ASSERT_TRUE (out.replaceWithText ("earlier"));
    for (const auto& file : { data, writable, readOnly, out })
        ASSERT_TRUE (zv::test::giveToUnprivilegedUser (file));
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

    zv::test::LaunchOptions asUser;
    asUser.unprivileged = true;
    asUser.environment = { "GRELM2_DATA_ROOT=" + data.getFullPathName().toStdString() };
    const auto reference = runTool ({ "--set", "drive=20", "--save-state", "s.bin" }, writable, asUser);
    ASSERT_EQ (reference.exitCode, 0) << reference.both();

    const zv::test::ScopedTempFolder logs;
    asUser.workingDirectory = readOnly;
    asUser.stdoutFile = out;
    asUser.stderrFile = logs / "stderr";
    const auto result = zv::test::launch ({ tool.getFullPathName().toStdString(), "--plugin", bundle.getFullPathName().toStdString(), "--set",
                                            "drive=20", "--save-state", "-" },
                                          asUser);
    EXPECT_EQ (result.exitCode, 0) << (logs / "stderr").loadFileAsString();
    EXPECT_TRUE (bytesOf (out) == bytesOf (writable.getChildFile ("s.bin"))) << out.getSize() << " bytes";

    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_EQ (zv::test::listEverything (readOnly), juce::StringArray ({ "state.bin" }));
}

// Outputs written whole replace the earlier files where they lie: a link stays a link, and the
// permissions the user gave the file stay.
TEST (HostOutputFiles, ReplacedOutputsKeepTheirLinksAndPermissions)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const EarlierFiles earlier (temp.makeFolder ("renders"));
    ASSERT_EQ (::chmod (earlier.wav.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_EQ (::chmod (earlier.state.getFullPathName().toRawUTF8(), 0640), 0);
    const auto wavLink = temp.makeLink ("work/latest.wav", earlier.wav);
    const auto stateLink = temp.makeLink ("work/latest.bin", earlier.state);

    const auto run = runTool ({ "--demo", "1", "--output", "latest.wav", "--save-state", "latest.bin" }, temp / "work");
    ASSERT_EQ (run.exitCode, 0) << run.both();

    EXPECT_TRUE (wavLink.isSymbolicLink());
    EXPECT_TRUE (stateLink.isSymbolicLink());
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    ASSERT_TRUE (zv::tools::OfflineHost::readWav (earlier.wav, audio, rate));
    EXPECT_EQ (audio.getNumSamples(), 48000 + 2); // and the latency at the defaults
    EXPECT_FALSE (bytesOf (earlier.state) == earlier.stateBytes);

    struct stat info {};
    ASSERT_EQ (::stat (earlier.wav.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    ASSERT_EQ (::stat (earlier.state.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (zv::test::listEverything (temp.get()),
               juce::StringArray ({ "renders", "renders/out.wav", "renders/s.bin", "work", "work/latest.bin", "work/latest.wav" }));
}

// An output through a link into a folder that does not exist is refused as a plain name there is:
// before the plug-in is even loaded, naming the missing folder; nothing is written, the link stays.
TEST (HostOutputFiles, AnOutputThroughALinkIntoAMissingFolderIsRefusedBeforeTheRender)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    temp.makeLink ("out.wav", temp / "renders/take1.wav");
    temp.makeLink ("s.bin", temp / "states/s.bin");
    temp.makeLink ("e.png", temp / "pictures/e.png");
    const auto before = zv::test::listEverything (temp.get());

    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const auto folder = temp.get().getFullPathName().toStdString();
    const Case cases[] = {
        { "the render", { "--demo", "10", "--output", "out.wav" },
          "cannot write " + folder + "/renders/take1.wav: folder " + folder + "/renders does not exist" },
        { "the state after a render", { "--demo", "1", "--output", "a.wav", "--save-state", "s.bin" },
          "cannot write state " + folder + "/states/s.bin: folder " + folder + "/states does not exist" },
        { "the picture", { "--editor-picture", "e.png" }, "cannot write " + folder + "/pictures/e.png: folder " + folder + "/pictures does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runTool (c.args, temp.get());
        EXPECT_EQ (run.exitCode, 1) << run.both();
        EXPECT_NE (run.err.find ("grelm2_host: " + c.message), std::string::npos) << "missing: " << c.message << "\n" << run.both();
        EXPECT_EQ (run.out.find ("loaded"), std::string::npos) << run.out;
        EXPECT_EQ (zv::test::listEverything (temp.get()), before);
    }
}

namespace
{
/** A run of the tool whose stdout is one end of a socket pair (as a service manager or a launcher
    gives it); what comes out of the other end is read to the end. */
zv::test::StreamedRun runToolIntoASocket (const std::vector<std::string>& args, const juce::File& folder)
{
    std::vector<std::string> all { tool.getFullPathName().toStdString(), "--plugin", bundle.getFullPathName().toStdString() };
    all.insert (all.end(), args.begin(), args.end());
    return zv::test::launchIntoStream (all, folder, zv::test::OutputStream::socket);
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

juce::MemoryBlock joined (const juce::String& before, const juce::MemoryBlock& middle, const juce::String& after)
{
    juce::MemoryOutputStream out;
    out << before << middle << after;
    return out.getMemoryBlock();
}
} // namespace

// "-" (and /dev/stdout and /dev/fd/1, which name it too) is the descriptor the tool was given, written
// as it is: a file the shell appends to keeps what it held and its inode, the output goes after it, and
// what the shell writes there afterwards follows; a file the shell truncated holds the output from its
// start; a socket carries the output as a stream, byte for byte what a file gets.
TEST (HostOutputFiles, StdoutIsWrittenThroughTheDescriptorItWasGiven)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const std::vector<std::string> state { "--set", "drive=20" }, audio { "--demo", "0.2", "--set", "drive=20" };

    const auto reference = [&temp] (std::vector<std::string> args, const char* option, const char* name)
    {
        args.insert (args.end(), { option, name });
        const auto made = runTool (args, temp.get());
        EXPECT_EQ (made.exitCode, 0) << made.both();
        return bytesOf (temp / name);
    };
    const auto stateBytes = reference (state, "--save-state", "reference.bin");
    const auto wavBytes = reference (audio, "--output", "reference.wav");
    ASSERT_GT (stateBytes.getSize(), 0u);
    ASSERT_GT (wavBytes.getSize(), 0u);

    struct Case
    {
        std::vector<std::string> args;
        const juce::MemoryBlock* output;
        const char* message; // on stderr
    };
    const Case cases[] = {
        { { "--set", "drive=20", "--save-state", "-" }, &stateBytes, "saved the state to /dev/stdout" },
        { { "--set", "drive=20", "--save-state", "/dev/stdout" }, &stateBytes, "saved the state to /dev/stdout" },
        { { "--set", "drive=20", "--save-state", "/dev/fd/1" }, &stateBytes, "saved the state to /dev/stdout" },
        { { "--demo", "0.2", "--set", "drive=20", "--output", "-" }, &wavBytes, "rendered 9600 samples to /dev/stdout" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.back() + " after " + c.args.front());

        {
            SCOPED_TRACE ("appended to (>>)");
            const auto log = temp / "log.bin";
            ASSERT_TRUE (log.replaceWithData ("one\ntwo\n", 8));
            const auto inode = inodeOf (log);
            const auto run = runToolInShell (R"({ "$@"; code=$?; echo after; } >> log.bin; exit $code)", c.args, temp.get());
            EXPECT_EQ (run.exitCode, 0) << run.both();
            EXPECT_NE (run.err.find (c.message), std::string::npos) << run.both();
            EXPECT_EQ (inodeOf (log), inode);
            EXPECT_TRUE (bytesOf (log) == joined ("one\ntwo\n", *c.output, "after\n")) << log.getSize() << " bytes";
        }
        {
            SCOPED_TRACE ("truncated (>)");
            const auto out = temp / "out.bin";
            ASSERT_TRUE (out.replaceWithText ("what was there before"));
            const auto inode = inodeOf (out);
            const auto run = runToolInShell (R"({ "$@"; code=$?; echo after; } > out.bin; exit $code)", c.args, temp.get());
            EXPECT_EQ (run.exitCode, 0) << run.both();
            EXPECT_EQ (inodeOf (out), inode);
            EXPECT_TRUE (bytesOf (out) == joined ({}, *c.output, "after\n")) << out.getSize() << " bytes";
        }
        {
            SCOPED_TRACE ("a socket");
            const auto run = runToolIntoASocket (c.args, temp.get());
            EXPECT_EQ (run.exitCode, 0) << run.err;
            EXPECT_NE (run.err.find (c.message), std::string::npos) << run.err;
            EXPECT_TRUE (run.out == *c.output) << run.out.getSize() << " bytes";
        }
        EXPECT_FALSE ((temp / "-").exists());
    }
    EXPECT_EQ (zv::test::listEverything (temp.get()), juce::StringArray ({ "log.bin", "out.bin", "reference.bin", "reference.wav" }));
}

// Stdout closed (>&-) or open for reading only (1<): nothing to write the output to, and the message
// says so, before anything is rendered; no file is made in its place.
TEST (HostOutputFiles, StdoutClosedOrNotWritableIsToldAsSuch)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const auto input = temp.makeFile ("in.bin", "read only");

    struct Case
    {
        const char* redirection;
        const char* why;
    };
    for (const auto& c : { Case { ">&-", "stdout is closed" }, Case { "1< in.bin", "stdout is open for reading only" } })
    {
        SCOPED_TRACE (c.redirection);
        for (const auto& [args, message] : { std::pair { std::vector<std::string> { "--demo", "1", "--output", "-" }, "cannot write /dev/stdout: " },
                                             std::pair { std::vector<std::string> { "--save-state", "/dev/stdout" }, "cannot write state /dev/stdout: " } })
        {
            const auto run = runToolInShell (std::string ("exec \"$@\" ") + c.redirection, args, temp.get());
            EXPECT_EQ (run.exitCode, 1) << run.both();
            const auto line = "grelm2_host: " + std::string (message) + c.why;
            EXPECT_NE (run.err.find (line), std::string::npos) << "missing: " << line << "\n" << run.both();
            EXPECT_EQ (run.err.find ("loaded"), std::string::npos) << run.both();
        }
        EXPECT_EQ (input.loadFileAsString(), "read only");
        EXPECT_EQ (zv::test::listEverything (temp.get()), juce::StringArray ({ "in.bin" }));
    }
}

// A write to stdout's file that fails (past a file-size limit) is cut back off it: the file the shell
// appends to holds what it held, and no part of the output.
TEST (HostOutputFiles, AFailedWriteToStdoutsFileLeavesWhatItHeld)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const auto log = temp / "log.bin";
    ASSERT_TRUE (log.replaceWithData ("one\ntwo\n", 8));

    zv::test::LaunchOptions limited;
    limited.fileSizeLimit = 16 * 1024; // a second of stereo float is 384 KB
    const auto run = runToolInShell (R"(exec "$@" >> log.bin)", { "--demo", "1", "--output", "-" }, temp.get(), limited);
    EXPECT_EQ (run.exitCode, 1) << run.both();
    EXPECT_NE (run.err.find ("grelm2_host: cannot write /dev/stdout: File too large"), std::string::npos) << run.both();
    EXPECT_EQ (run.err.find ("Assertion"), std::string::npos) << run.err;
    EXPECT_EQ (log.loadFileAsString(), "one\ntwo\n");
}

// A file of the system's that no program can open (a socket's) is named as what it is.
TEST (HostOutputFiles, AnOutputNamingASocketIsToldAsOne)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder temp;
    const auto path = (temp / "service.sock").getFullPathName().toStdString();
    const int listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE (listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT (path.size(), sizeof (address.sun_path));
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ (::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);

    const auto run = runTool ({ "--demo", "1", "--output", "service.sock" }, temp.get());
    ::close (listening);
    EXPECT_EQ (run.exitCode, 1) << run.both();
    EXPECT_NE (run.err.find ("grelm2_host: cannot write " + path + ": it is a socket"), std::string::npos) << run.both();
    EXPECT_EQ (run.err.find ("folder"), std::string::npos) << run.both();
}

namespace
{
/** The tool started in a folder with the signals a shell's foreground job has (none ignored or
    blocked), its output on /dev/null, or its stdout on the descriptor given; -1 when it could not be. */
pid_t startTool (const std::vector<std::string>& args, const juce::File& folder, int standardOutput = -1)
{
    std::vector<std::string> all { tool.getFullPathName().toStdString(), "--plugin", bundle.getFullPathName().toStdString() };
    all.insert (all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back (arg.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    for (const int fd : { 0, 1, 2 })
    {
        if (fd == 1 && standardOutput >= 0)
            posix_spawn_file_actions_adddup2 (&actions, standardOutput, 1);
        else
            posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t everySignal, none;
    sigfillset (&everySignal);
    sigemptyset (&none);
    posix_spawnattr_setsigdefault (&attributes, &everySignal);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    if (posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    return pid;
}

/** Waits, with a deadline, for an event on a watch (any name, when `part` is empty), or for a name
    holding `part` to be made in the watched folder; false at the deadline or when the process ended
    first. */
bool waitForNewName (int notify, const std::string& part, pid_t pid, int deadlineMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    alignas (inotify_event) char events[4096];
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        pollfd fd { notify, POLLIN, 0 };
        if (::poll (&fd, 1, 20) > 0)
        {
            const auto length = ::read (notify, events, sizeof (events));
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (events + at);
                if (part.empty() || (event->len > 0 && std::string (event->name).find (part) != std::string::npos))
                    return true;
                at += static_cast<ssize_t> (sizeof (inotify_event) + event->len);
            }
        }
        siginfo_t ended {};
        if (::waitid (P_PID, static_cast<id_t> (pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return false;
    }
    return false;
}
} // namespace

// Ctrl-C or SIGTERM while the output is written: the tool removes its temporary file and ends as the
// signal ends a program, leaving the earlier file as it was. The signal is sent the moment the
// temporary file appears; a render whose write was over by then is made longer and tried again.
TEST (HostOutputFiles, AStopSignalDuringTheWriteLeavesTheEarlierFileAndNoTemporary)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    for (const int signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (strsignal (signal));
        bool caught = false;
        for (int seconds = 60; seconds <= 480 && ! caught; seconds *= 2)
        {
            const zv::test::ScopedTempFolder temp;
            const EarlierFiles earlier (temp.get());
            const int notify = ::inotify_init1 (IN_CLOEXEC);
            ASSERT_GE (notify, 0);
            ASSERT_GE (::inotify_add_watch (notify, temp.get().getFullPathName().toRawUTF8(), IN_CREATE), 0);

            const auto pid = startTool ({ "--demo", std::to_string (seconds), "--output", "out.wav" }, temp.get());
            ASSERT_GT (pid, 0);
            const bool writing = waitForNewName (notify, ".zvtmp-", pid, 60000);
            if (writing)
                ::kill (pid, signal);
            int status = 0;
            ::waitpid (pid, &status, 0);
            ::close (notify);
            ASSERT_TRUE (writing || WIFEXITED (status)) << "no temporary file was made within 60 s";

            // Written whole before the signal came: too late to tell anything.
            if (! (bytesOf (earlier.wav) == earlier.wavBytes))
                continue;

            caught = true;
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
            earlier.expectUnchanged();
            EXPECT_EQ (zv::test::listEverything (temp.get()), juce::StringArray ({ "out.wav", "s.bin" }));
        }
        EXPECT_TRUE (caught) << "every write was over before the signal came";
    }
}

// Ctrl-C or SIGTERM while the output goes to the file stdout appends to: the file is cut back to
// where the write began, holding what it held, and the tool ends as the signal ends a program. The
// signal is sent the moment the file grows; a render whose write was over by then is made longer and
// tried again.
TEST (HostOutputFiles, AStopSignalDuringAWriteToStdoutsFileLeavesWhatItHeld)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();

    for (const int signal : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE (strsignal (signal));
        bool caught = false;
        for (int seconds = 60; seconds <= 480 && ! caught; seconds *= 2)
        {
            const zv::test::ScopedTempFolder temp;
            const auto log = temp / "log.bin";
            ASSERT_TRUE (log.replaceWithData ("one\ntwo\n", 8));
            const int appended = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_GE (appended, 0);
            const int notify = ::inotify_init1 (IN_CLOEXEC);
            ASSERT_GE (notify, 0);
            ASSERT_GE (::inotify_add_watch (notify, log.getFullPathName().toRawUTF8(), IN_MODIFY), 0);

            const auto pid = startTool ({ "--demo", std::to_string (seconds), "--output", "-" }, temp.get(), appended);
            ::close (appended);
            ASSERT_GT (pid, 0);
            const bool writing = waitForNewName (notify, {}, pid, 60000);
            if (writing)
                ::kill (pid, signal);
            int status = 0;
            ::waitpid (pid, &status, 0);
            ::close (notify);
            ASSERT_TRUE (writing || WIFEXITED (status)) << "the file did not grow within 60 s";

            // Written whole before the signal came (its WAV header counts every byte after it): too late
            // to tell anything.
            const auto bytes = bytesOf (log);
            if (bytes.getSize() > 16 && std::memcmp (static_cast<const char*> (bytes.getData()) + 8, "RIFF", 4) == 0
                && juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 12) == bytes.getSize() - 16)
                continue;

            caught = true;
            EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == signal) << "status " << status;
            EXPECT_EQ (log.loadFileAsString(), "one\ntwo\n") << log.getSize() << " bytes";
            EXPECT_EQ (zv::test::listEverything (temp.get()), juce::StringArray ({ "log.bin" }));
        }
        EXPECT_TRUE (caught) << "every write was over before the signal came";
    }
}
