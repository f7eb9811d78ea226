#include "utilities/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore
{
ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMilliseconds)
{
    if (lockFile == juce::File())
        return;

    const auto* path = lockFile.getFullPathName().toRawUTF8();

    // Read-only when another user (a run under sudo) made the file: flock needs no write access.
    descriptor = ::open (path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);

    // Whoever made it, every user that may use the folder may lock it (a umask of 077 under sudo
    // would leave it unreadable to the user's own runs).
    if (descriptor >= 0)
        (void) ::fchmod (descriptor, 0644);
    else
        descriptor = ::open (path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

    if (descriptor < 0)
        return;

    const auto start = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }

        if (errno == EINTR)
            continue;

        if (errno != EWOULDBLOCK)
        {
            // No flock here (some network file systems; a read-only descriptor on NFS).
            locked = errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF;
            return;
        }

        if ((int) (juce::Time::getMillisecondCounter() - start) >= timeoutMilliseconds)
            return;

        juce::Thread::sleep (2);
    }
}

ScopedFileLock::~ScopedFileLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // releases the lock
}
} // namespace zv::pluginCore
