// The built grelm2_host and the X display: only an editor may connect to one. A render, --list and
// --save-state make no connection, neither to the display DISPLAY names nor, with DISPLAY unset, to
// ":0"; a render whose display goes away half-way completes; an editor after a render still shows.

#include "host/OfflineHost.h"
#include "support/ChildProcessMode.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace
{
const juce::File bundle { GRELM2_TEST_VST3_PATH };
const juce::File tool { GRELM2_TEST_HOST_PATH };

//==============================================================================
/** The environment with DISPLAY set to a value, or removed (nullopt). */
std::vector<std::string> environmentWithDisplay (const std::optional<std::string>& display)
{
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        if (std::strncmp (*v, "DISPLAY=", 8) != 0)
            variables.emplace_back (*v);
    if (display.has_value())
        variables.push_back ("DISPLAY=" + *display);
    return variables;
}

/** A program started in a folder with its stdout and stderr in files there, and an environment of its own. */
class Process
{
public:
    Process (const std::vector<std::string>& arguments, const juce::File& folder, const std::vector<std::string>& environment,
             const juce::String& logName)
        : outFile (folder.getChildFile (logName + ".out")), errFile (folder.getChildFile (logName + ".err"))
    {
        auto args = arguments;
        auto env = environment;
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        for (auto& e : env)
            envp.push_back (e.data());
        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen (&actions, 2, errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Process()
    {
        if (pid > 0 && ! exitCode.has_value())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const noexcept { return pid > 0; }

    /** Whether it is still running (reaps it when it has ended). */
    bool running()
    {
        if (pid <= 0 || exitCode.has_value())
            return false;
        int status = 0;
        if (::waitpid (pid, &status, WNOHANG) != pid)
            return true;
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return false;
    }

    /** The exit code once it ended within the time; -1 when it was killed by a signal, or it is killed now. */
    int wait (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
        while (running() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (10);
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            exitCode = -1;
        }
        return exitCode.value_or (-1);
    }

    juce::String out() const { return outFile.loadFileAsString(); }
    juce::String err() const { return errFile.loadFileAsString(); }

private:
    juce::File outFile, errFile;
    pid_t pid = -1;
    std::optional<int> exitCode;
};

std::vector<std::string> toolArguments (const std::vector<std::string>& args)
{
    std::vector<std::string> all { tool.getFullPathName().toStdString(), "--plugin", bundle.getFullPathName().toStdString() };
    all.insert (all.end(), args.begin(), args.end());
    return all;
}

/** The number of sample frames in a WAV file, or -1 when it does not read as one. */
int samplesIn (const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    return zv::tools::OfflineHost::readWav (file, audio, rate) ? audio.getNumSamples() : -1;
}

//==============================================================================
/** An X server of the test's own (Xvfb, on a display number it picks itself), without a window manager. */
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int fds[2] = { -1, -1 };
        if (::pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addclose (&actions, fds[0]);

        std::vector<std::string> args { "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp" };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        // Xvfb writes its display number and a newline once it takes connections.
        std::string number;
        const auto end = juce::Time::getMillisecondCounter() + 20000;
        while (pid > 0 && juce::Time::getMillisecondCounter() < end && number.find ('\n') == std::string::npos)
        {
            pollfd fd { fds[0], POLLIN, 0 };
            if (::poll (&fd, 1, 100) > 0)
            {
                char buffer[32];
                const auto n = ::read (fds[0], buffer, sizeof (buffer));
                if (n <= 0)
                    break;
                number.append (buffer, static_cast<size_t> (n));
            }
        }
        ::close (fds[0]);

        if (number.find ('\n') != std::string::npos)
            display = ":" + number.substr (0, number.find ('\n'));
    }

    ~PrivateXServer() { stop(); }

    /** ":N", empty when the server did not start. */
    const std::string& name() const noexcept { return display; }

    /** Ends the server, as when a remote session or a virtual display goes away. */
    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
            pid = -1;
        }
    }

private:
    pid_t pid = -1;
    std::string display;
};

/** The latency a run's stdout tells once the settings are in, or -1: the output is that much longer
    than what was rendered. */
int latencyWithTheSettings (const juce::String& out)
{
    for (const auto& line : juce::StringArray::fromLines (out))
        if (line.startsWith ("latency ") && line.endsWith (" samples with these settings"))
            return line.fromFirstOccurrenceOf ("latency ", false, false).getIntValue();
    return -1;
}

// A render long enough to end its display half-way: about 20 s of audio in blocks of one sample.
const std::vector<std::string> longRender { "--demo", "20", "--block", "1", "--set", "oversampling=x8", "--output", "out.wav" };
constexpr int longRenderSamples = 20 * 48000;

/** Starts the tool on the server's display, waits until it renders, then ends the server. False when
    the tool was no longer running then (nothing would be shown). */
bool endDisplayWhileRendering (Process& run, PrivateXServer& server)
{
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (run.running() && ! run.out().contains ("with these settings") && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    juce::Thread::sleep (300);

    const bool wasRendering = run.running();
    server.stop();
    return wasRendering;
}

void expectCleanStderr (const juce::String& err)
{
    EXPECT_FALSE (err.contains ("X connection")) << err;
    EXPECT_FALSE (err.contains ("Assertion")) << err;
    EXPECT_FALSE (err.contains ("Leaked")) << err;
}

TEST (HostDisplay, ARenderCompletesWhenItsDisplayGoesAwayHalfWay)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;
    PrivateXServer server;
    ASSERT_FALSE (server.name().empty()) << "Xvfb did not start (tools/install-deps.sh test)";

    Process run (toolArguments (longRender), dir.get(), environmentWithDisplay (server.name()), "tool");
    ASSERT_TRUE (run.started());
    ASSERT_TRUE (endDisplayWhileRendering (run, server)) << "the render ended before its display did:\n" << run.out() << run.err();

    EXPECT_EQ (run.wait (120000), 0) << run.out() << run.err();
    EXPECT_TRUE (run.err().isEmpty()) << run.err(); // no broken connection, leak or assertion
    EXPECT_EQ (samplesIn (dir / "out.wav"), longRenderSamples + latencyWithTheSettings (run.out()));
}

// On the display the tests run on (tools/with-display.sh): the editor shown after a render has the
// settings of the render, and they are in the state saved after it.
TEST (HostDisplay, AnEditorPictureAfterARenderShowsTheRendersSettings)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    Process run (toolArguments ({ "--demo", "0.5", "--output", "out.wav", "--set", "crush=37", "--set", "oversampling=x4",
                                  "--editor-picture", "e.png", "--save-state", "s.bin" }),
                 dir.get(), environmentWithDisplay (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).toStdString()), "tool");
    ASSERT_TRUE (run.started());
    ASSERT_EQ (run.wait (60000), 0) << run.out() << run.err();
    expectCleanStderr (run.err());
    EXPECT_EQ (samplesIn (dir / "out.wav"), 24000 + latencyWithTheSettings (run.out()));
    EXPECT_TRUE (run.out().contains ("wrote the editor (")) << run.out();

    const auto picture = juce::ImageFileFormat::loadFrom (dir / "e.png");
    EXPECT_TRUE (picture.isValid());

    Process list (toolArguments ({ "--load-state", "s.bin", "--list" }), dir.get(), environmentWithDisplay (std::nullopt), "list");
    ASSERT_EQ (list.wait (60000), 0) << list.err();
    const auto rows = juce::StringArray::fromLines (list.out());
    for (const auto& [identifier, value] : { std::pair { "crush ", " 37 % " }, std::pair { "oversampling ", " x4 " } })
    {
        bool found = false;
        for (const auto& row : rows)
            found = found || (row.startsWith (identifier) && row.contains (value));
        EXPECT_TRUE (found) << identifier << value << "\n" << list.out();
    }
}

