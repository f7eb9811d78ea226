#include "platform/Launcher.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv::platform
{
namespace
{
    bool isExecutableFile (const std::string& path)
    {
        struct stat info {};
        return ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.c_str(), X_OK) == 0;
    }

    /** The program's path, searched on PATH as execvp would (but before forking, where searching is
        not safe). Empty entries of PATH (the current folder) are not searched. */
    std::optional<std::string> findProgram (const juce::String& program)
    {
        const std::string name = program.toStdString();

        if (name.empty())
            return std::nullopt;

        if (name.find ('/') != std::string::npos)
            return isExecutableFile (name) ? std::optional<std::string> (name) : std::nullopt;

        const char* pathVariable = std::getenv ("PATH");
        const auto folders = juce::StringArray::fromTokens (pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin", ":", "");

        for (const auto& folder : folders)
        {
            if (folder.isEmpty())
                continue;

            auto candidate = folder.toStdString() + "/" + name;

            if (isExecutableFile (candidate))
                return candidate;
        }

        return std::nullopt;
    }

    void writeError (int fd, int error) noexcept
    {
        [[maybe_unused]] const auto written = ::write (fd, &error, sizeof (error));
    }

    /** Runs the program with one argument in a grandchild process, so that nobody has to wait for it:
        the intermediate child exits at once and is reaped here, the grandchild belongs to init.
        A pipe closed on exec tells whether the program really started. Between fork and exec only
        async-signal-safe calls are made; everything else is prepared before. */
    bool spawnDetached (const std::string& path, const std::string& argument)
    {
        std::string programCopy = path;
        std::string argumentCopy = argument;
        std::vector<char*> argv { programCopy.data(), argumentCopy.data(), nullptr };
        char** const environment = environ;

        int status[2];
        if (::pipe2 (status, O_CLOEXEC) != 0)
            return false;

        const pid_t child = ::fork();

        if (child < 0)
        {
            ::close (status[0]);
            ::close (status[1]);
            return false;
        }

        if (child == 0)
        {
            ::close (status[0]);
            const pid_t grandchild = ::fork();

            if (grandchild == 0)
            {
                ::setsid(); // away from the host's terminal and its signals
                ::execve (argv[0], argv.data(), environment);
                writeError (status[1], errno);
                ::_exit (127);
            }

            if (grandchild < 0)
                writeError (status[1], errno);

            ::_exit (0);
        }

        ::close (status[1]);

        int childStatus = 0;
        while (::waitpid (child, &childStatus, 0) < 0 && errno == EINTR)
        {
        }

        // Nothing to read means the program replaced the grandchild: exec closed the pipe.
        int error = 0;
        ssize_t got = 0;
        do
            got = ::read (status[0], &error, sizeof (error));
        while (got < 0 && errno == EINTR);

        ::close (status[0]);
        return got == 0;
    }

    Launcher*& currentOverride()
    {
        static Launcher* launcher = nullptr;
        return launcher;
    }

    bool hasScheme (const juce::URL& url, std::initializer_list<const char*> schemes)
    {
        const auto scheme = url.getScheme();

        for (const auto* allowed : schemes)
            if (scheme.equalsIgnoreCase (allowed))
                return true;

        return false;
    }
} // namespace

ProgramLauncher::ProgramLauncher (juce::String programName) : program (std::move (programName)) {}

bool ProgramLauncher::open (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-'))
        return false;

    const auto path = findProgram (program);
    return path.has_value() && spawnDetached (*path, target.toStdString());
}

Launcher& getLauncher()
{
    if (auto* launcher = currentOverride())
        return *launcher;

    static ProgramLauncher system;
    return system;
}

ScopedLauncherOverride::ScopedLauncherOverride (Launcher& launcher) : previous (currentOverride())
{
    currentOverride() = &launcher;
}

ScopedLauncherOverride::~ScopedLauncherOverride()
{
    currentOverride() = previous;
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File())
        return false;

    const auto folder = fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory();

    if (! folder.isDirectory())
        return false;

    return getLauncher().open (folder.getFullPathName());
}

bool isOpenableURL (const juce::URL& url)
{
    return hasScheme (url, { "http", "https", "file" });
}

bool openURL (const juce::URL& url)
{
    return isOpenableURL (url) && getLauncher().open (url.toString (true));
}
} // namespace zv::platform
