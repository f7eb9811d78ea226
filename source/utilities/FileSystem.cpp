#include "utilities/FileSystem.h"

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

namespace zv::pluginCore
{
juce::File FileSystem::getCanonicalFile (const juce::File& file)
{
    if (file == juce::File())
        return {};

    char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    const auto result = juce::File (juce::String::fromUTF8 (resolved));
    std::free (resolved);
    return result;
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