//==============================================================================
/** Moves this process into a network and mount namespace of its own with an empty /tmp/.X11-unix:
    the X displays there are its own (abstract sockets belong to the network namespace). Root only;
    returns why it could not, or nothing. */
juce::String makePrivateDisplayNamespace()
{
    if (::unshare (CLONE_NEWNET | CLONE_NEWNS) != 0)
        return juce::String ("no namespaces: ") + juce::String (std::strerror (errno));
    ::mkdir ("/tmp/.X11-unix", 01777);
    if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount ("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777") != 0)
        return juce::String ("no private /tmp/.X11-unix: ") + juce::String (std::strerror (errno));
    return {};
}

// Stand-ins for X servers that count who connects: in a network and mount namespace of their own
// (root only), so that ":0" and ":5" are theirs, whatever displays the machine has. Each takes a
// connection and closes it at once, so that a client gives up at once.
constexpr int fakeDisplays[] = { 0, 5 };

/** Listens where Xlib looks for display n: the abstract socket and the file in /tmp/.X11-unix. */
std::vector<int> listenAsDisplay (int n)
{
    std::vector<int> sockets;
    const auto path = "/tmp/.X11-unix/X" + std::to_string (n);
    for (const bool abstract : { true, false })
    {
        const int s = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy (address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
        const auto length = static_cast<socklen_t> (offsetof (sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
        if (s >= 0 && ::bind (s, reinterpret_cast<const sockaddr*> (&address), length) == 0 && ::listen (s, 16) == 0)
            sockets.push_back (s);
        else if (s >= 0)
            ::close (s);
    }
    return sockets;
}

// Child: fake-displays <folder> <DISPLAY or "-" for unset> <tool arguments...>. Runs the tool with
// the fake servers up; prints "connections C exit E", or exits 77 when it may not make namespaces.
const zv::test::ChildMode fakeDisplaysMode ("fake-displays", [] (const juce::StringArray& arguments) -> int
{
    if (arguments.size() < 2)
        return 64;

    if (const auto problem = makePrivateDisplayNamespace(); problem.isNotEmpty())
    {
        std::printf ("%s\n", problem.toRawUTF8());
        return 77;
    }

    std::vector<int> listening;
    for (const int n : fakeDisplays)
    {
        const auto sockets = listenAsDisplay (n);
        if (sockets.size() != 2)
            return 65;
        listening.insert (listening.end(), sockets.begin(), sockets.end());
    }

    const juce::File folder (arguments[0]);
    std::optional<std::string> display;
    if (arguments[1] != "-")
        display = arguments[1].toStdString();
    std::vector<std::string> args;
    for (int i = 2; i < arguments.size(); ++i)
        args.push_back (arguments[i].toStdString());

    Process run (toolArguments (args), folder, environmentWithDisplay (display), "tool");
    if (! run.started())
        return 66;

    int connections = 0;
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    for (bool last = false; ! last;)
    {
        last = ! run.running() || juce::Time::getMillisecondCounter() > end;
        std::vector<pollfd> fds;
        for (const int s : listening)
            fds.push_back ({ s, POLLIN, 0 });
        if (::poll (fds.data(), fds.size(), last ? 0 : 20) > 0)
        {
            for (const auto& fd : fds)
            {
                if ((fd.revents & POLLIN) == 0)
                    continue;
                for (int c; (c = ::accept (fd.fd, nullptr, nullptr)) >= 0;)
                {
                    ++connections;
                    ::close (c);
                }
            }
        }
    }

    std::printf ("connections %d exit %d\n", connections, run.wait (1000));
    return 0;
});

// Child: display-goes-away <folder> <tool arguments...>. In a network and mount namespace of its own
// (exit 77 where none may be made), so that no other X server takes the display's number once it has
// gone: starts a private Xvfb, runs the tool on it, ends the server while the tool renders. Prints
// "rendering R exit E" (R 1 when the tool was rendering as the server ended).
const zv::test::ChildMode displayGoesAwayMode ("display-goes-away", [] (const juce::StringArray& arguments) -> int
{
    if (arguments.size() < 1)
        return 64;
    if (const auto problem = makePrivateDisplayNamespace(); problem.isNotEmpty())
    {
        std::printf ("%s\n", problem.toRawUTF8());
        return 77;
    }

    PrivateXServer server;
    if (server.name().empty())
        return 65;

    std::vector<std::string> args;
    for (int i = 1; i < arguments.size(); ++i)
        args.push_back (arguments[i].toStdString());
    Process run (toolArguments (args), juce::File (arguments[0]), environmentWithDisplay (server.name()), "tool");
    if (! run.started())
        return 66;

    const bool rendering = endDisplayWhileRendering (run, server);
    std::printf ("rendering %d exit %d\n", rendering ? 1 : 0, run.wait (120000));
    return 0;
});

// The editor comes after the render: the render and its file are whole, and the editor, without a
// display now, fails with the reason.
TEST (HostDisplay, ARenderBeforeAnEditorPictureCompletesWhenItsDisplayGoesAwayHalfWay)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    juce::StringArray arguments { dir.get().getFullPathName() };
    for (const auto& a : longRender)
        arguments.add (a);
    arguments.addArray ({ "--editor-picture", "e.png" });
    auto child = zv::test::startChild ("display-goes-away", arguments);
    ASSERT_NE (child, nullptr);
    const auto report = child->readAllProcessOutput();
    const auto exitCode = zv::test::waitForChild (child.get(), 180000);
    if (exitCode == 77)
        GTEST_SKIP() << report;
    ASSERT_EQ (exitCode, 0) << report;

    const auto out = (dir / "tool.out").loadFileAsString(), err = (dir / "tool.err").loadFileAsString();
    ASSERT_TRUE (report.contains ("rendering 1 ")) << "the render ended before its display did:\n" << report << out << err;
    EXPECT_TRUE (report.contains (" exit 1")) << report << out << err;
    EXPECT_TRUE (out.contains ("rendered " + juce::String (longRenderSamples) + " samples")) << out;
    EXPECT_TRUE (err.contains ("cannot open the editor: no X display")) << err;
    expectCleanStderr (err);
    EXPECT_EQ (samplesIn (dir / "out.wav"), longRenderSamples + latencyWithTheSettings (out));
    EXPECT_FALSE ((dir / "e.png").exists());
}

struct QuietCase
{
    const char* name;
    std::vector<std::string> args;
    bool displaySet; // DISPLAY names a (fake) display; else it is unset
    const char* written; // the file the run writes
};

void PrintTo (const QuietCase& c, std::ostream* os) { *os << c.name; }

const QuietCase quietCases[] = {
    { "RenderWithDisplayUnset", { "--demo", "1", "--output", "out.wav" }, false, "out.wav" },
    { "RenderOnADisplay", { "--demo", "1", "--output", "out.wav" }, true, "out.wav" },
    { "ListWithDisplayUnset", { "--list" }, false, nullptr },
    { "ListOnADisplay", { "--list" }, true, nullptr },
    { "SaveStateWithDisplayUnset", { "--set", "crush=37", "--save-state", "s.bin" }, false, "s.bin" },
    { "SaveStateOnADisplay", { "--set", "crush=37", "--save-state", "s.bin" }, true, "s.bin" },
};

class HostWithoutDisplay : public ::testing::TestWithParam<QuietCase>
{
};

TEST_P (HostWithoutDisplay, ConnectsToNoDisplay)
{
    const auto& c = GetParam();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const zv::test::ScopedTempFolder dir;

    juce::StringArray arguments { dir.get().getFullPathName(), c.displaySet ? ":5" : "-" };
    for (const auto& a : c.args)
        arguments.add (a);
    auto child = zv::test::startChild ("fake-displays", arguments);
    ASSERT_NE (child, nullptr);
    const auto report = child->readAllProcessOutput();
    const auto exitCode = zv::test::waitForChild (child.get(), 90000);
    if (exitCode == 77)
        GTEST_SKIP() << report;
    ASSERT_EQ (exitCode, 0) << report;

    const auto err = (dir / "tool.err").loadFileAsString();
    EXPECT_TRUE (report.contains ("connections 0 exit 0")) << report << (dir / "tool.out").loadFileAsString() << err;
    EXPECT_TRUE (err.isEmpty()) << err;
    if (c.written != nullptr)
    {
        EXPECT_TRUE ((dir / c.written).existsAsFile()) << c.written;
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, HostWithoutDisplay, ::testing::ValuesIn (quietCases),
                          [] (const ::testing::TestParamInfo<QuietCase>& caseInfo) { return std::string (caseInfo.param.name); });
} // namespace
