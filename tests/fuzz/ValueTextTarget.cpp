// Typed values: every parameter's text-to-value, as hosts and the editor call it.

#include "fuzz/FuzzTargets.h"

#include "utilities/NumberParsing.h"
#include "product/PluginAudioProcessor.h"

#include <cmath>

namespace zv::fuzz
{
int valueText (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));

    // The checked readers themselves, on any text.
    (void) pluginCore::readNumber (text);
    (void) pluginCore::parseInt (text);

    // Made once per process (building one takes tens of milliseconds); reading text changes nothing.
    static auto* const processor = new zv::Grelm2::PluginAudioProcessor();

    for (auto* parameter : processor->getParameters())
    {
        const auto before = parameter->getValue();
        const auto value = parameter->getValueForText (text);
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "a typed value is finite and inside the range");
        check (parameter->getValue() == before, "reading a text changes no value");
    }

    return 0;
}
} // namespace zv::fuzz
