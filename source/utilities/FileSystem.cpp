/*
 * Wraps POSIX calls and plain string work around juce::File paths, so callers get results that
 * juce::File would otherwise change: realpath for canonical paths, stat for regular files, rename
 * for replacing, and text joining for child paths and extensions. An empty juce::File given as
 * input gives an empty juce::File or false instead of any action. withFileExtension builds its new
 * name and then hands it to getChildFile, so both keep the same rules on absolute folders and on
 * parts such as "..", "~" and ".".
 */
#include "utilities/FileSystem.h"
#include "utilities/Utf8.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace zv::pluginCore
{
juce::File FileSystem::getCanonicalFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    // realpath with a null buffer allocates its result with malloc, so the pointer is owned here
    // and handed to free on every return.
    const std::unique_ptr<char, decltype (&std::free)> resolved (::realpath (file.getFullPathName().toRawUTF8(), nullptr),
                                                                 &std::free);

    // A link may lead to a name that is not UTF-8, which JUCE's reader would overrun.
    if (resolved == nullptr || ! isValidUtf8 (resolved.get(), std::strlen (resolved.get())))
        return {};

    return juce::File (juce::String::fromUTF8 (resolved.get()));
}

bool FileSystem::isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool FileSystem::replaceFileAtomically (const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File())
        return false;

    // rename replaces an existing target in one step, but it fails (false here) when source and
    // target lie on different file systems.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

juce::File FileSystem::getChildFile (const juce::File& folder, const juce::String& relativePath)
{
    const auto& folderPath = folder.getFullPathName();

    if (! folderPath.startsWithChar ('/') || relativePath.startsWithChar ('/'))
        return {};

    // Checked part by part and joined as text: juce::File would expand a leading "~" and fold "..".
    auto path = juce::File::addTrailingSeparator (folderPath);
    const auto folderLength = path.length();

    // Example: folder "/a" and "b//./c" give the parts "b", "", "." and "c"; the empty and "."
    // parts are skipped, so the result is "/a/b/c". folderLength marks where the folder ends, so a
    // '/' is only put between parts and never doubled after the folder's own separator.
    for (auto start = relativePath.getCharPointer(); ! start.isEmpty();)
    {
        auto end = start;
        while (! end.isEmpty() && *end != '/')
            ++end;

        const juce::String part (start, end);
        start = end.isEmpty() ? end : end + 1;

        if (part.isEmpty() || part == ".")
            continue;

        if (part == "..")
            return {};

        if (path.length() > folderLength)
            path << '/';

        path << part;
    }

    // Nothing was added, so the path names the folder itself, as for "" or "./.".
    if (path.length() == folderLength)
        return {};

    return juce::File::createFileWithoutCheckingPath (path);
}

juce::File FileSystem::withFileExtension (const juce::File& file, const juce::String& newExtension)
{
    const auto& path = file.getFullPathName();

    if (! path.startsWithChar ('/') || path == "/")
        return {};

    auto name = file.getFileName();
    const auto lastDot = name.lastIndexOfChar ('.');

    // Example: "take.2.wav" with "flac" becomes "take.2" and then "take.2.flac"; a name without a
    // dot keeps its whole name.
    if (lastDot >= 0)
        name = name.substring (0, lastDot);

    if (newExtension.isNotEmpty() && ! newExtension.startsWithChar ('.'))
        name << '.';

    return getChildFile (file.getParentDirectory(), name + newExtension);
}
} // namespace zv::pluginCore
