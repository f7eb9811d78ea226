#pragma once

// Where a file's permissions matter, a test shows it as a normal user would see it: root reads and
// writes everything. The test program is started again as a second process (ChildProcessMode.h), which
// gives up root for good before it does the part that matters.

#include <juce_core/juce_core.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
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

/** Hands a file or folder (not what lies below it) to the unprivileged user, with the mode given. */
inline bool giveToUnprivileged (const juce::File& file, mode_t mode)
{
    const auto path = file.getFullPathName().toRawUTF8();
    return ::lchown (path, unprivilegedId, unprivilegedId) == 0 && ::chmod (path, mode) == 0;
}
} // namespace zv::test
