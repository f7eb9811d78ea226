#pragma once

// Where a file's permissions matter, a test shows it as a normal user would see it: root reads and
// writes everything. The test program is started again as a second process (ChildProcessMode.h), which
// gives up root for good before it does the part that matters.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::test
{
/** The user and group "nobody" has on Debian. */
constexpr uid_t unprivilegedId = 65534;

/** Makes this process an unprivileged user for the rest of its life (groups, then group, then user,
    each real, effective and saved). True when it runs as a user other than root afterwards, which a
    process that never was root already is. */
inline bool dropToUnprivilegedUser()
{
    if (::geteuid() != 0)
        return true;

    if (::setgroups (0, nullptr) != 0 || ::setresgid (unprivilegedId, unprivilegedId, unprivilegedId) != 0
        || ::setresuid (unprivilegedId, unprivilegedId, unprivilegedId) != 0)
        return false;

    return ::geteuid() == unprivilegedId && ::getuid() == unprivilegedId && ::setresuid (0, 0, 0) != 0;
}

/** Whether the unprivileged user may reach, read and run (or enter) each of these: a build tree may
    lie in a folder only root can enter (mktemp's folders are 0700). Asked in a child that drops to
    that user. */
inline bool unprivilegedUserCanReach (const std::vector<juce::File>& files)
{
    std::vector<std::string> paths;
    for (const auto& file : files)
        paths.push_back (file.getFullPathName().toStdString());

    const pid_t child = ::fork();
    if (child == 0)
    {
        bool reached = dropToUnprivilegedUser();
        for (const auto& path : paths)
            reached = reached && ::access (path.c_str(), R_OK | X_OK) == 0;
        ::_exit (reached ? 0 : 1);
    }

    int status = 0;
    return child > 0 && ::waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/** Hands a file or folder (not what lies below it) to the unprivileged user, with the mode given. */
inline bool giveToUnprivileged (const juce::File& file, mode_t mode)
{
    const auto path = file.getFullPathName().toRawUTF8();
    return ::lchown (path, unprivilegedId, unprivilegedId) == 0 && ::chmod (path, mode) == 0;
}
} // namespace zv::test
