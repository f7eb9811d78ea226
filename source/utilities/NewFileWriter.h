#pragma once

#include "utilities/AtomicFileWriter.h"

#include <juce_core/juce_core.h>

namespace zv::pluginCore
{
/** Writes a file that must not exist yet, whole or not at all, for copies that may never replace what
    a user already has.

    An existing file of that name, or a link (even one leading nowhere), keeps the call from doing
    anything. The content goes to a temporary file in the target's folder that has no name (O_TMPFILE;
    where the file system has none, a hidden one as writeFileAtomically makes), every write and the
    final size are checked, the data is synced to disk, and only then is the file linked in under its
    name; a file that appeared there meanwhile is never replaced. Whenever the process dies (killed, or
    ended while a thread is inside this call), the name holds the whole content or does not exist. On
    any failure the temporary file is removed and the result is false; `whyNot` then gets the reason.
    A missing folder of the file is created. `whyNot` may be null; it has no default, so that
    `writeNewFile (file, {})` stays the empty file below. */
bool writeNewFile (const juce::File& target, const ContentWriter& writeContent, juce::String* whyNot);

/** The text as UTF-8, without byte-order mark (empty text makes an empty file). */
bool writeNewFile (const juce::File& target, const juce::String& text);

namespace detail
{
    /** writeNewFile through a named hidden temporary file, linked in with link(2) or, where the file
        system has no links, renamed with RENAME_NOREPLACE; what writeNewFile does where unnamed
        temporary files are not available. */
    bool writeNewFileThroughNamedTemporary (const juce::File& target, const ContentWriter& writeContent,
                                            juce::String* whyNot = nullptr);
} // namespace detail
} // namespace zv::pluginCore
