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

/** Whether writing the two reaches the same file, after symbolic links (the file's and its folders'),
    so that one output would replace the other. Devices and pipes never count: outputs go into them in
    turn, and replace nothing. */
bool isSameOutputFile (const juce::File& first, const juce::File& second);

/** Whether writing the file reaches what this process's stdout is (/dev/stdout, or the pipe, device
    or file stdout was sent to). */
bool isStandardOutput (const juce::File& file);

/** What stands in the way of writing the output, as far as it can be seen before any work (that the
    disk is full shows only while writing); empty when nothing does. */
juce::String findWriteProblem (const juce::File& file);
} // namespace zv::tools
