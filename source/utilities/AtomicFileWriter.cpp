#include "utilities/AtomicFileWriter.h"

#include "utilities/CheckedFileOutputStream.h"
#include "utilities/WriterSupport.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
    // The new file takes the old one's owner, group and permission bits. A group the process may not
    // give the file loses the group's permissions, which would otherwise go to a group of ours.
    bool keepOwnerAndMode (int fd, const struct stat& old)
    {
        struct stat made {};
        if (::fstat (fd, &made) != 0)
            return false;

        auto mode = old.st_mode & 07777;

        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown (fd, old.st_uid, old.st_gid) != 0)
        {
            mode &= ~static_cast<mode_t> (S_ISUID);

            if (made.st_gid != old.st_gid && ::fchown (fd, static_cast<uid_t> (-1), old.st_gid) != 0)
                mode &= ~static_cast<mode_t> (S_IRWXG | S_ISGID);
        }

        return ::fchmod (fd, mode) == 0;
    }

    // Removes the temporary file on every way out but the rename.
    struct TemporaryFile
    {
        std::string path;
        bool renamed = false;

        ~TemporaryFile()
        {
            if (! path.empty() && ! renamed)
                ::unlink (path.c_str());
        }
    };
} // namespace

bool writeFileAtomically (const juce::File& target, const ContentWriter& writeContent, juce::String* whyNot)
{
    const auto fail = [whyNot] (const juce::String& why)
    {
        if (whyNot != nullptr)
            *whyNot = why;
        return false;
    };

    if (target == juce::File() || writeContent == nullptr)
        return fail ("no file given");

    if (const auto created = target.getParentDirectory().createDirectory(); created.failed())
        return fail (created.getErrorMessage());

    std::string path;
    if (! WriterSupport::followLinks (target.getFullPathName().toStdString(), path))
        return fail (describeErrno (errno));

    struct stat old {};
    const bool replacing = ::lstat (path.c_str(), &old) == 0;

    if (replacing)
    {
        if (S_ISDIR (old.st_mode))
            return fail ("it is a folder");

        if (! S_ISREG (old.st_mode))
            return fail ("it is not a regular file");

        // What an ordinary write would be refused is not replaced either (a read-only file).
        if (::faccessat (AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return fail (describeErrno (errno));
    }
    else if (errno != ENOENT)
    {
        return fail (describeErrno (errno));
    }

    const auto [folder, name] = WriterSupport::split (path);
    WriterSupport::removeStaleTemporaries (folder, name);

    TemporaryFile temporary;
    int fd = -1;

    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary.path = folder + "/" + WriterSupport::makeTemporaryName (name);
        // Private until it has the old file's permissions; a new file gets the usual ones (umask).
        fd = ::open (temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, replacing ? 0600 : 0666);

        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        const auto error = errno;
        temporary.path.clear(); // not ours
        return fail (describeErrno (error));
    }

    CheckedFileOutputStream out (fd);

    if (replacing && ! keepOwnerAndMode (fd, old))
        return fail (describeErrno (errno));

    const bool made = writeContent (out);

    if (! out.finish() || ! out.close())
        return fail (out.getFailure());

    if (! made)
        return fail ("the content could not be made");

    if (std::rename (temporary.path.c_str(), path.c_str()) != 0)
        return fail (describeErrno (errno));

    temporary.renamed = true;
    WriterSupport::syncFolder (folder);
    return true;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text)
{
    return writeFileAtomically (target, [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    });
}

bool writeXmlFileAtomically (const juce::File& target,
                             const juce::XmlElement& element,
                             const juce::XmlElement::TextFormat& format)
{
    return writeFileAtomically (target, [&element, &format] (juce::OutputStream& out)
    {
        element.writeTo (out, format);
        return true; // a failed write is caught by the stream
    });
}
} // namespace zv::pluginCore
