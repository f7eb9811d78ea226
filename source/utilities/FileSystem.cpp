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

    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace zv::pluginCore
