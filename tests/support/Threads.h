#pragma once

// The threads of this process, as the kernel lists them.

#include <filesystem>
#include <fstream>
#include <string>

namespace zv::test
{
/** How many threads of this process carry this name now (the kernel keeps the first 15 bytes). */
inline int countThreadsNamed (const std::string& name)
{
    const auto wanted = name.substr (0, 15);
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", error))
    {
        std::ifstream comm (task.path() / "comm");
        std::string threadName;
        if (std::getline (comm, threadName) && threadName == wanted)
            ++count;
    }
    return count;
}
} // namespace zv::test
