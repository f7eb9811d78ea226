#include "host/StateFile.h"

#include "host/MessageText.h"
#include "utilities/SafeXml.h"

#include <cstring>
#include <limits>

namespace zv::tools
{
namespace
{
    using pluginCore::SafeXml;

    constexpr juce::uint32 binaryXmlMagic = 0x21324356; // AudioProcessor::copyXmlToBinary's
    constexpr const char* hostingTag = "VST3PluginState";

    // JUCE's MemoryBlock::toBase64Encoding alphabet.
    bool isBase64Character (char c) noexcept
    {
        return c == '.' || c == '+' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // A part as JUCE's hosting stores it: the byte count, a dot, and six bits per character. JUCE's
    // decoder makes a block of the count before it looks at the text, so the count must be what the
    // text holds.
    juce::String decodePart (const juce::String& stored, juce::MemoryBlock& decoded)
    {
        const auto text = stored.trim();
        const auto* raw = text.toRawUTF8();
        const auto* dot = std::strchr (raw, '.');
        if (dot == nullptr || dot == raw || dot - raw > 10)
            return "is not stored as JUCE stores it (a byte count, a dot and base64 text)";

        juce::uint64 count = 0;
        for (const auto* c = raw; c < dot; ++c)
        {
            if (*c < '0' || *c > '9')
                return "is not stored as JUCE stores it (a byte count, a dot and base64 text)";
            count = count * 10 + static_cast<juce::uint64> (*c - '0');
        }

        const auto characters = std::strlen (dot + 1);
        for (std::size_t i = 0; i < characters; ++i)
            if (! isBase64Character (dot[1 + i]))
                return "is not stored as JUCE stores it (a byte count, a dot and base64 text)";

        const auto needed = (count * 8 + 5) / 6;
        if (count > maxStateFileBytes || characters != needed)
        {
            // A character or two too many may hold no byte more.
            const auto held = static_cast<juce::uint64> (characters) * 6 / 8;
            if (held == count)
                return "claims " + describeSize (count) + " but its text has " + juce::String (characters) + " characters, not the "
                     + juce::String (needed) + " that hold it";
            const auto sizes = describeSizes (count, held);
            return "claims " + sizes.first + " but its text holds " + sizes.second;
        }

        if (! decoded.fromBase64Encoding (text) || decoded.getSize() != count)
            return "is not stored as JUCE stores it (a byte count, a dot and base64 text)";
        return {};
    }

    // The plug-in's VST3 wrapper ends what it saves with a trailer of its own: eight zero bytes, its
    // private data, their size (64 bits) and this mark. It takes the plug-in's part as what comes
    // before, by that size, without checking it.
    constexpr const char* wrapperMark = "JUCEPrivateData";

    // The length of the plug-in's own part of a component's state, or -1 when the trailer cannot be.
    juce::int64 pluginPartLength (const juce::MemoryBlock& component)
    {
        const auto size = static_cast<juce::uint64> (component.getSize());
        const auto markLength = static_cast<juce::uint64> (std::strlen (wrapperMark));
        const auto* bytes = static_cast<const char*> (component.getData());

        if (size < markLength + 8)
            return static_cast<juce::int64> (size);

        // The wrapper reads the end as UTF-8 text to compare it with the mark: it must be text it can walk.
        for (auto i = size - markLength; i < size; ++i)
            if ((static_cast<unsigned char> (bytes[i]) & 0x80) != 0)
                return -1;

        if (std::memcmp (bytes + size - markLength, wrapperMark, markLength) != 0)
            return static_cast<juce::int64> (size);

        const auto privateSize = juce::ByteOrder::littleEndianInt64 (bytes + size - markLength - 8);
        const auto overhead = markLength + 16; // the mark, the size and the eight zero bytes
        if (privateSize > size - overhead)
            return -1;
        return static_cast<juce::int64> (size - overhead - privateSize);
    }

    juce::String tagOf (const void* data, std::size_t size)
    {
        if (const auto xml = SafeXml::parseBinary (data, size))
            return xml->getTagName();
        return {};
    }
} // namespace

juce::String checkState (const void* data, std::size_t size, const juce::String& pluginStateTag)
{
    if (data == nullptr || size < 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return "it is not a state saved by --save-state (it does not begin as one)";

    const auto counted = static_cast<std::size_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (counted > size - 8)
    {
        const auto sizes = describeSizes (counted, size - 8);
        return "it is cut short: its header counts " + sizes.first + " of text, and " + sizes.second + " follow";
    }

    // JUCE's hosting reads the count as a signed number and takes nothing for one below 1.
    if (counted == 0 || counted > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return "it holds no state";

    const auto outer = SafeXml::parseBinary (data, size);
    if (outer == nullptr)
        return "its text is no XML the tool reads (malformed, cut short, nested too deeply or beyond the reader's limits)";
    if (! outer->hasTagName (hostingTag))
        return "it is not a state saved by --save-state (its root is <" + outer->getTagName() + ">, not <" + hostingTag + ">)";

    auto* componentElement = outer->getChildByName ("IComponent");
    if (componentElement == nullptr)
        return "it holds no plug-in state (no IComponent in it)";

    juce::MemoryBlock component;
    if (const auto why = decodePart (componentElement->getAllSubText(), component); why.isNotEmpty())
        return "its plug-in state " + why;

    if (auto* controllerElement = outer->getChildByName ("IEditController"))
    {
        juce::MemoryBlock controller;
        if (const auto why = decodePart (controllerElement->getAllSubText(), controller); why.isNotEmpty())
            return "its controller state " + why;
    }

    const auto length = pluginPartLength (component);
    if (length < 0)
        return "its plug-in state ends in a wrapper trailer that does not fit in it";
    if (length == 0)
        return "its plug-in state is empty";

    if (pluginStateTag.isEmpty())
        return {};

    const auto tag = tagOf (component.getData(), static_cast<std::size_t> (length));
    if (tag.isEmpty())
        return "its plug-in state is no state the plug-in reads (malformed, cut short or beyond the reader's limits)";
    if (! tag.equalsIgnoreCase (pluginStateTag))
        return "its plug-in state is another plug-in's (<" + tag + ">, not <" + pluginStateTag + ">)";
    return {};
}

juce::String pluginStateTag (const juce::MemoryBlock& state)
{
    const auto outer = SafeXml::parseBinary (state.getData(), state.getSize(), hostingTag);
    if (outer == nullptr)
        return {};

    auto* componentElement = outer->getChildByName ("IComponent");
    juce::MemoryBlock component;
    if (componentElement == nullptr || decodePart (componentElement->getAllSubText(), component).isNotEmpty())
        return {};

    const auto length = pluginPartLength (component);
    return length > 0 ? tagOf (component.getData(), static_cast<std::size_t> (length)) : juce::String();
}
} // namespace zv::tools
