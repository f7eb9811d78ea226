#include "utilities/SafeXml.h"

#include "utilities/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::pluginCore
{
namespace
{
    using CharPtr = juce::String::CharPointerType;

    // The scanner below walks the text the way JUCE's XmlDocument will, counting the element depth its
    // recursion reaches, the elements, the attributes and the escapes per attribute value. Wherever the
    // two could read the text differently (declarations, unknown entities, comments inside tags, a gap
    // after '<', unquoted attributes) the text is refused, so the counts can never be lower than what
    // the parser meets. The text is valid UTF-8 by then, so stepping through it never leaves it.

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

    // JUCE's identifier characters: its table below 160, isLetterOrDigit above.
    bool isNameChar (juce::juce_wchar c) noexcept
    {
        if (c < 160)
            return c == '_' || c == '-' || c == ':' || c == '.' || (c >= '0' && c <= '9')
                || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

        return juce::CharacterFunctions::isLetterOrDigit (c);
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

        // JUCE writes whatever the number says; surrogate halves would make the text invalid UTF-8.
        return digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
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

    // p is at "<?" inside an element. JUCE skips processing instructions, comments and white space
    // together; when text follows, it rolls back to the instruction to read the text, stops at it,
    // and starts over there for ever. So the run must end at a tag, which is read as usual.
    bool skipProcessingInstructionInContent (CharPtr& p) noexcept
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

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

            return *p == '<';
        }
    }

    struct Counts
    {
        int elements = 0;
        int attributes = 0;
    };

    /** A name given twice in one tag: JUCE keeps both, its readers take the first and a rewrite of the
        element the last, so such an element would change its meaning once saved. */
    bool hasRepeatedName (std::vector<std::string_view>& names)
    {
        if (names.size() < 2)
            return false;

        std::sort (names.begin(), names.end());
        return std::adjacent_find (names.begin(), names.end()) != names.end();
    }

    // p is at the '<' of a start tag. Steps past the tag; selfClosed tells whether it ended with "/>".
    bool skipStartTag (CharPtr& p, bool& selfClosed, Counts& counts, const SafeXmlLimits& limits,
                       std::vector<std::string_view>& names)
    {
        names.clear();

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
                return ! hasRepeatedName (names);
            }

            if (c == '>')
            {
                ++p;
                selfClosed = false;
                return ! hasRepeatedName (names);
            }

            if (! isNameChar (c) || ++counts.attributes > limits.maxAttributes)
                return false;

            // ValueTree::fromXml decodes such attributes into a block of whatever size their text
            // names; nothing we write has them.
            if (startsWith (p, "base64:"))
                return false;

            const auto* nameStart = p.getAddress();
            skipName (p);
            names.emplace_back (nameStart, static_cast<std::size_t> (p.getAddress() - nameStart));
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
        std::vector<std::string_view> attributeNames;

        for (;;)
        {
            // p is at the '<' of a start tag.
            if (++depth > limits.maxDepth)
                return false;

            bool selfClosed = false;

            if (! skipStartTag (p, selfClosed, counts, limits, attributeNames))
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
                    if (! skipProcessingInstructionInContent (p))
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
    const auto numBytes = text.getNumBytesAsUTF8();

    if (numBytes == 0 || numBytes > limits.maxBytes)
        return false;

    if (! isValidUtf8 (text.toRawUTF8(), numBytes))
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
    const auto* text = static_cast<const char*> (data) + 8;

    // As getXmlFromBinary reads it: the text ends at the count, the blob's end or a zero byte.
    const auto length = ::strnlen (text, juce::jmin (sizeInBytes - 8, declaredLength));

    if (length == 0 || length > limits.maxBytes || ! isValidUtf8 (text, length))
        return nullptr;

    return parse (juce::String::fromUTF8 (text, (int) length), requiredTag, limits);
}

SafeXml::FileText SafeXml::readFile (const juce::File& file, std::size_t maxBytes)
{
    using Outcome = FileText::Outcome;

    if (file == juce::File())
        return {};

    const auto path = file.getFullPathName();
    struct stat info {};

    // Devices and pipes are not even opened (opening some has effects of its own)...
    if (::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    // ...and what is opened is checked again, without waiting: a pipe put in the file's place since
    // would block the open, and what is read must be what was checked.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);

    if (fd < 0)
        return {};

    struct Closer
    {
        int handle;
        ~Closer() { ::close (handle); }
    } closer { fd };

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    if (info.st_size < 0 || (std::uint64_t) info.st_size > (std::uint64_t) maxBytes)
        return { Outcome::refused, {} };

    // The size may change between the check and the read: never read more than the cap allows.
    std::vector<char> data ((std::size_t) info.st_size + 1);
    std::size_t size = 0;

    for (;;)
    {
        if (size == data.size())
        {
            if (size > maxBytes)
                return { Outcome::refused, {} };

            data.resize (juce::jmin (data.size() * 2, maxBytes + 1));
        }

        const auto got = ::read (fd, data.data() + size, data.size() - size);

        if (got == 0)
            break;

        if (got < 0)
        {
            if (errno == EINTR)
                continue;

            return {}; // an I/O error: the file is not what it says it is, as far as we know
        }

        size += (std::size_t) got;
    }

    if (size > maxBytes)
        return { Outcome::refused, {} };

    const auto* bytes = data.data();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return { Outcome::read, juce::String::createStringFromData (bytes, (int) size) };

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        bytes += 3;
        size -= 3;
    }

    // JUCE would read text that is not UTF-8 as Windows-1252; outside text must be UTF-8.
    if (! isValidUtf8 (bytes, size))
        return { Outcome::refused, {} };

    return { Outcome::read, juce::String::fromUTF8 (bytes, (int) size) };
}

std::optional<juce::String> SafeXml::readTextFile (const juce::File& file, std::size_t maxBytes)
{
    auto result = readFile (file, maxBytes);

    if (result.outcome != FileText::Outcome::read)
        return std::nullopt;

    return std::move (result.text);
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
