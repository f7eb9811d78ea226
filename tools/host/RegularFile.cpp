#include "host/RegularFile.h"

#include "host/MessageText.h"
#include "utilities/CheckedFileOutputStream.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::tools
{
namespace
{
    using pluginCore::describeErrno;

    juce::String whatItIs (const struct stat& info)
    {
        if (S_ISDIR (info.st_mode))
            return "it is a folder";
        if (S_ISFIFO (info.st_mode) || S_ISSOCK (info.st_mode))
            return "it is a pipe, not a regular file";
        return "it is a device, not a regular file";
    }
} // namespace

OpenedFile::~OpenedFile()
{
    if (fd >= 0)
        ::close (fd);
}

OpenedFile& OpenedFile::operator= (OpenedFile&& other) noexcept
{
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);
        fd = other.fd;
        bytes = other.bytes;
        other.fd = -1;
    }
    return *this;
}

std::size_t OpenedFile::readAt (juce::int64 offset, void* destination, std::size_t numBytes) const noexcept
{
    std::size_t done = 0;
    while (fd >= 0 && done < numBytes)
    {
        const auto got = ::pread (fd, static_cast<char*> (destination) + done, numBytes - done,
                                  static_cast<off_t> (offset + static_cast<juce::int64> (done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t> (got);
    }
    return done;
}

OpenedFile openRegularFile (const juce::File& file, juce::String& whyNot)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // Devices and pipes are not even opened: opening a pipe waits for a writer.
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        whyNot = errno == ENOENT ? juce::String ("no such file") : describeErrno (errno);
        return {};
    }
    if (! S_ISREG (info.st_mode))
    {
        whyNot = whatItIs (info);
        return {};
    }

    // What is opened is checked again, without waiting: a pipe put in the file's place since would
    // block the open, and what is read must be what was checked.
    OpenedFile opened (::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (! opened.isOpen())
    {
        whyNot = describeErrno (errno);
        return {};
    }
    if (::fstat (opened.fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        whyNot = "it is no longer a regular file";
        return {};
    }

    opened.bytes = static_cast<juce::int64> (info.st_size);
    return opened;
}

juce::String readRegularFile (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    juce::String whyNot;
    const auto opened = openRegularFile (file, whyNot);
    if (! opened.isOpen())
        return whyNot;

    const auto tooLarge = [maxBytes] (juce::uint64 size)
    {
        const auto sizes = describeSizes (size, maxBytes);
        return "at " + sizes.first + " it is larger than the " + sizes.second + " the tool reads";
    };
    if (opened.size() < 0 || static_cast<juce::uint64> (opened.size()) > maxBytes)
        return tooLarge (static_cast<juce::uint64> (opened.size()));

    // The file may grow between the check and the read: one byte more than the cap tells.
    bytes.setSize (static_cast<std::size_t> (opened.size()) + 1);
    const auto got = opened.readAt (0, bytes.getData(), bytes.getSize());
    if (got > maxBytes)
    {
        bytes.reset();
        return tooLarge (got);
    }
    bytes.setSize (got);
    return {};
}

} // namespace zv::tools
