#include "host/ResolvedPath.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zv::tools
{
namespace
{
    constexpr int maximumLinks = 40; // as the kernel allows

    std::string join (const std::string& folder, const std::string& name) { return folder == "/" ? "/" + name : folder + "/" + name; }

    // Puts the names of a path in front of those still to walk; empty names (a doubled slash) go.
    void putInFront (std::deque<std::string>& names, const std::string& path)
    {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= path.size();)
        {
            const auto slash = path.find ('/', start);
            const auto end = slash == std::string::npos ? path.size() : slash;
            if (end > start)
                parts.push_back (path.substr (start, end - start));
            start = end + 1;
        }
        names.insert (names.begin(), parts.begin(), parts.end());
    }

    std::string joinRest (std::string path, const std::deque<std::string>& names)
    {
        for (const auto& name : names)
            path = join (path, name);
        return path;
    }

    bool readLink (const std::string& path, std::string& content)
    {
        for (std::size_t size = 256; size <= 1u << 20; size *= 4)
        {
            content.assign (size, '\0');
            const auto length = ::readlink (path.c_str(), content.data(), size);
            if (length < 0)
                return false;
            if (static_cast<std::size_t> (length) < size)
            {
                content.resize (static_cast<std::size_t> (length));
                return true;
            }
        }
        errno = ENAMETOOLONG;
        return false;
    }

    bool currentFolder (std::string& folder)
    {
        std::vector<char> buffer (PATH_MAX + 1);
        for (;;)
        {
            if (::getcwd (buffer.data(), buffer.size()) != nullptr)
            {
                folder = buffer.data();
                return ! folder.empty() && folder[0] == '/'; // not "(unreachable)"
            }
            if (errno != ERANGE || buffer.size() > (1u << 20))
                return false;
            buffer.resize (buffer.size() * 2);
        }
    }

    bool isDigits (const std::string& text)
    {
        if (text.empty())
            return false;
        for (const auto c : text)
            if (c < '0' || c > '9')
                return false;
        return true;
    }

    // This process's folder in /proc, as /proc names it (its pid namespace may not be ours).
    std::string ownProcFolder()
    {
        std::string pid;
        if (! readLink ("/proc/self", pid) || ! isDigits (pid))
            return "/proc/" + std::to_string (::getpid());
        return "/proc/" + pid;
    }

    // /proc/<this process>/fd/1, or a thread's /proc/<this process>/task/<thread>/fd/1.
    bool isOwnStandardOutput (const std::string& path)
    {
        if (path.compare (0, 6, "/proc/") != 0)
            return false;
        const auto own = ownProcFolder();
        if (path == own + "/fd/1")
            return true;
        const auto tasks = own + "/task/";
        if (path.compare (0, tasks.size(), tasks) != 0)
            return false;
        const auto rest = path.substr (tasks.size());
        const auto slash = rest.find ('/');
        return slash != std::string::npos && isDigits (rest.substr (0, slash)) && rest.substr (slash) == "/fd/1";
    }

    // A link of the kernel's own under /proc (a descriptor's) to what has no name in any folder (a
    // pipe, a socket, a deleted file): only the link itself reaches it.
    bool leadsNowhereButThroughItself (const std::string& link, const std::string& folder, const std::string& content)
    {
        if (link.compare (0, 6, "/proc/") != 0)
            return false;
        struct stat info {};
        if (::stat (link.c_str(), &info) != 0)
            return false;
        const auto target = ! content.empty() && content[0] == '/' ? content : join (folder, content);
        return ::lstat (target.c_str(), &info) != 0;
    }

    ResolvedPath walk (const std::string& given, const std::string& start, const std::string& asGiven)
    {
        ResolvedPath result;
        result.asGiven = asGiven;
        std::string current = start;
        std::deque<std::string> names;
        putInFront (names, given);
        int links = 0;

        while (! names.empty())
        {
            const auto name = names.front();
            names.pop_front();
            if (name == ".")
                continue;
            if (name == "..")
            {
                // The folder walked into is a real one, not a link: its parent is the text before it.
                const auto slash = current.rfind ('/');
                current = slash == 0 || slash == std::string::npos ? std::string ("/") : current.substr (0, slash);
                continue;
            }

            const auto candidate = join (current, name);
            const bool last = names.empty();
            // The walk ends at the candidate: what is found when it is the last name, else the folder
            // the path needed it to be.
            const auto endHere = [&] (ResolvedPath::Outcome ifLast, ResolvedPath::Outcome ifNotLast)
            {
                result.outcome = last ? ifLast : ifNotLast;
                if (! last)
                    result.folder = candidate;
                return result;
            };

            if (last && isOwnStandardOutput (candidate))
            {
                result.outcome = ResolvedPath::Outcome::found;
                result.path = result.asGiven = "/dev/stdout";
                result.standardOutput = true;
                return result;
            }

            struct stat info {};
            if (::lstat (candidate.c_str(), &info) != 0)
            {
                result.path = joinRest (candidate, names);
                if (errno == ENOENT)
                    return endHere (ResolvedPath::Outcome::missing, ResolvedPath::Outcome::missingFolder);
                result.outcome = ResolvedPath::Outcome::failed;
                result.error = errno;
                return result;
            }

            if (S_ISLNK (info.st_mode))
            {
                std::string content;
                int error = 0;
                if (++links > maximumLinks)
                    error = ELOOP;
                else if (! readLink (candidate, content))
                    error = errno;
                else if (content.empty())
                    error = ENOENT;
                if (error != 0)
                {
                    result.outcome = ResolvedPath::Outcome::failed;
                    result.error = error;
                    result.path = joinRest (candidate, names);
                    return result;
                }

                if (leadsNowhereButThroughItself (candidate, current, content))
                {
                    // Named as given (/dev/stdin, /dev/fd/63), which reaches it as well.
                    result.path = asGiven;
                    return endHere (ResolvedPath::Outcome::found, ResolvedPath::Outcome::notAFolder);
                }

                if (content[0] == '/')
                    current = "/";
                putInFront (names, content);
                continue;
            }

            if (S_ISDIR (info.st_mode))
            {
                current = candidate;
                continue;
            }

            result.path = joinRest (candidate, names);
            return endHere (ResolvedPath::Outcome::found, ResolvedPath::Outcome::notAFolder);
        }

        // It ends on a folder ("..", ".", a link to a folder).
        result.outcome = ResolvedPath::Outcome::found;
        result.path = current;
        return result;
    }

    bool sameObject (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
} // namespace

ResolvedPath resolvePath (const std::string& given)
{
    if (given == "/dev/stdout" || given == "/dev/fd/1" || given == "/proc/self/fd/1")
    {
        ResolvedPath result;
        result.outcome = ResolvedPath::Outcome::found;
        result.path = result.asGiven = "/dev/stdout";
        result.standardOutput = true;
        return result;
    }

    std::string start ("/");
    if (given.empty() || given[0] != '/')
    {
        if (! currentFolder (start))
        {
            ResolvedPath result;
            result.error = errno != 0 ? errno : ENOENT;
            result.path = result.asGiven = given;
            return result;
        }
    }

    const auto asGiven = given[0] == '/' ? given : join (start, given);
    auto result = walk (given, start, asGiven);
    if (result.standardOutput)
        return result;

    // The walk asks the system name by name; where it still disagrees with the system's own walk (a
    // link of the kernel's own whose text names another file), the path is kept as given, which the
    // system resolves itself wherever it is used.
    struct stat bySystem {}, byWalk {};
    const bool systemFinds = ::stat (given.c_str(), &bySystem) == 0;
    const bool walkFinds = result.outcome == ResolvedPath::Outcome::found && ::stat (result.path.c_str(), &byWalk) == 0;
    if (systemFinds != walkFinds || (systemFinds && ! sameObject (bySystem, byWalk)))
    {
        if (systemFinds || result.outcome == ResolvedPath::Outcome::found)
        {
            ResolvedPath kept;
            kept.outcome = systemFinds ? ResolvedPath::Outcome::found : ResolvedPath::Outcome::missing;
            kept.path = kept.asGiven = asGiven;
            return kept;
        }
    }
    return result;
}

std::string folderOf (const std::string& resolvedPath)
{
    const auto slash = resolvedPath.rfind ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string ("/") : resolvedPath.substr (0, slash);
}
} // namespace zv::tools
