#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** An exclusive lock between processes, held while this object lives: flock on a small lock file,
    made when missing (and never removed: a lock file deleted while another process waits on it would
    let a third take a lock of its own beside them).

    The wait is bounded: when another process holds the lock past the time-out, isLocked() is false.
    A file system without flock support gives the lock too (as it cannot be taken there, waiting
    would only keep everyone from writing). */
class ScopedFileLock
{
public:
    ScopedFileLock (const juce::File& lockFile, int timeoutMilliseconds);
    ~ScopedFileLock();

    ScopedFileLock (const ScopedFileLock&) = delete;
    ScopedFileLock& operator= (const ScopedFileLock&) = delete;

    bool isLocked() const noexcept { return locked; }

private:
    int descriptor = -1;
    bool locked = false;
};
} // namespace zv::pluginCore
