#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <ftw.h>

namespace zv::test
{
/** Removes a folder and everything in it, links removed and not followed. Done on the bytes the disk
    gives: JUCE's own deleteRecursively lists through a juce::String, which a name that is not valid
    UTF-8 makes it write past. */
inline void removeTree (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return;

    ::nftw (
        folder.getFullPathName().toRawUTF8(),
        [] (const char* path, const struct stat*, int, struct FTW*) { return std::remove (path) == 0 ? 0 : 0; },
        64, FTW_DEPTH | FTW_PHYS);
}
} // namespace zv::test
