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

    /** The file that a name, or a relative path of names ("Bass/Deep.zvpreset"), names inside the
        folder. Every part is taken as the name it is: "~", "~root" and " x" are names here, where
        juce::File::getChildFile reads a leading "~" as a home folder. Empty and "." parts are dropped.
        An empty juce::File when the folder is not an absolute path, or the path is absolute, has a
        ".." part or names the folder itself: nothing joined here leaves the folder.

        Every name that comes from a folder listing or from the user meets a folder here. */
    static juce::File getChildFile (const juce::File& folder, const juce::String& relativePath);

    /** The file beside this one whose name has its extension (from the name's last dot) replaced by
        the given one (a leading dot is added when missing; empty removes it), as
        juce::File::withFileExtension does, without reading a leading "~" of the name as a home folder. */
    static juce::File withFileExtension (const juce::File& file, const juce::String& newExtension);
};
} // namespace zv::pluginCore
