#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zv::pluginCore
{
/** Writes the content to a stream; false when it could not make it (the file is then not replaced).
    Failed writes need not be reported: the writers check the stream themselves. */
using ContentWriter = std::function<bool (juce::OutputStream&)>;

/** Replaces a file so that readers, and whatever is left when the process dies at any moment, see
    either the old content or the complete new content.

    The content goes to a hidden temporary file beside the file
    (".<name>.zvtmp-<identity>-<pid>-<random>", the identity telling the machine and pid namespace),
    every write and the final size are checked, the data is synced to disk, and the temporary file is
    then renamed over the file in one step. What the user set on the file is kept:
    - its permission bits, and its owner and group where the process may set them (a group it may not
      set gets no permissions);
    - a symbolic link stays a link: the file at the end of its chain is replaced (the temporary file
      goes beside that one);
    - a file the process may not write to (made read-only) is not replaced: the call fails. The
      system decides, as it would for an ordinary write, so a process of the superuser may replace it.
    Temporary files of ours for the same file that a writer killed while writing left behind (its
    process on this machine and in this pid namespace gone, or ten minutes old: a writer in a
    container or on another machine sharing the folder cannot be asked) are removed first. A target
    that is a folder, a device or a pipe is refused. On any failure the temporary file is removed, the
    file is left as it was and the result is false; `whyNot` then gets the reason ("No space left on
    device"). A missing folder of the file is created. */
bool writeFileAtomically (const juce::File& target, const ContentWriter& writeContent, juce::String* whyNot = nullptr);

/** The text as UTF-8, without byte-order mark. */
bool writeFileAtomically (const juce::File& target, const juce::String& text);

/** The element in the given text format (by default JUCE's: UTF-8 declaration, "\r\n", wrapped lines). */
bool writeXmlFileAtomically (const juce::File& target,
                             const juce::XmlElement& element,
                             const juce::XmlElement::TextFormat& format = {});
} // namespace zv::pluginCore
