// A slow disk for tests that kill a process while it writes: every write(2) to a regular file waits
// first, so a kill lands inside a write far more often than between two files. It stands in front of
// the C library's write for the whole program (the program's own definition is found first); until a
// test sets a delay, it passes every call straight on.

#include "SlowFileWrites.h"

#include <atomic>
#include <cerrno>
#include <ctime>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
std::atomic<long> delayNanoseconds { 0 };
} // namespace

namespace zv::test
{
void slowDownFileWrites (std::chrono::microseconds perWrite)
{
    delayNanoseconds = static_cast<long> (perWrite.count()) * 1000;
}
} // namespace zv::test

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    if (const auto delay = delayNanoseconds.load (std::memory_order_relaxed); delay > 0)
    {
        struct stat info {};

        if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
        {
            timespec wait { delay / 1000000000, delay % 1000000000 };
            while (::nanosleep (&wait, &wait) != 0 && errno == EINTR)
            {
            }
        }
    }

    return ::syscall (SYS_write, fd, data, size);
}
