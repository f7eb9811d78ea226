#include "host/OutputFile.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/CheckedFileOutputStream.h"
#include "utilities/FileSystem.h"
#include "utilities/WriterSupport.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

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

    // The path a write of the file reaches: its links followed as the writer follows them, in a folder
    // named as the system knows it.
    std::string whereWritingGoes (const juce::File& file)
    {
        namespace WriterSupport = pluginCore::WriterSupport;
        std::string path;
        if (! WriterSupport::followLinks (file.getFullPathName().toStdString(), path))
            path = file.getFullPathName().toStdString();

        const auto parts = WriterSupport::split (path);
        const std::unique_ptr<char, decltype (&std::free)> folder (::realpath (parts.folder.c_str(), nullptr), &std::free);
        return (folder != nullptr ? std::string (folder.get()) : parts.folder) + "/" + parts.name;
    }

    // Where a write stands, for the stop signals' handler. Negative: the signal that came while the
    // temporary file was being made, before its name was known; the writer ends the process once it is.
    constexpr int idle = 0, preparing = 1, writing = 2, stopping = 3;
    std::atomic<int> writeState { idle };
    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

    // Written only while preparing, read by the handler only while writing.
    char temporaryPath[PATH_MAX + 1] {};

    [[noreturn]] void endBySignal (int signal)
    {
        ::signal (signal, SIG_DFL);
        ::raise (signal); // pending until a handler returns
        for (;;)
            ::pause();
    }

    // Async-signal-safe: lock-free atomics, unlink, signal, raise.
    void onStopSignal (int signal)
    {
        auto state = preparing;
        if (writeState.compare_exchange_strong (state, -signal))
            return;
        if (state == writing && writeState.compare_exchange_strong (state, stopping))
        {
            ::unlink (temporaryPath);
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
} // namespace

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

bool isSameFile (const juce::File& first, const juce::File& second)
{
    if (isDeviceOrPipe (first) || isDeviceOrPipe (second))
        return false;

    struct stat a {}, b {};
    const bool firstExists = ::stat (first.getFullPathName().toRawUTF8(), &a) == 0;
    const bool secondExists = ::stat (second.getFullPathName().toRawUTF8(), &b) == 0;
    if (firstExists || secondExists)
        return firstExists && secondExists && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return whereWritingGoes (first) == whereWritingGoes (second);
}

bool isStandardOutput (const juce::File& file)
{
    struct stat target {}, standardOutput {};
    return ::stat (file.getFullPathName().toRawUTF8(), &target) == 0 && ::fstat (STDOUT_FILENO, &standardOutput) == 0
        && target.st_dev == standardOutput.st_dev && target.st_ino == standardOutput.st_ino;
}

juce::String findWriteProblem (const juce::File& file)
{
    if (file.isDirectory())
        return "it is a folder";

    if (isDeviceOrPipe (file))
        return file.hasWriteAccess() ? juce::String() : juce::String ("no permission to write there");

    // A link's file is replaced where it lies.
    const auto real = file.isSymbolicLink() && file.exists() ? pluginCore::FileSystem::getCanonicalFile (file) : file;
    const auto folder = real.getParentDirectory();

    if (! folder.isDirectory())
        return "folder " + folder.getFullPathName() + " does not exist";

    // The file is replaced by a new one made in its folder, so the folder must take new files.
    if (! folder.hasWriteAccess() || (real.exists() && ! real.hasWriteAccess()))
        return "no permission to write there";

    return {};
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
