#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv::test
{
/** The user a test drops to where permissions matter: root reads and writes everything. */
constexpr uid_t unprivilegedUid = 65534;
constexpr gid_t unprivilegedGid = 65534;

inline bool runningAsRoot() { return ::geteuid() == 0; }

/** How a program is started by `launch`. */
struct LaunchOptions
{
    /** Run as the unprivileged user (no supplementary groups) when this process is root; a process
        that is not root runs it as itself, which already lacks root's rights. */
    bool unprivileged = false;

    /** RLIMIT_FSIZE in bytes, set as a shell's `ulimit -f` sets it: SIGXFSZ at its default action
        (which ends a program that writes beyond it, unless the program handles it). */
    std::optional<rlim_t> fileSizeLimit;

    /** RLIMIT_AS in bytes (what `ulimit -v` sets): an allocation beyond it fails. */
    std::optional<rlim_t> addressSpaceLimit;

    juce::File workingDirectory;              // empty: this process's
    juce::File stdoutFile, stderrFile;        // empty: /dev/null
    std::vector<std::string> environment;     // "NAME=value" set on top of this process's
    int timeoutMs = 120000;                   // then the program is killed
};

struct LaunchResult
{
    int exitCode = -1; // -1 when it did not end by itself
    int signal = 0;    // the signal that ended it
    bool timedOut = false;
};

/** Runs a program (argv[0] a path) with the options and waits for it. Everything the child needs is
    made before fork: between fork and exec only async-signal-safe calls are made. */
inline LaunchResult launch (const std::vector<std::string>& arguments, const LaunchOptions& options)
{
    std::vector<std::string> args (arguments);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;
        for (const auto& o : options.environment)
            replaced = replaced || o.compare (0, name.size(), name) == 0;
        if (! replaced)
            env.push_back (entry);
    }
    env.insert (env.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    const auto directory = options.workingDirectory.getFullPathName().toStdString();
    const auto out = options.stdoutFile == juce::File() ? std::string ("/dev/null") : options.stdoutFile.getFullPathName().toStdString();
    const auto err = options.stderrFile == juce::File() ? std::string ("/dev/null") : options.stderrFile.getFullPathName().toStdString();
    const bool dropUser = options.unprivileged && runningAsRoot();

    // The child writes its output as the user it becomes.
    for (const auto* file : { &out, &err })
    {
        if (*file == "/dev/null")
            continue;
        const int fd = ::open (file->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            if (dropUser && ::fchown (fd, unprivilegedUid, unprivilegedGid) != 0)
            {
                // the child then cannot open it, and ends with 125
            }
            ::close (fd);
        }
    }

    LaunchResult result;
    const pid_t pid = ::fork();
    if (pid < 0)
        return result;

    if (pid == 0)
    {
        if (dropUser && (::setgroups (0, nullptr) != 0 || ::setresgid (unprivilegedGid, unprivilegedGid, unprivilegedGid) != 0
                         || ::setresuid (unprivilegedUid, unprivilegedUid, unprivilegedUid) != 0))
            ::_exit (125);

        if (options.fileSizeLimit.has_value())
        {
            ::signal (SIGXFSZ, SIG_DFL); // as a shell user has it, whatever this process does
            const rlimit limit { *options.fileSizeLimit, *options.fileSizeLimit };
            if (::setrlimit (RLIMIT_FSIZE, &limit) != 0)
                ::_exit (125);
        }

        if (options.addressSpaceLimit.has_value())
        {
            const rlimit limit { *options.addressSpaceLimit, *options.addressSpaceLimit };
            if (::setrlimit (RLIMIT_AS, &limit) != 0)
                ::_exit (125);
        }

        if (! directory.empty() && ::chdir (directory.c_str()) != 0)
            ::_exit (125);

        const int in = ::open ("/dev/null", O_RDONLY);
        const int o = ::open (out.c_str(), O_WRONLY | O_TRUNC);
        const int e = ::open (err.c_str(), O_WRONLY | O_TRUNC);
        if (in < 0 || o < 0 || e < 0 || ::dup2 (in, 0) < 0 || ::dup2 (o, 1) < 0 || ::dup2 (e, 2) < 0)
            ::_exit (125);

        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (options.timeoutMs);
    int status = 0;
    for (;;)
    {
        const auto done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return result;
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            result.timedOut = true;
            return result;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);
    return result;
}

/** A program's run whose stdout was a stream (a pipe, or a socket as a service manager gives it). */
struct StreamedRun
{
    int exitCode = -1;
    juce::MemoryBlock out; // what came out of the stream's other end, to its close
    std::string err;
};

enum class OutputStream
{
    pipe,
    socket
};

/** Runs a program (argv[0] a path) in a folder with its stdout one end of a pipe or a socket pair and
    stdin /dev/null, and reads the other end until the program closes it, within 60 s (then it is
    killed and the test fails); its stderr is read from a file afterwards. */
inline StreamedRun launchIntoStream (const std::vector<std::string>& arguments, const juce::File& folder, OutputStream stream)
{
    std::vector<std::string> args (arguments);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    const auto errFile = juce::File::createTempFile ("stderr");
    const auto errPath = errFile.getFullPathName().toStdString();
    StreamedRun run;
    int ends[2] = { -1, -1 };
    const int made = stream == OutputStream::pipe ? ::pipe2 (ends, O_CLOEXEC) : ::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
    EXPECT_EQ (made, 0);
    if (made != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2 (&actions, ends[1], 1);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (ends[1]);
    EXPECT_EQ (spawned, 0) << args[0];
    if (spawned != 0)
    {
        ::close (ends[0]);
        return run;
    }

    // Read until the program closes its end, within a deadline a loaded machine keeps.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    for (;;)
    {
        pollfd fd { ends[0], POLLIN, 0 };
        if (::poll (&fd, 1, 100) > 0)
        {
            char buffer[65536];
            const auto n = ::read (ends[0], buffer, sizeof (buffer));
            if (n <= 0)
                break;
            run.out.append (buffer, static_cast<size_t> (n));
        }
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            ADD_FAILURE() << args[0] << " did not close its stdout within 60 s";
            ::kill (pid, SIGKILL);
            break;
        }
    }
    ::close (ends[0]);

    int status = 0;
    ::waitpid (pid, &status, 0);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.err = errFile.loadFileAsString().toStdString();
    errFile.deleteFile();
    return run;
}

/** This test program started again in a child mode (support/ChildProcessMode.h), waited for. */
inline LaunchResult launchChildMode (const juce::String& mode, const juce::StringArray& arguments, LaunchOptions options = {})
{
    std::vector<std::string> argv { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                    "--child", mode.toStdString() };
    for (const auto& a : arguments)
        argv.push_back (a.toStdString());
    return launch (argv, options);
}

/** Gives a file or folder to the unprivileged user (when root; otherwise it is ours already). */
inline bool giveToUnprivilegedUser (const juce::File& file)
{
    return ! runningAsRoot() || ::lchown (file.getFullPathName().toRawUTF8(), unprivilegedUid, unprivilegedGid) == 0;
}
} // namespace zv::test
