#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zv::tools
{
/** Writes the content to a stream; false when it could not make it. */
using OutputWriter = std::function<bool (juce::OutputStream&)>;

/** Writes one of the tool's outputs, whole or not at all.

    A file, a link to one, or a name not taken yet: the content goes to a hidden temporary file beside
    the file (beside the file a link leads to), every write and the final size are checked, and it then
    replaces the file in one step, keeping the file's permissions; on any failure the earlier file
    stays as it was, byte for byte. A device or a pipe (/dev/null, /dev/full) is written in place, with
    every write checked, and no file is made beside it. Returns why it failed ("No space left on
    device"), empty when the output was written. */
juce::String writeOutputFile (const juce::File& file, const OutputWriter& writeContent);

/** Whether the two names reach the same file, after symbolic links (the file's and its folders'): by
    device and inode where both exist (hard links too), by the path writing would reach where neither
    does. Devices and pipes never count: outputs go into them in turn, and replace nothing, and the
    tool reads none. */
bool isSameFile (const juce::File& first, const juce::File& second);

/** Whether writing the file reaches what this process's stdout is (/dev/stdout, or the pipe, device
    or file stdout was sent to). */
bool isStandardOutput (const juce::File& file);

/** What stands in the way of writing the output, as far as it can be seen before any work (that the
    disk is full shows only while writing); empty when nothing does. */
juce::String findWriteProblem (const juce::File& file);

/** Set once, at the start: SIGXFSZ is ignored, so that a write past a file-size limit (ulimit -f)
    fails with EFBIG and is reported as any failed write; SIGINT, SIGTERM and SIGHUP (those not
    ignored when the tool started) first remove the temporary file of a writeOutputFile under way,
    then end the process as they would have. */
void handleStopSignals();
} // namespace zv::tools
