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
    constexpr size_t writerIdentityDigits = 12;

    // A writer we cannot ask about (another machine, another pid namespace) may still be saving; no
    // save takes this long.
    constexpr time_t staleAfterSeconds = 10 * 60;

    // Long names leave room for the dot, the marker, the writer's identity and pid and the random
    // part (40 bytes at most) within the 255 bytes a name may have; the cut falls between two UTF-8
    // sequences.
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

    bool isHex (const std::string& text, size_t length) noexcept
    {
        if (text.size() != length)
            return false;

        for (const auto c : text)
            if (! isHexDigit (c))
                return false;

        return true;
    }

    // A pid as the names hold it: 1 to 9 decimal digits, not 0.
    bool parsePid (const std::string& text, pid_t& pid) noexcept
    {
        if (text.empty() || text.size() > 9)
            return false;

        long value = 0;
        for (const auto c : text)
        {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }

        pid = static_cast<pid_t> (value);
        return value > 0;
    }

    void hashInto (juce::uint64& hash, const void* data, size_t size) noexcept
    {
        // FNV-1a: the identity only needs to tell machines and namespaces apart.
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const unsigned char*> (data)[i];
            hash *= 0x100000001b3ull;
        }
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

std::string writerIdentity()
{
    // Read each time, not kept: a process forked into another pid namespace has another one.
    char boot[64] {};
    ssize_t bootLength = -1;

    if (const int fd = ::open ("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC); fd >= 0)
    {
        bootLength = ::read (fd, boot, sizeof (boot));
        ::close (fd);
    }

    struct stat pidNamespace {};

    if (bootLength <= 0 || ::stat ("/proc/self/ns/pid", &pidNamespace) != 0)
        return {};

    juce::uint64 hash = 0xcbf29ce484222325ull;
    hashInto (hash, boot, static_cast<size_t> (bootLength));
    hashInto (hash, &pidNamespace.st_dev, sizeof (pidNamespace.st_dev));
    hashInto (hash, &pidNamespace.st_ino, sizeof (pidNamespace.st_ino));

    char text[writerIdentityDigits + 1];
    std::snprintf (text, sizeof (text), "%012llx", static_cast<unsigned long long> (hash & 0xffffffffffffull));
    return text;
}

std::string makeTemporaryName (const std::string& name)
{
    static std::atomic<juce::uint32> counter { 0 };

    // The counter keeps names apart within this process, the time between processes that had the
    // same pid (a stale file of a dead one is then not hit first).
    const auto ticks = static_cast<juce::uint32> (std::chrono::steady_clock::now().time_since_epoch().count());
    const auto unique = (counter.fetch_add (1) * 0x9e3779b1u) ^ ticks;

    // Without an identity the name has none, as earlier versions made them: only age removes it.
    auto identity = writerIdentity();
    if (! identity.empty())
        identity += "-";

    char suffix[32];
    std::snprintf (suffix, sizeof (suffix), "%d-%08x", static_cast<int> (::getpid()), unique);
    return "." + namePart (name) + marker + identity + suffix;
}

bool isTemporaryNameFor (const std::string& entry, const std::string& name, TemporaryName& parsed)
{
    const auto prefix = "." + namePart (name) + marker;

    if (entry.size() <= prefix.size() || entry.compare (0, prefix.size(), prefix) != 0)
        return false;

    // "<identity>-<pid>-<random>", or "<pid>-<random>" from earlier versions.
    std::string parts[3];
    size_t count = 0;
    size_t start = prefix.size();

    for (;;)
    {
        const auto dash = entry.find ('-', start);

        if (count == 2 && dash != std::string::npos)
            return false;

        parts[count++] = entry.substr (start, dash == std::string::npos ? std::string::npos : dash - start);

        if (dash == std::string::npos)
            break;

        start = dash + 1;
    }

    if (count < 2 || ! isHex (parts[count - 1], 8) || ! parsePid (parts[count - 2], parsed.pid))
        return false;

    if (count == 3 && ! isHex (parts[0], writerIdentityDigits))
        return false;

    parsed.identity = count == 3 ? parts[0] : std::string();
    return true;
}

void removeStaleTemporaries (const std::string& folder, const std::string& name)
{
    const std::unique_ptr<DIR, int (*) (DIR*)> directory (::opendir (folder.c_str()), &::closedir);

    if (directory == nullptr)
        return;

    const auto now = ::time (nullptr);
    const auto self = ::getpid();
    const auto identity = writerIdentity();

    while (const auto* entry = ::readdir (directory.get()))
    {
        TemporaryName parsed;
        const std::string entryName (entry->d_name);

        if (! isTemporaryNameFor (entryName, name, parsed))
            continue;

        struct stat info {};
        if (::fstatat (::dirfd (directory.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            continue;

        // Only a writer of this machine and pid namespace can be asked whether it still runs; a pid
        // from anywhere else names another process or none. Another thread of this process may be
        // writing it; kill (pid, 0) answers EPERM for a live process of another user, which is left
        // alone too.
        const bool askable = ! identity.empty() && parsed.identity == identity;
        const bool writerGone = askable && parsed.pid != self && ::kill (parsed.pid, 0) != 0 && errno == ESRCH;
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
