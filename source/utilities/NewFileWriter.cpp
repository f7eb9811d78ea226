#include "utilities/NewFileWriter.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);

            if (written < 0)
            {
                if (errno == EINTR)
                    continue;

                return false;
            }

            data += written;
            size -= static_cast<size_t> (written);
        }

        return true;
    }
} // namespace

bool writeNewFile (const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || ! target.getParentDirectory().createDirectory())
        return false;

    const auto path = target.getFullPathName();
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);

    if (fd < 0)
        return false;

    const char* utf8 = text.toRawUTF8();
    bool ok = writeAll (fd, utf8, text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;

    if (! ok)
        ::unlink (path.toRawUTF8());

    return ok;
}
} // namespace zv::pluginCore
