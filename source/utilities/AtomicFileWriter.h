#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zv::pluginCore
{
/** Writes a file so that readers only ever see the old content or the complete new content.

    The content goes to a hidden temporary file beside the target (".<name>.<random>.tmp"), is flushed
    to disk, and is then renamed over the target in one step. On any failure (the writer reports false,
    the disk is full, the rename is refused) the temporary file is removed, the old file is left as it
    was and the result is false. The target's folder is created when missing. */
bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);

/** The text as UTF-8, without byte-order mark. */
bool writeFileAtomically (const juce::File& target, const juce::String& text);

/** The element in the given text format (by default JUCE's: UTF-8 declaration, "\r\n", wrapped lines). */
bool writeXmlFileAtomically (const juce::File& target,
                             const juce::XmlElement& element,
                             const juce::XmlElement::TextFormat& format = {});
} // namespace zv::pluginCore
