/*
 * Compares JUCE's parseXML with SafeXml::parse, first on a typical plug-in state and then on a
 * single attribute packed with escapes. The typical state is built once before the loop and parsed
 * on every iteration, and the result is reported as bytes per second. The escape benchmarks grow
 * the escape count to show how each parser's time scales, since SafeXml refuses texts beyond its
 * bound.
 */
#include "utilities/SafeXml.h"

#include <benchmark/benchmark.h>

namespace
{
juce::String typicalState()
{
    juce::XmlElement root ("Grelm2");
    root.setAttribute ("version", "1.0.1");
    auto* params = root.createNewChildElement ("PARAMS");

    // There are 44 parameter children with values i × 0.37; for example, parameter3 holds 1.11.
    for (int i = 0; i < 44; ++i)
    {
        auto* p = params->createNewChildElement ("PARAM");
        p->setAttribute ("id", "parameter" + juce::String (i));
        p->setAttribute ("value", i * 0.37);
    }

    root.createNewChildElement ("Settings")->createNewChildElement ("UIVIEW")->setAttribute ("SELECTED_LFO_TAB", 0);
    return root.toString();
}

// One attribute value made of n escapes: JUCE appends each escape separately, so its time grows with n².
juce::String escapesInOneAttribute (int n)
{
    // Each escape is four characters, so n = 10000 makes a 40000-character attribute value.
    return "<r a=\"" + juce::String::repeatedString ("&lt;", n) + "\"/>";
}

void juceParseTypicalState (benchmark::State& state)
{
    const auto text = typicalState();

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));

    // Iterations times the UTF-8 length lets the library report the throughput in bytes per
    // second.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

void safeXmlParseTypicalState (benchmark::State& state)
{
    const auto text = typicalState();

    for (auto _ : state)
        benchmark::DoNotOptimize (zv::pluginCore::SafeXml::parse (text, "Grelm2"));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

void juceParseEscapes (benchmark::State& state)
{
    const auto text = escapesInOneAttribute ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
}

// Beyond the bound the text is refused after the scan, before JUCE's parser runs.
void safeXmlParseEscapes (benchmark::State& state)
{
    const auto text = escapesInOneAttribute ((int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (zv::pluginCore::SafeXml::parse (text));
}
} // namespace

BENCHMARK (juceParseTypicalState);
BENCHMARK (safeXmlParseTypicalState);
// With a multiplier of 4, the arguments are 10000, then the powers of 4 inside the range (16384,
// 65536, 262144), then 640000.
BENCHMARK (juceParseEscapes)->RangeMultiplier (4)->Range (10000, 640000)->Unit (benchmark::kMillisecond);
BENCHMARK (safeXmlParseEscapes)->RangeMultiplier (4)->Range (10000, 640000)->Unit (benchmark::kMillisecond);
