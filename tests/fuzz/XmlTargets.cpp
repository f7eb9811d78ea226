// The one XML reader, from each of its three sources.

#include "fuzz/FuzzTargets.h"

#include "utilities/SafeXml.h"
#include "utilities/Utf8.h"
#include "platform/Platform.h"

#include <limits>

namespace zv::fuzz
{
namespace
{
    using pluginCore::SafeXml;
    using pluginCore::SafeXmlLimits;

    struct Counts
    {
        int elements = 0;
        int attributes = 0;
    };

    void checkElement (const juce::XmlElement& e, int depth, const SafeXmlLimits& limits, Counts& counts)
    {
        if (e.isTextElement())
        {
            check (pluginCore::isValidUtf8 (e.getText()), "text is valid UTF-8");
            return;
        }

        check (depth <= limits.maxDepth, "nesting stays within the limit");
        check (++counts.elements <= limits.maxElements, "elements stay within the limit");
        check (pluginCore::isValidUtf8 (e.getTagName()), "tags are valid UTF-8");

        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            const auto name = e.getAttributeName (i);
            check (++counts.attributes <= limits.maxAttributes, "attributes stay within the limit");
            check (! name.startsWith ("base64:"), "no base64 attribute is let through");
            check (pluginCore::isValidUtf8 (name) && pluginCore::isValidUtf8 (e.getAttributeValue (i)),
                   "attributes are valid UTF-8");
        }

        for (auto* child : e.getChildIterator())
            checkElement (*child, depth + 1, limits, counts);
    }

    /** What the reader promises of a document it accepted, and that the document, written out by
        JUCE again, is read back (our own saved files must always be readable). */
    void checkAccepted (const juce::XmlElement& root)
    {
        const SafeXmlLimits limits;
        Counts counts;
        checkElement (root, 1, limits, counts);

        // Writing escapes more and can grow the text; the structure stays as it was.
        SafeXmlLimits relaxed;
        relaxed.maxBytes = 64 * limits.maxBytes;
        relaxed.maxEscapesPerAttribute = std::numeric_limits<int>::max();

        // (JUCE's single-line form is only ever used for trees we built, never for outside XML.)
        check (SafeXml::parse (root.toString(), {}, relaxed) != nullptr, "what JUCE writes of it reads back");
    }

    juce::File scratchFile()
    {
        return platform::Platform::getUserApplicationDataFolder().getChildFile ("fuzz-input.xml");
    }
} // namespace

int xmlText (const std::uint8_t* data, std::size_t size)
{
    // As JUCE makes the clipboard's text: the bytes copied, unchecked.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));

    if (auto parsed = SafeXml::parse (text))
        checkAccepted (*parsed);

    return 0;
}

int xmlFile (const std::uint8_t* data, std::size_t size)
{
    const auto file = scratchFile();
    file.getParentDirectory().createDirectory();
    check (file.replaceWithData (data, size), "the scratch file can be written");

    if (auto parsed = SafeXml::parseFile (file))
        checkAccepted (*parsed);

    return 0;
}

int xmlBlob (const std::uint8_t* data, std::size_t size)
{
    if (auto parsed = SafeXml::parseBinary (data, size))
        checkAccepted (*parsed);

    return 0;
}
} // namespace zv::fuzz
