#include "host/OutputFile.h"

#include "utilities/AtomicFileWriter.h"
#include "utilities/CheckedFileOutputStream.h"
#include "utilities/FileSystem.h"
#include "utilities/WriterSupport.h"

#include <cerrno>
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
    if (! pluginCore::writeFileAtomically (file, writeContent, &why))
        return why.isNotEmpty() ? why : juce::String ("it could not be written");

    return {};
}

bool isSameOutputFile (const juce::File& first, const juce::File& second)
{
    if (isDeviceOrPipe (first) || isDeviceOrPipe (second))
        return false;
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
} // namespace zv::tools
