#pragma once

#include <chrono>
#include <string>

namespace zv::test
{
/** From now on, every write(2) of this process to a regular file first waits this long (0: none).
    For a child process that a test kills while it writes. With a folder, only writes to files below
    it wait (a temporary file without a name in it counts). */
void slowDownFileWrites (std::chrono::microseconds perWrite, const std::string& folder = {});

/** The writes that were slowed: begun (waiting or writing) and ended, since the program started. */
int slowedWritesBegun();
int slowedWritesEnded();
} // namespace zv::test
