#pragma once

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** Writes a file that must not exist yet, for copies that may never replace what a user already has.

    The file is created exclusively (an existing file, or a link of that name, makes it fail without
    touching it), written and flushed to disk. When anything after the creation fails (a full disk, a
    size limit) the partly written file is removed again, so a failed write leaves nothing behind.
    The file's folder is created when missing. */
bool writeNewFile (const juce::File& target, const juce::String& text);
} // namespace zv::pluginCore
