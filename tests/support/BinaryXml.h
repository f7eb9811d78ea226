#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zv::test
{
/** XML in the binary wrapping that hosts store (as juce::AudioProcessor::copyXmlToBinary writes it):
    the magic number 0x21324356, the text's byte count, the UTF-8 text and a terminating zero. */
inline void copyXmlToBinary (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine());
    const auto bytes = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream out (destination, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) bytes);
    out.write (text.toRawUTF8(), bytes);
    out.writeByte (0);
}

/** The same wrapping around any bytes, as a host may hand them over (the count is the bytes' own). */
inline juce::MemoryBlock wrappedAsHostState (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace zv::test
