#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zv::test
{
// A hosted VST3's state is JUCE's host-side wrapping: XML whose "IComponent" holds, base64-encoded,
// the plug-in's own blob followed by the wrapper's private data. These reach our blob inside it.
struct HostedState
{
    explicit HostedState (const juce::MemoryBlock& hosted)
        : outer (juce::AudioProcessor::getXmlFromBinary (hosted.getData(), static_cast<int> (hosted.getSize())))
    {
        if (outer == nullptr || outer->getChildByName ("IComponent") == nullptr)
            return;

        juce::MemoryBlock component;
        component.fromBase64Encoding (outer->getChildByName ("IComponent")->getAllSubText());
        const auto* bytes = static_cast<const juce::uint8*> (component.getData());
        if (component.getSize() < 8 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
            return;

        const auto ourSize = 8 + juce::ByteOrder::littleEndianInt (bytes + 4);
        ours = juce::AudioProcessor::getXmlFromBinary (bytes, static_cast<int> (ourSize));
        suffix.append (bytes + ourSize, component.getSize() - ourSize);
    }

    juce::MemoryBlock rewrap (const juce::XmlElement& newState) const
    {
        juce::MemoryBlock ourBlob;
        juce::AudioProcessor::copyXmlToBinary (newState, ourBlob);
        return rewrap (ourBlob);
    }

    /** Our blob replaced by any bytes. */
    juce::MemoryBlock rewrap (const juce::MemoryBlock& ourBlob) const
    {
        juce::MemoryBlock component (ourBlob);
        component.append (suffix.getData(), suffix.getSize());

        juce::XmlElement copy (*outer);
        auto* element = copy.getChildByName ("IComponent");
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (copy, block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> outer, ours;
    juce::MemoryBlock suffix;
};
} // namespace zv::test
