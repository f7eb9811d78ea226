#pragma once

#include <csignal>

#include <sys/resource.h>

namespace zv::test
{
/** Makes writes beyond a size fail like a full disk (EFBIG) for this process, while alive. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previousLimit);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previousLimit;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previousLimit);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    bool isActive() const noexcept { return active; }

private:
    rlimit previousLimit {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};
} // namespace zv::test
