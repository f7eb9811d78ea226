#include "host/OutputFile.h"

#include "host/ResolvedPath.h"
#include "utilities/AtomicFileWriter.h"
#include "utilities/CheckedFileOutputStream.h"
#include "utilities/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::tools
{
namespace
{
    using pluginCore::CheckedFileOutputStream;

    // Devices and pipes: whatever path leads there, the output goes into it, never beside it.
    bool isDeviceOrPipe (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
    }

    bool standardOutputWasClosed = false;

    // What the output reaches: stdout's file, pipe or device, or the file's, links followed; false
    // where there is nothing yet.
    bool statOf (const OutputTarget& target, struct stat& info)
    {
        if (target.standardOutput)
            return ! standardOutputWasClosed && ::fstat (STDOUT_FILENO, &info) == 0;
        return ::stat (target.file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    bool isFileOrFolder (const struct stat& info) { return S_ISREG (info.st_mode) || S_ISDIR (info.st_mode); }

    bool sameObject (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

    std::string linkContent (const char* link)
    {
        std::string content (PATH_MAX + 1, '\0');
        const auto length = ::readlink (link, content.data(), content.size());
        content.resize (length > 0 && static_cast<std::size_t> (length) < content.size() ? static_cast<std::size_t> (length) : 0);
        return content;
    }

    bool hasWriteAccess (const std::string& path) { return ::faccessat (AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

    // The device and inode of every file in a folder and the folders in it (links followed), as far as
    // a plug-in bundle goes: a few levels, a few thousand names (a link back up ends there too).
    void collectFiles (const std::string& folder, int depth, int& namesLeft, std::vector<std::pair<dev_t, ino_t>>& files)
    {
        constexpr int deepest = 16;
        DIR* listing = depth > deepest ? nullptr : ::opendir (folder.c_str());
        if (listing == nullptr)
            return;
        while (const auto* entry = ::readdir (listing))
        {
            const std::string name (entry->d_name);
            if (name == "." || name == ".." || --namesLeft < 0)
                continue;
            const auto path = folder + "/" + name;
            struct stat info {};
            if (::stat (path.c_str(), &info) != 0)
                continue;
            if (S_ISDIR (info.st_mode))
                collectFiles (path, depth + 1, namesLeft, files);
            else
                files.emplace_back (info.st_dev, info.st_ino);
        }
        ::closedir (listing);
    }

    // Where a write stands, for the stop signals' handler. Negative: the signal that came while the
    // temporary file was being made, before its name was known; the writer ends the process once it is.
    constexpr int idle = 0, preparing = 1, writing = 2, stopping = 3;
    std::atomic<int> writeState { idle };
    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

    // Written only while preparing, read by the handler only while writing.
    char temporaryPath[PATH_MAX + 1] {};

    // Where stdout's file is cut back to when a write there stops; -1 for none.
    std::atomic<off_t> cutStandardOutputTo { -1 };
    static_assert (std::atomic<off_t>::is_always_lock_free, "the signal handler needs lock-free atomics");

    [[noreturn]] void endBySignal (int signal)
    {
        ::signal (signal, SIG_DFL);
        ::raise (signal); // pending until a handler returns
        for (;;)
            ::pause();
    }

    // Async-signal-safe: lock-free atomics, unlink, ftruncate, signal, raise.
    void onStopSignal (int signal)
    {
        auto state = preparing;
        if (writeState.compare_exchange_strong (state, -signal))
            return;
        if (state == writing && writeState.compare_exchange_strong (state, stopping))
        {
            if (temporaryPath[0] != 0)
                ::unlink (temporaryPath);
            if (const auto end = cutStandardOutputTo.load(); end >= 0)
            {
                [[maybe_unused]] const auto cut = ::ftruncate (STDOUT_FILENO, end); // nothing more can be done on the way out
            }
            ::signal (signal, SIG_DFL);
            ::raise (signal);
            return;
        }
        if (state == stopping || state < 0)
            return; // the first signal ends the process
        ::signal (signal, SIG_DFL);
        ::raise (signal);
    }

    // Called by the atomic writer with the temporary file open, before anything is written to it.
    void temporaryFileMade (juce::OutputStream& out)
    {
        temporaryPath[0] = 0;
        if (auto* file = dynamic_cast<pluginCore::CheckedFileOutputStream*> (&out))
        {
            const auto link = "/proc/self/fd/" + std::to_string (file->getFileDescriptor());
            const auto length = ::readlink (link.c_str(), temporaryPath, PATH_MAX);
            temporaryPath[length > 0 ? static_cast<std::size_t> (length) : 0] = 0;
        }

        auto state = preparing;
        if (! writeState.compare_exchange_strong (state, writing))
        {
            ::unlink (temporaryPath);
            endBySignal (-state);
        }
    }

    void writeEnded()
    {
        for (auto state = writeState.load();;)
        {
            if (state == stopping)
                for (;;)
                    ::pause(); // the handler removes the temporary file and ends the process
            if (state < 0)
                endBySignal (-state); // the writer removed its temporary file
            if (writeState.compare_exchange_weak (state, idle))
                return;
        }
    }

    juce::String writeInPlace (const juce::File& file, const OutputWriter& writeContent)
    {
        // Made whole first: a pipe cannot go back to finish a header.
        juce::MemoryOutputStream content;
        if (! writeContent (content))
            return "the content could not be made";

        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return pluginCore::describeErrno (errno);

        CheckedFileOutputStream out (fd);
        out.write (content.getData(), content.getDataSize());

        if (! out.finish() || ! out.close())
            return out.getFailure();

        return {};
    }

    // Writes everything or gives the errno that stopped it. In pieces: a write to a file runs to its end
    // before a signal is handled, and Ctrl-C on a slow disk should not wait for the whole output.
    int writeAll (int fd, const char* data, std::size_t size)
    {
        constexpr std::size_t piece = 1 << 20;
        while (size > 0)
        {
            const auto written = ::write (fd, data, std::min (size, piece));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return errno;
            if (written == 0)
                return ENOSPC;
            data += written;
            size -= static_cast<std::size_t> (written);
        }
        return 0;
    }

    juce::String writeToStandardOutput (const OutputWriter& writeContent)
    {
        // Made whole first: stdout may be a pipe or a socket, which cannot go back to finish a header.
        juce::MemoryOutputStream content;
        if (! writeContent (content))
            return "the content could not be made";

        // A regular file is written from where the descriptor stands (its end, when appending). Written
        // from its end, a failed write can be cut back off it; over what it holds, what it overwrote
        // cannot be put back.
        struct stat info {};
        if (::fstat (STDOUT_FILENO, &info) != 0)
            return pluginCore::describeErrno (errno);
        const bool regular = S_ISREG (info.st_mode);
        off_t start = -1;
        if (regular)
        {
            const auto flags = ::fcntl (STDOUT_FILENO, F_GETFL);
            start = (flags & O_APPEND) != 0 ? info.st_size : ::lseek (STDOUT_FILENO, 0, SEEK_CUR);
            if (start < info.st_size)
                start = -1;
        }

        temporaryPath[0] = 0;
        cutStandardOutputTo.store (start);
        writeState.store (preparing);
        if (auto state = preparing; ! writeState.compare_exchange_strong (state, writing))
            endBySignal (-state);

        auto error = writeAll (STDOUT_FILENO, static_cast<const char*> (content.getData()), content.getDataSize());
        if (error == 0 && regular && ::fsync (STDOUT_FILENO) != 0)
            error = errno;
        if (error != 0 && start >= 0 && ::ftruncate (STDOUT_FILENO, start) == 0)
            ::lseek (STDOUT_FILENO, start, SEEK_SET);

        cutStandardOutputTo.store (-1);
        writeEnded();
        return error != 0 ? pluginCore::describeErrno (error) : juce::String();
    }
} // namespace

juce::String OutputTarget::name() const { return standardOutput ? juce::String ("/dev/stdout") : file.getFullPathName(); }

juce::String writeOutputFile (const juce::File& file, const OutputWriter& writeContent)
{
    if (isDeviceOrPipe (file))
        return writeInPlace (file, writeContent);

    juce::String why;
    writeState.store (preparing);
    const bool written = pluginCore::writeFileAtomically (file, [&writeContent] (juce::OutputStream& out)
    {
        temporaryFileMade (out);
        return writeContent (out);
    }, &why);
    writeEnded();

    if (! written)
        return why.isNotEmpty() ? why : juce::String ("it could not be written");
    return {};
}

juce::String writeOutput (const OutputTarget& target, const OutputWriter& writeContent)
{
    if (target.standardOutput)
        return writeToStandardOutput (writeContent);
    return writeOutputFile (target.file, writeContent);
}

bool isSameFile (const OutputTarget& first, const OutputTarget& second)
{
    struct stat a {}, b {};
    const bool firstExists = statOf (first, a);
    const bool secondExists = statOf (second, b);
    if ((firstExists && ! isFileOrFolder (a)) || (secondExists && ! isFileOrFolder (b)))
        return false;
    if (firstExists || secondExists)
        return firstExists && secondExists && sameObject (a, b);
    if (first.standardOutput || second.standardOutput)
        return false;
    // Both resolved, with every link followed: the same name is the same file.
    return first.file.getFullPathName() == second.file.getFullPathName();
}

bool isStandardOutput (const juce::File& file)
{
    struct stat target {}, standardOutput {};
    return ! standardOutputWasClosed && ::stat (file.getFullPathName().toRawUTF8(), &target) == 0
        && ::fstat (STDOUT_FILENO, &standardOutput) == 0 && sameObject (target, standardOutput);
}

bool isInsideFolder (const OutputTarget& target, const juce::File& folder)
{
    const auto folderPath = folder.getFullPathName().toStdString();
    std::string path;
    struct stat info {};
    const bool exists = statOf (target, info);
    if (target.standardOutput)
    {
        if (! exists || ! S_ISREG (info.st_mode))
            return false;
        path = linkContent ("/proc/self/fd/1");
    }
    else
    {
        path = target.file.getFullPathName().toStdString();
    }

    if (path == folderPath || path.compare (0, folderPath.size() + 1, folderPath + "/") == 0)
        return true;

    if (! exists || ! S_ISREG (info.st_mode))
        return false;
    std::vector<std::pair<dev_t, ino_t>> files;
    int namesLeft = 10000;
    collectFiles (folderPath, 0, namesLeft, files);
    for (const auto& [device, inode] : files)
        if (device == info.st_dev && inode == info.st_ino)
            return true;
    return false;
}

bool isThisProgram (const OutputTarget& target)
{
    struct stat output {}, program {};
    return statOf (target, output) && ::stat ("/proc/self/exe", &program) == 0 && sameObject (output, program);
}

juce::String thisProgramName()
{
    const auto path = linkContent ("/proc/self/exe");
    if (path.empty() || ! pluginCore::isValidUtf8 (path.data(), path.size()))
        return "the tool's own program";
    return juce::String::fromUTF8 (path.data(), static_cast<int> (path.size()));
}

juce::String findWriteProblem (const OutputTarget& target)
{
    if (target.standardOutput)
    {
        const auto flags = ::fcntl (STDOUT_FILENO, F_GETFL);
        if (standardOutputWasClosed || flags < 0)
            return "stdout is closed";
        if ((flags & O_ACCMODE) == O_RDONLY)
            return "stdout is open for reading only";
        return {};
    }

    const auto path = target.file.getFullPathName().toStdString();
    struct stat info {};
    if (::stat (path.c_str(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return "it is a folder";
        if (S_ISSOCK (info.st_mode))
            return "it is a socket, which the tool cannot open (a program listening there can take the output from stdout: --output -)";
        if (! S_ISREG (info.st_mode))
            return hasWriteAccess (path) ? juce::String() : juce::String ("no permission to write there");

        // The file is replaced by a new one made in its folder, so the folder must take new files.
        return hasWriteAccess (folderOf (path)) && hasWriteAccess (path) ? juce::String() : juce::String ("no permission to write there");
    }

    const auto folder = folderOf (path);
    if (::stat (folder.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return "folder " + juce::String::fromUTF8 (folder.data(), static_cast<int> (folder.size())) + " does not exist";
    return hasWriteAccess (folder) ? juce::String() : juce::String ("no permission to write there");
}

void holdStandardDescriptors()
{
    for (const int fd : { STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO })
    {
        if (::fcntl (fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        if (fd == STDOUT_FILENO)
            standardOutputWasClosed = true;
        // The lowest free number: this one, as those below are open.
        const int held = ::open ("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd)
        {
            ::dup2 (held, fd);
            ::close (held);
        }
    }
}

void handleStopSignals()
{
    ::signal (SIGXFSZ, SIG_IGN);

    const int stopSignals[] = { SIGINT, SIGTERM, SIGHUP };
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);
    for (const auto signal : stopSignals)
        sigaddset (&action.sa_mask, signal);

    // A signal ignored from the start (nohup, a background job) stays ignored.
    for (const auto signal : stopSignals)
    {
        struct sigaction previous {};
        if (::sigaction (signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction (signal, &action, nullptr);
    }
}
} // namespace zv::tools
