#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** The few file-system operations that juce::File does not give in the form we need. */
class FileSystem
{
public:
    FileSystem() = delete;

    /** The file with every symbolic link in its path resolved; an empty file when that fails
        (missing file, dangling link, a loop of links, a path that is not UTF-8). */
    static juce::File getCanonicalFile (const juce::File& file);

    /** True for an existing regular file (after following links); false for folders, devices, pipes. */
    static bool isRegularFile (const juce::File& file);

    /** Renames source over target in one step: the target is replaced whole or not at all. */
    static bool replaceFileAtomically (const juce::File& source, const juce::File& target);
};
} // namespace zv::pluginCore
