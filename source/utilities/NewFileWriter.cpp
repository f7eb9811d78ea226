/*
 * Creates a file only when no entry of that name exists yet. The content goes into a temporary
 * file in the same folder, which gets the final name only after the content is written and
 * finished. prepare runs the shared checks and turns the target into a path, and writeContentTo
 * drives the caller's ContentWriter through a CheckedFileOutputStream. writeNewFile first tries an
 * O_TMPFILE file linked in through /proc/self/fd; when that is not available, it falls back to a
 * named temporary that is linked or renamed without replacing. Failures pass through a Fail
 * callable, which stores the reason in whyNot when given and returns false.
 */
#include "utilities/NewFileWriter.h"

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
    using Fail = std::function<bool (const juce::String&)>;

    Fail makeFail (juce::String* whyNot)
    {
        // whyNot is captured as a pointer, so the caller's string must outlive every call of this
        // Fail.
        return [whyNot] (const juce::String& why)
        {
            if (whyNot != nullptr)
                *whyNot = why;
            return false;
        };
    }

    const juce::String existsAlready ("a file of that name exists");

    // Checks what every way in needs; gives the path, or false when the call must not go on.
    bool prepare (const juce::File& target, const ContentWriter& writeContent, const Fail& fail, std::string& path)
    {
        if (target == juce::File() || writeContent == nullptr)
            return fail ("no file given");

        if (const auto created = target.getParentDirectory().createDirectory(); created.failed())
            return fail (created.getErrorMessage());

        path = target.getFullPathName().toStdString();

        struct stat info {};
        // lstat does not follow links, so a dangling link counts as existing and blocks the write.
        if (::lstat (path.c_str(), &info) == 0)
            return fail (existsAlready);

        // Only ENOENT means the name is free; EACCES or ENOTDIR, for example, end the call with
        // that error.
        if (errno != ENOENT)
            return fail (describeErrno (errno));

        return true;
    }

    // Writes the content and syncs it; the stream keeps the descriptor open.
    bool writeContentTo (CheckedFileOutputStream& out, const ContentWriter& writeContent, const Fail& fail)
    {
        const bool made = writeContent (out);

        // finish runs even when the content could not be made, so the stream is completed before
        // either error is reported; a stream failure takes precedence in whyNot.
        if (! out.finish())
            return fail (out.getFailure());

        if (! made)
            return fail ("the content could not be made");

        return true;
    }

    // An unnamed file in the folder, given its name only once it is complete: a process that dies
    // before leaves nothing at all. Linking it needs /proc (the descriptor's path).
    enum class Unnamed
    {
        done,
        failed,
        notAvailable
    };

    Unnamed writeThroughUnnamedFile (const std::string& path, const ContentWriter& writeContent, const Fail& fail)
    {
        // Without /proc/self/fd the unnamed file could not be linked in later, so the fallback is
        // chosen before anything is created.
        if (::access ("/proc/self/fd", X_OK) != 0)
            return Unnamed::notAvailable;

        const auto folder = WriterSupport::split (path).folder;
        const int fd = ::open (folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);

        if (fd < 0)
        {
            const auto error = errno;

            // File systems without unnamed files answer with one of these.
            if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL)
                return Unnamed::notAvailable;

            fail (describeErrno (error));
            return Unnamed::failed;
        }

        CheckedFileOutputStream out (fd);

        // An O_TMPFILE file that is never linked disappears once its last descriptor is closed, so
        // this failure path leaves no file behind.
        if (! writeContentTo (out, writeContent, fail))
            return Unnamed::failed;

        // descriptorPath names the open file through /proc; AT_SYMLINK_FOLLOW below makes linkat
        // link that file itself and not the symlink.
        const auto descriptorPath = "/proc/self/fd/" + std::to_string (fd);

        // linkat never replaces: a name that appeared meanwhile makes it fail with EEXIST.
        if (::linkat (AT_FDCWD, descriptorPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
        {
            fail (errno == EEXIST ? existsAlready : describeErrno (errno));
            return Unnamed::failed;
        }

        out.close();
        WriterSupport::syncFolder (folder);
        return Unnamed::done;
    }
} // namespace

bool writeNewFile (const juce::File& target, const ContentWriter& writeContent, juce::String* whyNot)
{
    const auto fail = makeFail (whyNot);
    std::string path;

    if (! prepare (target, writeContent, fail, path))
        return false;

    switch (writeThroughUnnamedFile (path, writeContent, fail))
    {
        case Unnamed::done:
            return true;
        case Unnamed::failed:
            return false;
        case Unnamed::notAvailable:
            break;
    }

    // The fallback runs prepare again itself, so it can also be called on its own.
    return detail::writeNewFileThroughNamedTemporary (target, writeContent, whyNot);
}

bool writeNewFile (const juce::File& target, const juce::String& text)
{
    return writeNewFile (target, [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }, nullptr);
}

namespace detail
{
    bool writeNewFileThroughNamedTemporary (const juce::File& target, const ContentWriter& writeContent, juce::String* whyNot)
    {
        const auto fail = makeFail (whyNot);
        std::string path;

        if (! prepare (target, writeContent, fail, path))
            return false;

        const auto [folder, name] = WriterSupport::split (path);
        WriterSupport::removeStaleTemporaries (folder, name);

        std::string temporary;
        int fd = -1;

        // O_EXCL with O_NOFOLLOW never opens an existing name or link. Only EEXIST, a name clash,
        // is retried, with up to 16 new names; any other error stops at once.
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
        {
            temporary = folder + "/" + WriterSupport::makeTemporaryName (name);
            fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);

            if (fd < 0 && errno != EEXIST)
                break;
        }

        if (fd < 0)
            return fail (describeErrno (errno));

        CheckedFileOutputStream out (fd);
        bool linked = false;

        if (writeContentTo (out, writeContent, fail))
        {
            // link never replaces; a file system without links (EPERM) may still rename without replacing.
            if (! out.close())
            {
                fail (out.getFailure());
            }
            else if (::link (temporary.c_str(), path.c_str()) == 0)
            {
                linked = true;
            }
            else if (errno == EEXIST)
            {
                fail (existsAlready);
            }
            else if (const auto linkError = errno;
                     ::renameat2 (AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            {
                WriterSupport::syncFolder (folder);
                return true; // the temporary file is the file now
            }
            else
            {
                // renameat2 runs only after link failed with something other than EEXIST; when
                // renameat2 itself is unsupported (EINVAL, ENOSYS), the link's error is the one
                // reported.
                const auto renameError = errno;
                fail (renameError == EEXIST ? existsAlready
                                            : describeErrno (renameError == EINVAL || renameError == ENOSYS ? linkError : renameError));
            }
        }

        ::unlink (temporary.c_str());

        // The temporary name has just been removed on every path except the successful rename;
        // after a successful link, the target name still holds the data.
        if (linked)
            WriterSupport::syncFolder (folder);

        return linked;
    }
} // namespace detail
} // namespace zv::pluginCore
