#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zv::tools
{
/** Writes the content to a stream; false when it could not make it. */
using OutputWriter = std::function<bool (juce::OutputStream&)>;

/** Where an output goes: a file, device or pipe by the name resolvePath gave it, or stdout, the
    descriptor the tool was given. */
struct OutputTarget
{
    juce::File file; ///< unused for stdout
    bool standardOutput = false;

    /** The name messages give it: the file's path, or /dev/stdout. */
    juce::String name() const;
};

/** Writes one of the tool's outputs, whole or not at all.

    A file, a link to one, or a name not taken yet: the content goes to a hidden temporary file beside
    the file (beside the file a link leads to), every write and the final size are checked, and it then
    replaces the file in one step, keeping the file's permissions; on any failure the earlier file
    stays as it was, byte for byte. A device or a pipe (/dev/null, /dev/full) is written in place, with
    every write checked, and no file is made beside it. Returns why it failed ("No space left on
    device"), empty when the output was written. */
juce::String writeOutputFile (const juce::File& file, const OutputWriter& writeContent);

/** Writes an output where it goes. Stdout is written through the descriptor as it was given, never
    opened again by a name: appended to where it was opened for appending, at its position otherwise,
    a pipe or a socket as a stream. A regular file there, written from its end on, is cut back to where
    the write began when the write fails or a stop signal comes, so that it holds the output whole or
    not at all. Files go through writeOutputFile. */
juce::String writeOutput (const OutputTarget& target, const OutputWriter& writeContent);

/** Whether the two reach the same file, after symbolic links (the file's and its folders'): by
    device and inode where both exist (hard links too), by their resolved names where neither does.
    Devices, pipes and sockets never count: outputs go into them in turn, and replace nothing, and the
    tool reads none. */
bool isSameFile (const OutputTarget& first, const OutputTarget& second);

/** Whether writing the file reaches what this process's stdout is (the pipe, device or file stdout
    was sent to). */
bool isStandardOutput (const juce::File& file);

/** Whether the output would write inside the folder (a plug-in bundle): a name in it, after links, or
    a file that is one of the folder's files (a hard link, stdout sent into it). */
bool isInsideFolder (const OutputTarget& target, const juce::File& folder);

/** Whether the output would write over this program's own executable file. */
bool isThisProgram (const OutputTarget& target);

/** This program's executable file, as the system names it, for messages. */
juce::String thisProgramName();

/** What stands in the way of writing the output, as far as it can be seen before any work (that the
    disk is full shows only while writing); empty when nothing does. The file's name must be one
    resolvePath resolved: its folder exists. */
juce::String findWriteProblem (const OutputTarget& target);

/** Called first, before anything opens a file: a standard descriptor (0, 1, 2) the tool was started
    without is taken by /dev/null, so that no file the tool opens gets its number, and messages or an
    output meant for stdout never go into that file. Stdout's being closed is remembered: an output
    there is refused. */
void holdStandardDescriptors();

/** Set once, at the start: SIGXFSZ is ignored, so that a write past a file-size limit (ulimit -f)
    fails with EFBIG and is reported as any failed write; SIGINT, SIGTERM and SIGHUP (those not
    ignored when the tool started) first remove the temporary file of a writeOutputFile under way, or
    cut stdout's file back to where a write there began, then end the process as they would have. */
void handleStopSignals();
} // namespace zv::tools
