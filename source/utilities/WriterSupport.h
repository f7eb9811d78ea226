#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include <sys/types.h>

// What the file writers (AtomicFileWriter, NewFileWriter) share. Paths are kept as the bytes the
// system gives: a link's content is outside input and never becomes a juce::String.
namespace zv::pluginCore::WriterSupport
{
/** A path split into its folder and its last name ("/a/b" and "c" for "/a/b/c"). */
struct PathParts
{
    std::string folder, name;
};

PathParts split (const std::string& path);

/** The path that writing to `path` reaches: the last name's chain of symbolic links followed (the
    folders on the way are left to the system). Returns false with errno ELOOP for a chain of more
    than 40 links. A dangling link gives the missing file it names. */
bool followLinks (const std::string& path, std::string& result);

/** The name of a new temporary file for `name` in the same folder: hidden, recognisable as ours and
    never ending in the target's extension: ".<name>.zvtmp-<pid>-<8 hex digits>". Each call gives
    another name. */
std::string makeTemporaryName (const std::string& name);

/** Whether `entry` is a temporary file name of ours for `name`; gives the pid of the process that made it. */
bool isTemporaryNameFor (const std::string& entry, const std::string& name, pid_t& pid);

/** Removes the temporary files of ours for `name` in the folder that a writer left when it died: its
    process is gone, or the file was last written a day ago or earlier. */
void removeStaleTemporaries (const std::string& folder, const std::string& name);

/** Creates the folder and its missing parents; true when it is a folder afterwards. */
bool createFolders (const juce::File& folder);

/** Flushes a folder's entries to disk, so that a rename or link just made survives a crash. */
void syncFolder (const std::string& folder);
} // namespace zv::pluginCore::WriterSupport
