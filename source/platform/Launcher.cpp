#include "platform/Launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <system_error>
#include <thread>

extern char** environ;

namespace zv::platform
{
namespace
{
    Launcher*& currentOverride()
    {
        static Launcher* launcher = nullptr;
        return launcher;
    }
} // namespace

ProgramLauncher::ProgramLauncher (juce::String programName) : program (std::move (programName))
{
}

bool ProgramLauncher::open (const juce::String& target)
{
    if (target.isEmpty() || target.startsWithChar ('-') || program.isEmpty())
        return false;

    std::string programCopy = program.toStdString();
    std::string argumentCopy = target.toStdString();
    char* argv[] = { programCopy.data(), argumentCopy.data(), nullptr };

    pid_t child = 0;
    if (::posix_spawnp (&child, programCopy.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;

    // The opener is reaped in the background, so it neither blocks the caller nor stays a zombie.
    try
    {
        std::thread ([child] { ::waitpid (child, nullptr, 0); }).detach();
    }
    catch (const std::system_error&)
    {
    }

    return true;
}

Launcher& getLauncher()
{
    if (auto* launcher = currentOverride())
        return *launcher;

    static ProgramLauncher defaultLauncher;
    return defaultLauncher;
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
    return folder.isDirectory() && getLauncher().open (folder.getFullPathName());
}

bool isOpenableURL (const juce::URL& url)
{
    const auto scheme = url.getScheme().toLowerCase();
    return scheme == "http" || scheme == "https" || scheme == "file";
}

bool openURL (const juce::URL& url)
{
    return isOpenableURL (url) && getLauncher().open (url.toString (true));
}
} // namespace zv::platform
