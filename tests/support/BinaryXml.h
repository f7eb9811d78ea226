#pragma once

#include <juce_core/juce_core.h>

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
} // namespace zv::test
