#pragma once

#include <chrono>

namespace zv::test
{
/** From now on, every write(2) of this process to a regular file first waits this long (0: none).
    For a child process that a test kills while it writes. */
void slowDownFileWrites (std::chrono::microseconds perWrite);
} // namespace zv::test
