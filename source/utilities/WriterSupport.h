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

/** A short identity of this machine (its boot) and this process's pid namespace: 12 hex digits, or
    empty when the system does not tell them (no /proc). Only a writer with the same identity can be
    asked whether its pid still runs. */
std::string writerIdentity();

/** The name of a new temporary file for `name` in the same folder: hidden, recognisable as ours and
    never ending in the target's extension: ".<name>.zvtmp-<identity>-<pid>-<8 hex digits>" (without
    "<identity>-" when there is none), at most 255 bytes: a long `name` is cut. Each call gives another
    name. */
std::string makeTemporaryName (const std::string& name);

/** What a temporary file's name tells of the writer that made it. */
struct TemporaryName
{
    std::string identity; // empty in the names of earlier versions, which had none
    pid_t pid = 0;
};

/** Whether `entry` is a temporary file name of ours for `name`; gives the identity and pid of the writer. */
bool isTemporaryNameFor (const std::string& entry, const std::string& name, TemporaryName& parsed);

/** Removes the temporary files of ours for `name` in the folder that a writer left when it died: one
    of this machine and pid namespace whose process is gone, or any last written ten minutes ago or
    earlier (a writer elsewhere, or of an earlier version, cannot be asked). */
void removeStaleTemporaries (const std::string& folder, const std::string& name);

/** Creates the folder and its missing parents; true when it is a folder afterwards. */
bool createFolders (const juce::File& folder);

/** Flushes a folder's entries to disk, so that a rename or link just made survives a crash. */
void syncFolder (const std::string& folder);
} // namespace zv::pluginCore::WriterSupport
