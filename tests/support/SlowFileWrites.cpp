// A slow disk for tests that stop or kill a process while it writes: every write(2) to a regular file
// waits first, so that a kill or a stop lands inside a write far more often than between two files. It
// stands in front of the C library's write for the whole program (the program's own definition is found
// first); until a test sets a delay, it passes every call straight on.

#include "SlowFileWrites.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<long> delayNanoseconds { 0 };
std::atomic<int> begun { 0 }, ended { 0 };

// Set before the delay is, and not changed while writes may read it.
char folderPrefix[4096] = {};
std::size_t folderPrefixLength = 0;

bool isBelowFolder (int fd)
{
    if (folderPrefixLength == 0)
        return true;

    char link[64];
    char path[4096];
    const auto length = std::snprintf (link, sizeof (link), "/proc/self/fd/%d", fd);
    if (length <= 0)
        return false;

    const auto size = ::readlink (link, path, sizeof (path));
    return size >= static_cast<ssize_t> (folderPrefixLength) && std::memcmp (path, folderPrefix, folderPrefixLength) == 0;
}
} // namespace

namespace zv::test
{
void slowDownFileWrites (std::chrono::microseconds perWrite, const std::string& folder)
{
    delayNanoseconds = 0;

    folderPrefixLength = 0;
    if (! folder.empty() && folder.size() + 1 < sizeof (folderPrefix))
    {
        const auto prefix = folder.back() == '/' ? folder : folder + "/";
        std::memcpy (folderPrefix, prefix.data(), prefix.size());
        folderPrefixLength = prefix.size();
    }

    delayNanoseconds = static_cast<long> (perWrite.count()) * 1000;
}

int slowedWritesBegun()
{
    return begun.load();
}

int slowedWritesEnded()
{
    return ended.load();
}
} // namespace zv::test

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    if (const auto delay = delayNanoseconds.load(); delay > 0)
    {
        struct stat info {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && isBelowFolder (fd))
        {
            ++begun;
            timespec wait { delay / 1000000000, delay % 1000000000 };
            while (::nanosleep (&wait, &wait) != 0 && errno == EINTR)
            {
            }

            const auto written = ::syscall (SYS_write, fd, data, size);
            ++ended;
            return written;
        }
    }

    return ::syscall (SYS_write, fd, data, size);
}
