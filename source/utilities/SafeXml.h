#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>

namespace zv::pluginCore
{
/** Bounds for XML that comes from outside the process. Our own documents (state, presets, settings,
    themes) are a few kilobytes, a handful of levels deep and carry about a hundred attributes.

    Besides size and depth (JUCE's parser recurses once per level), two counts are bounded because
    JUCE's parser slows down with the square of them: attributes (each name goes into JUCE's global
    string pool) and escapes inside one attribute value (each is a separate append). */
struct SafeXmlLimits
{
    std::size_t maxBytes = 4 * 1024 * 1024;
    int maxDepth = 32;
    int maxElements = 100000;
    int maxAttributes = 10000;
    int maxEscapesPerAttribute = 10000;
};

/** The one way to read XML from outside: settings and preset files, the clipboard, host state blobs,
    theme files.

    - Text that is not valid UTF-8 is refused before anything walks it.
    - The text is parsed from memory, never through a file source, so JUCE's parser has nothing to
      resolve an external DTD or entity against; documents with a DOCTYPE or any other "<!" declaration
      are refused outright.
    - Only the five predefined entities and numeric character references are accepted.
    - An attribute given twice in one element makes the document invalid: readers would take the
      first value and a rewrite would keep the last.
    - Size is capped, and nesting deeper than maxDepth is refused before JUCE's recursive parser runs.
    - A processing instruction inside an element is accepted only where JUCE's parser gets past it
      (followed by a tag); followed by text, it would loop for ever.
    - Attributes named "base64:...", which ValueTree::fromXml decodes into memory blocks of a size the
      text chooses, are refused.
    - Files are read only when they are regular files (no pipes or devices), and never past the cap.

    Everything refused or unparsable gives nullptr; nothing throws. */
class SafeXml
{
public:
    SafeXml() = delete;

    /** requiredTag, when not empty, must match the root's tag (ignoring case, as XmlElement::hasTagName). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text,
                                                    const juce::String& requiredTag = {},
                                                    const SafeXmlLimits& limits = {});

    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file,
                                                        const juce::String& requiredTag = {},
                                                        const SafeXmlLimits& limits = {});

    /** A host state blob in JUCE's binary wrapping (AudioProcessor::copyXmlToBinary: magic number
        0x21324356, 32-bit byte count, UTF-8 text), read as getXmlFromBinary does but with the checks
        above: the text ends at the count, the blob's end or a zero byte, whichever comes first. */
    static std::unique_ptr<juce::XmlElement> parseBinary (const void* data,
                                                          std::size_t sizeInBytes,
                                                          const juce::String& requiredTag = {},
                                                          const SafeXmlLimits& limits = {});

    /** What reading a file gave: its text, or why there is none. */
    struct FileText
    {
        enum class Outcome
        {
            read,         ///< the whole file, as text
            couldNotRead, ///< missing, no regular file, or the system refused to open or read it
            refused       ///< read whole (or too large to read, by its size) and it is no text we take
        };

        Outcome outcome = Outcome::couldNotRead;
        juce::String text; ///< when read
    };

    /** A regular file's text (UTF-8, or UTF-16 with byte-order mark). A file larger than maxBytes is
        refused without being read, as is one that is not valid UTF-8; a file that cannot be opened or
        read to its end (permissions, an I/O error) or is no regular file could not be read. */
    static FileText readFile (const juce::File& file, std::size_t maxBytes);

    /** readFile's text, or nothing whatever kept it from being read. */
    static std::optional<juce::String> readTextFile (const juce::File& file, std::size_t maxBytes);

    /** The check done before parsing: true when the text is valid UTF-8 and one well-formed-looking
        root element within the limits, without declarations, unknown entities or "base64:" attributes. */
    static bool isAcceptable (const juce::String& text, const SafeXmlLimits& limits = {});
};
} // namespace zv::pluginCore
