#include "utilities/SafeXml.h"

#include "utilities/FileSystem.h"

#include <cstring>

namespace zv::pluginCore
{
namespace
{
    using CharPtr = juce::String::CharPointerType;

    // The scanner below walks the text the way JUCE's XmlDocument will, counting the element depth its
    // recursion reaches, the elements, the attributes and the escapes per attribute value. Wherever the
    // two could read the text differently (declarations, unknown entities, comments inside tags, a gap
    // after '<', unquoted attributes) the text is refused, so the counts can never be lower than what
    // the parser meets.

    bool startsWith (CharPtr p, const char* s) noexcept
    {
        for (; *s != 0; ++s, ++p)
            if (*p != (juce::juce_wchar) (unsigned char) *s)
                return false;

        return true;
    }

    bool skipPast (CharPtr& p, const char* terminator) noexcept
    {
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (terminator);
        return true;
    }

    bool isNameChar (juce::juce_wchar c) noexcept
    {
        return c == '_' || c == '-' || c == ':' || c == '.' || juce::CharacterFunctions::isLetterOrDigit (c);
    }

    void skipName (CharPtr& p) noexcept
    {
        while (isNameChar (*p))
            ++p;
    }

    // p is at '&'. Accepts &amp; &lt; &gt; &quot; &apos; &#N; &#xH; and steps past it.
    bool skipEntity (CharPtr& p) noexcept
    {
        ++p;

        for (const auto* name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (p, name))
            {
                p += (int) std::strlen (name);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const bool hex = (*p == 'x' || *p == 'X');

        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;

        for (;; ++p)
        {
            const auto c = *p;

            if (c == ';')
                break;

            const auto value = hex ? juce::CharacterFunctions::getHexDigitValue (c)
                                   : ((c >= '0' && c <= '9') ? (int) (c - '0') : -1);

            if (value < 0 || ++digits > 7)
                return false;

            code = code * (hex ? 16 : 10) + value;
        }

        ++p;
        return digits > 0 && code > 0 && code <= 0x10ffff;
    }

    bool skipQuotedValue (CharPtr& p, int maxEscapes) noexcept
    {
        const auto quote = *p;
        ++p;
        int escapes = 0;

        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (c == '&')
            {
                if (++escapes > maxEscapes || ! skipEntity (p))
                    return false;

                continue;
            }

            ++p;
        }
    }

    struct Counts
    {
        int elements = 0;
        int attributes = 0;
    };

    // p is at the '<' of a start tag. Steps past the tag; selfClosed tells whether it ended with "/>".
    bool skipStartTag (CharPtr& p, bool& selfClosed, Counts& counts, const SafeXmlLimits& limits) noexcept
    {
        if (++counts.elements > limits.maxElements)
            return false;

        ++p;

        if (! isNameChar (*p))
            return false;

        skipName (p);

        for (;;)
        {
            p.incrementToEndOfWhitespace();
            const auto c = *p;

            if (c == '/' && p[1] == '>')
            {
                p += 2;
                selfClosed = true;
                return true;
            }

            if (c == '>')
            {
                ++p;
                selfClosed = false;
                return true;
            }

            if (! isNameChar (c) || ++counts.attributes > limits.maxAttributes)
                return false;

            skipName (p);
            p.incrementToEndOfWhitespace();

            if (*p != '=')
                return false;

            ++p;
            p.incrementToEndOfWhitespace();

            if (*p != '"' && *p != '\'')
                return false;

            if (! skipQuotedValue (p, limits.maxEscapesPerAttribute))
                return false;
        }
    }

    bool scan (const juce::String& text, const SafeXmlLimits& limits)
    {
        auto p = text.getCharPointer();

        // Prolog: XML declaration, processing instructions and comments before the root.
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            if (*p != '<')
                return false;

            if (startsWith (p, "<?"))
            {
                p += 2;

                if (! skipPast (p, "?>"))
                    return false;

                continue;
            }

            if (startsWith (p, "<!--"))
            {
                p += 4;

                if (! skipPast (p, "-->"))
                    return false;

                continue;
            }

            if (p[1] == '!') // DOCTYPE, ENTITY and every other declaration
                return false;

            break;
        }

        int depth = 0;
        Counts counts;

        for (;;)
        {
            // p is at the '<' of a start tag.
            if (++depth > limits.maxDepth)
                return false;

            bool selfClosed = false;

            if (! skipStartTag (p, selfClosed, counts, limits))
                return false;

            if (selfClosed && --depth == 0)
                return true; // JUCE reads the root element only; what follows is never looked at

            // Content up to the next start tag.
            for (;;)
            {
                const auto c = *p;

                if (c == 0)
                    return false; // unclosed elements

                if (c == '&')
                {
                    if (! skipEntity (p))
                        return false;

                    continue;
                }

                if (c != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith (p, "<!--"))
                {
                    p += 4;

                    if (! skipPast (p, "-->"))
                        return false;

                    continue;
                }

                if (startsWith (p, "<![CDATA["))
                {
                    p += 9;

                    if (! skipPast (p, "]]>"))
                        return false;

                    continue;
                }

                if (p[1] == '!')
                    return false;

                if (p[1] == '?')
                {
                    p += 2;

                    if (! skipPast (p, "?>"))
                        return false;

                    continue;
                }

                if (p[1] == '/')
                {
                    p += 2;

                    if (! skipPast (p, ">"))
                        return false;

                    if (--depth == 0)
                        return true;

                    continue;
                }

                break; // another start tag
            }
        }
    }
} // namespace

bool SafeXml::isAcceptable (const juce::String& text, const SafeXmlLimits& limits)
{
    if (text.isEmpty() || text.getNumBytesAsUTF8() > limits.maxBytes)
        return false;

    return scan (text, limits);
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text,
                                                  const juce::String& requiredTag,
                                                  const SafeXmlLimits& limits)
{
    if (! isAcceptable (text, limits))
        return nullptr;

    // From text: the document has no input source, so nothing outside this string can be opened.
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();

    if (element == nullptr)
        return nullptr;

    if (requiredTag.isNotEmpty() && ! element->hasTagName (requiredTag))
        return nullptr;

    return element;
}

std::unique_ptr<juce::XmlElement> SafeXml::parseBinary (const void* data,
                                                        std::size_t sizeInBytes,
                                                        const juce::String& requiredTag,
                                                        const SafeXmlLimits& limits)
{
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto declaredLength = (std::size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto length = juce::jmin (sizeInBytes - 8, declaredLength);

    if (length == 0 || length > limits.maxBytes)
        return nullptr;

    return parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) length), requiredTag, limits);
}

std::optional<juce::String> SafeXml::readTextFile (const juce::File& file, std::size_t maxBytes)
{
    if (! FileSystem::isRegularFile (file))
        return std::nullopt;

    if (file.getSize() > (juce::int64) maxBytes)
        return std::nullopt;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return std::nullopt;

    // The size may change between the check and the read: never read more than the cap allows.
    juce::MemoryBlock data;
    const auto bytesRead = stream.readIntoMemoryBlock (data, (juce::int64) maxBytes + 1);

    if (bytesRead > maxBytes)
        return std::nullopt;

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file,
                                                      const juce::String& requiredTag,
                                                      const SafeXmlLimits& limits)
{
    if (auto text = readTextFile (file, limits.maxBytes))
        return parse (*text, requiredTag, limits);

    return nullptr;
}
} // namespace zv::pluginCore
