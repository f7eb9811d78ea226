#include "utilities/WriterSupport.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore::WriterSupport
{
namespace
{
    constexpr int maximumLinks = 40; // as the kernel allows
    constexpr const char* marker = ".zvtmp-";
    constexpr time_t staleAfterSeconds = 24 * 60 * 60;

    // Long names leave room for the marker within the 255 bytes a name may have; the cut falls
    // between two UTF-8 sequences.
    std::string namePart (const std::string& name)
    {
        constexpr size_t longest = 200;

        if (name.size() <= longest)
            return name;

        size_t cut = longest;
        while (cut > 0 && (static_cast<unsigned char> (name[cut]) & 0xc0) == 0x80)
            --cut;

        return name.substr (0, cut);
    }

    bool isHexDigit (char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
} // namespace

PathParts split (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return { ".", path };

    return { slash == 0 ? std::string ("/") : path.substr (0, slash), path.substr (slash + 1) };
}

bool followLinks (const std::string& path, std::string& result)
{
    result = path;

    for (int hop = 0; hop <= maximumLinks; ++hop)
    {
        struct stat info {};

        if (::lstat (result.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return true; // missing or not a link: this is where writing goes

        std::string content (static_cast<size_t> (juce::jmax<off_t> (info.st_size, 0)) + 256, '\0');
        const auto length = ::readlink (result.c_str(), content.data(), content.size());

        if (length < 0)
            return false;

        if (static_cast<size_t> (length) >= content.size())
        {
            errno = ENAMETOOLONG;
            return false;
        }

        content.resize (static_cast<size_t> (length));

        if (content.empty())
        {
            errno = ENOENT;
            return false;
        }

        // A relative link is read from the folder the link lies in, as the system reads it.
        if (content[0] != '/')
            content = split (result).folder + "/" + content;

        result = content;
    }

    errno = ELOOP;
    return false;
}

std::string makeTemporaryName (const std::string& name)
{
    static std::atomic<juce::uint32> counter { 0 };

    // The counter keeps names apart within this process, the time between processes that had the
    // same pid (a stale file of a dead one is then not hit first).
    const auto ticks = static_cast<juce::uint32> (std::chrono::steady_clock::now().time_since_epoch().count());
    const auto unique = (counter.fetch_add (1) * 0x9e3779b1u) ^ ticks;

    char suffix[32];
    std::snprintf (suffix, sizeof (suffix), "%d-%08x", static_cast<int> (::getpid()), unique);
    return "." + namePart (name) + marker + suffix;
}

bool isTemporaryNameFor (const std::string& entry, const std::string& name, pid_t& pid)
{
    const auto prefix = "." + namePart (name) + marker;

    if (entry.size() <= prefix.size() || entry.compare (0, prefix.size(), prefix) != 0)
        return false;

    const auto rest = entry.substr (prefix.size());
    const auto dash = rest.find ('-');

    if (dash == std::string::npos || dash == 0 || dash > 9 || rest.size() != dash + 1 + 8)
        return false;

    long value = 0;
    for (size_t i = 0; i < dash; ++i)
    {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        value = value * 10 + (rest[i] - '0');
    }

    for (size_t i = dash + 1; i < rest.size(); ++i)
        if (! isHexDigit (rest[i]))
            return false;

    pid = static_cast<pid_t> (value);
    return value > 0;
}

void removeStaleTemporaries (const std::string& folder, const std::string& name)
{
    const std::unique_ptr<DIR, int (*) (DIR*)> directory (::opendir (folder.c_str()), &::closedir);

    if (directory == nullptr)
        return;

    const auto now = ::time (nullptr);
    const auto self = ::getpid();

    while (const auto* entry = ::readdir (directory.get()))
    {
        pid_t pid = 0;
        const std::string entryName (entry->d_name);

        if (! isTemporaryNameFor (entryName, name, pid))
            continue;

        struct stat info {};
        if (::fstatat (::dirfd (directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            continue;

        // Another thread of this process may be writing it; kill (pid, 0) answers EPERM for a live
        // process of another user, which is left alone too.
        const bool writerGone = pid != self && ::kill (pid, 0) != 0 && errno == ESRCH;
        const bool old = now - info.st_mtime >= staleAfterSeconds;

        if (writerGone || old)
            ::unlinkat (::dirfd (directory.get()), entry->d_name, 0);
    }
}

bool createFolders (const juce::File& folder)
{
    return folder.isDirectory() || (folder.createDirectory().wasOk() && folder.isDirectory());
}

void syncFolder (const std::string& folder)
{
    const int fd = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
} // namespace zv::pluginCore::WriterSupport
