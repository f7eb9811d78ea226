#include "utilities/CheckedFileOutputStream.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
    constexpr size_t bufferSize = 64 * 1024;

    // Writes everything or reports the errno that stopped it (0 for a write that took nothing).
    int writeFully (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return errno;
            }

            if (written == 0)
                return ENOSPC;

            data += written;
            size -= static_cast<size_t> (written);
        }

        return 0;
    }
} // namespace

juce::String describeErrno (int error)
{
    char text[256] {};
    // The GNU form returns the text, which may or may not be the buffer.
    return juce::String::fromUTF8 (::strerror_r (error, text, sizeof (text)));
}

CheckedFileOutputStream::CheckedFileOutputStream (int fileDescriptor) : fd (fileDescriptor), buffer (bufferSize)
{
    if (fd < 0)
        fail ("not open");
}

CheckedFileOutputStream::~CheckedFileOutputStream()
{
    if (fd >= 0)
        ::close (fd);
}

void CheckedFileOutputStream::fail (const juce::String& why)
{
    if (failure.isEmpty())
        failure = why;
}

void CheckedFileOutputStream::failWithErrno (int error)
{
    fail (describeErrno (error));
}

bool CheckedFileOutputStream::writeOut()
{
    if (hasFailed())
        return false;

    if (buffered > 0)
    {
        const auto error = writeFully (fd, buffer.get(), buffered);
        buffered = 0;

        if (error != 0)
        {
            failWithErrno (error);
            return false;
        }
    }

    return true;
}

bool CheckedFileOutputStream::write (const void* data, size_t numBytes)
{
    if (hasFailed())
        return false;

    if (buffered + numBytes > bufferSize)
    {
        if (! writeOut())
            return false;

        if (numBytes > bufferSize)
        {
            if (const auto error = writeFully (fd, static_cast<const char*> (data), numBytes); error != 0)
            {
                failWithErrno (error);
                return false;
            }

            position += static_cast<juce::int64> (numBytes);
            end = juce::jmax (end, position);
            return true;
        }
    }

    std::memcpy (buffer.get() + buffered, data, numBytes);
    buffered += numBytes;
    position += static_cast<juce::int64> (numBytes);
    end = juce::jmax (end, position);
    return true;
}

void CheckedFileOutputStream::flush()
{
    writeOut();
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    // A failed stream writes nothing more, so moving in it is harmless; a writer that goes back to
    // finish a header after a failed write (JUCE's WAV writer) then takes no other path. That holds
    // too when the failure comes only now, from writing out what was buffered before the move.
    if (hasFailed() || newPosition == position || ! writeOut())
    {
        position = newPosition;
        return true;
    }

    if (::lseek (fd, static_cast<off_t> (newPosition), SEEK_SET) < 0)
    {
        failWithErrno (errno);
        return false;
    }

    position = newPosition;
    return true;
}

bool CheckedFileOutputStream::finish()
{
    if (! writeOut())
        return false;

    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        failWithErrno (errno);
        return false;
    }

    if (S_ISREG (info.st_mode) && static_cast<juce::int64> (info.st_size) != end)
    {
        fail ("the file holds " + juce::String (static_cast<juce::int64> (info.st_size)) + " of "
              + juce::String (end) + " bytes");
        return false;
    }

    // Devices and pipes cannot be synced (EINVAL), and need not be.
    if (::fsync (fd) != 0 && S_ISREG (info.st_mode))
    {
        failWithErrno (errno);
        return false;
    }

    return true;
}

bool CheckedFileOutputStream::close()
{
    if (fd < 0)
        return ! hasFailed();

    writeOut();
    const auto result = ::close (fd);
    fd = -1;

    // Whatever close reports, the descriptor is gone (retrying would close another file).
    if (result != 0 && errno != EINTR)
        failWithErrno (errno);

    return ! hasFailed();
}
} // namespace zv::pluginCore
