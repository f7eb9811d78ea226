/*
 * Formats byte counts and raw bytes as short ASCII text for messages. describeSize uses the
 * largest binary unit the count reaches, so 1536 bytes gives "1.5 KB". describeSizes falls back to
 * exact byte counts when two different sizes would read the same. escapedBytes keeps printable
 * bytes as they are, turns the rest into hex escapes, and cuts off after a set count.
 */
#include "host/MessageText.h"

#include <string>

namespace zv::tools
{
juce::String describeSize (juce::uint64 bytes)
{
    constexpr juce::uint64 kilo = 1024, mega = kilo * 1024, giga = mega * 1024;
    if (bytes >= giga)
        return juce::String (static_cast<double> (bytes) / static_cast<double> (giga), 1) + " GB";
    if (bytes >= mega)
        return juce::String (static_cast<double> (bytes) / static_cast<double> (mega), 1) + " MB";
    if (bytes >= kilo)
        return juce::String (static_cast<double> (bytes) / static_cast<double> (kilo), 1) + " KB";
    return juce::String (bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::pair<juce::String, juce::String> describeSizes (juce::uint64 first, juce::uint64 second)
{
    auto texts = std::make_pair (describeSize (first), describeSize (second));
    // Sizes are only spelled out in bytes when they differ but format alike. For example, 4194305
    // and 4194304 both give "4.0 MB".
    if (first != second && texts.first == texts.second)
        texts = { juce::String (first) + " bytes", juce::String (second) + " bytes" };
    return texts;
}

juce::String escapedBytes (const char* bytes, std::size_t length, std::size_t shown)
{
    std::string text;
    for (std::size_t i = 0; i < std::min (length, shown); ++i)
    {
        const auto byte = static_cast<unsigned char> (bytes[i]);
        // The backslash is escaped too, so a literal backslash in the input cannot be mistaken for
        // the start of an escape.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\')
        {
            text += static_cast<char> (byte);
        }
        else
        {
            static const char* hex = "0123456789abcdef";
            text += "\\x";
            text += hex[byte >> 4];
            text += hex[byte & 15];
        }
    }
    if (length > shown)
        text += "...";
    return juce::String (text); // ASCII only
}
} // namespace zv::tools
