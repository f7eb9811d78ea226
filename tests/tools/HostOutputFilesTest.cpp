// The offline host's outputs (the rendered WAV, the saved state) when they cannot be written whole: a
// device that takes nothing, a file-size limit, a full disk, a folder or file the user may not write.
// The built tool runs as a child process; each failure exits 1, says why, and leaves the earlier file
// as it was, byte for byte.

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
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

namespace
{
/** The tool started in a folder with the signals a shell's foreground job has (none ignored or
    blocked), its output on /dev/null; -1 when it could not be. */
pid_t startTool (const std::vector<std::string>& args, const juce::File& folder)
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
        posix_spawn_file_actions_addopen (&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);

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

/** Waits, with a deadline, for a name holding `part` to be made in the folder; false at the deadline
    or when the process ended first. */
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
                if (event->len > 0 && std::string (event->name).find (part) != std::string::npos)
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
