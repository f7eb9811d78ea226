// What the offline host (tools/host) reads from outside: its command line, its state files and its
// audio files.

#include "fuzz/FuzzTargets.h"

#include "host/AudioInput.h"
#include "host/CommandLine.h"
#include "host/EditDistance.h"
#include "host/RegularFile.h"
#include "host/StateFile.h"
#include "host/TypedNumber.h"
#include "platform/Platform.h"
#include "product/PluginAudioProcessor.h"
#include "utilities/SafeXml.h"
#include "utilities/Utf8.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zv::fuzz
{
namespace
{
    // Both bounds are inclusive, and a NaN value fails both comparisons, so a NaN rate or length
    // never counts as in range.
    bool inRange (double value, double low, double high) { return value >= low && value <= high; }

    // The length of the plug-in's own part of a component's state, as JUCE's VST3 wrapper works it out
    // (juce_VST3_Wrapper.cpp, setStateInformation): -1 where its sums would wrap around.
    juce::int64 lengthTheWrapperTakes (const juce::MemoryBlock& component)
    {
        // The trailer's mark is 15 characters and sits at the very end of the component, preceded
        // by an 8-byte little-endian size of the private data.
        constexpr const char* mark = "JUCEPrivateData";
        const auto markLength = std::strlen (mark);
        const auto* bytes = static_cast<const char*> (component.getData());
        auto size = static_cast<juce::uint64> (component.getSize());

        // A component too short to hold the mark and its 8-byte size field is taken whole, as is
        // one whose last 15 bytes are not the mark.
        if (size >= markLength + 8)
        {
            const juce::String end (juce::CharPointer_UTF8 (bytes + size - markLength), juce::CharPointer_UTF8 (bytes + size));
            if (end == mark)
            {
                // The signed 64-bit size is compared below against the unsigned size, so a
                // negative value converts to a huge one and is refused by the first test.
                const auto privateSize = juce::ByteOrder::littleEndianInt64 (bytes + size - markLength - 8);
                // The first test keeps the sum in the second from wrapping: a private size near
                // 2^64 would otherwise add up to something small and pass.
                if (privateSize > size || privateSize + markLength + 16 > size)
                    return -1;
                // For a 100-byte component with a private size of 20, the test is 20 + 15 + 16 =
                // 51 <= 100, and the plug-in's part is the leading 49 bytes.
                size -= privateSize + markLength + 16;
            }
        }
        // An empty component gives 0, which the component check in hostState does not accept.
        return static_cast<juce::int64> (size);
    }
} // namespace

int hostArguments (const std::uint8_t* data, std::size_t size)
{
    // The bytes as a command line: arguments end at zero bytes, as the system hands them over.
    std::vector<std::string> words;
    std::string word;
    // Each zero byte ends a word. "a\0\0b" gives "a", "", "b"; a trailing zero adds no empty word,
    // but the input "\0" alone gives one empty word.
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            words.push_back (word);
            word.clear();
        }
        else
        {
            word += static_cast<char> (data[i]);
        }
    }
    if (! word.empty())
        words.push_back (word);

    // The program name takes argv[0], so word i is argument i + 1. The pointers stay valid because
    // words is not changed after this loop.
    std::vector<const char*> argv { "grelm2_host" };
    // This is the 1-based position of the first word that is not UTF-8, and 0 when every word is
    // UTF-8. For the words "ok" and an invalid one, it is 2, and the refusal must start with
    // "argument 2 ".
    int firstNotUtf8 = 0;
    for (std::size_t i = 0; i < words.size(); ++i)
    {
        argv.push_back (words[i].c_str());
        if (firstNotUtf8 == 0 && ! pluginCore::isValidUtf8 (words[i].data(), words[i].size()))
            firstNotUtf8 = static_cast<int> (i) + 1;
    }

    juce::StringArray arguments;
    const auto refusal = tools::HostCommandLine::readArguments (static_cast<int> (argv.size()), argv.data(), arguments);
    // Comparing the two booleans demands both directions: there is no refusal for all-UTF-8 input,
    // and there is always a refusal otherwise.
    check (refusal.isEmpty() == (firstNotUtf8 == 0), "an argument is refused exactly when it is not UTF-8");
    if (refusal.isNotEmpty())
    {
        check (refusal.startsWith ("argument " + juce::String (firstNotUtf8) + " "), "a refusal names the first such argument by position");
        check (pluginCore::isValidUtf8 (refusal), "a refusal is UTF-8 text itself");
        return 0;
    }
    // The strings exclude the program name, so their count must equal the number of words.
    check (arguments.size() == static_cast<int> (words.size()), "every argument becomes a string");

    tools::HostOptions options;
    const auto problem = tools::HostCommandLine::parse (arguments, options);
    // Any empty argument must make parse report a problem, whatever its place.
    check (problem.isNotEmpty() || ! arguments.contains (juce::String()), "an empty argument, a value or not, is refused");
    if (problem.isEmpty())
    {
        using Line = tools::HostCommandLine;
        check (inRange (options.rate, Line::minRate, Line::maxRate), "an accepted rate is within its bounds");
        check (options.block >= 1 && options.block <= Line::maxBlock, "an accepted block size is within its bounds");
        check (inRange (options.demoSeconds, 0.0, Line::maxDemoSeconds), "an accepted demo length is within its bounds");
        // The demo length in samples is truncated. At 48000 Hz, 0.00001 seconds gives 0.48, which
        // truncates to 0, so such a length must be refused.
        check (options.demoSeconds == 0.0 || static_cast<juce::int64> (options.demoSeconds * options.rate) >= 1,
               "an accepted demo renders one sample or more");
        check (inRange (options.editorWaitSeconds, 0.0, Line::maxEditorWaitSeconds), "an accepted wait is within its bounds");
        // After parse, none of the three outputs may end in a slash or be exactly "-". An empty
        // output passes this check.
        for (const auto* output : { &options.output, &options.saveState, &options.editorPicture })
            check (! output->endsWithChar ('/') && *output != "-", "an accepted output names a file, stdout for -");
        check (! options.editorSizeGiven
                   || (options.editorWidth >= 1 && options.editorWidth <= Line::maxEditorSide && options.editorHeight >= 1
                       && options.editorHeight <= Line::maxEditorSide),
               "an accepted editor size is within its bounds");
    }

    // Each setting as --set reads it against a parameter: its identifier's distance to a name, the
    // number its value starts with, written out plain for the plug-in.
    for (const auto& setting : options.settings)
    {
        // This loop runs whether or not parse reported a problem. Text without "=" gives the whole
        // text as the identifier and an empty value.
        const auto identifier = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();

        // The three names are fixed partners for checking the edit distance's properties on
        // arbitrary identifiers.
        for (const auto* name : { "drive", "filterFreq", "lfo0Waveform" })
        {
            const auto distance = tools::editDistance (identifier, name);
            check (distance == tools::editDistance (name, identifier), "the edit distance is symmetric");
            // For "drve" against "drive", the lengths differ by 1 and the longer is 5, so the
            // distance must lie in 1 to 5.
            check (distance >= std::abs (identifier.length() - juce::String (name).length())
                       && distance <= std::max (identifier.length(), juce::String (name).length()),
                   "the edit distance lies between the lengths' difference and the longer length");
        }

        // This is the length of the number at the start of the value. A value with no leading
        // number gives 0 and is skipped.
        const int n = tools::TypedNumber::length (value);
        check (n >= 0 && n <= value.length(), "a number is part of its text");
        if (n == 0)
            continue;

        // strtod must consume the whole plain text and find no exponent letter, so a value such as
        // 1e3 must come out as 1000.
        const auto plain = tools::TypedNumber::plain (value.substring (0, n)).toStdString();
        char* end = nullptr;
        const auto number = std::strtod (plain.c_str(), &end);
        check (end == plain.c_str() + plain.size() && plain.find_first_of ("eE") == std::string::npos,
               "a plain number is a decimal number, whole, without an exponent");
        check (std::isfinite (number) && std::abs (number) <= 1.0e30, "a plain number is finite and at most 1e30");
    }
    return 0;
}

int hostState (const std::uint8_t* data, std::size_t size)
{
    // The plug-in's root tag is worked out once per process, from a throwaway processor.
    static const auto pluginTag = []
    {
        Grelm2::PluginAudioProcessor processor;
        return processor.getStateRootTag();
    }();

    // As the tool reads the file given to --load-state.
    const auto file = writeScratchFile ("fuzz-state.bin", data, size);
    juce::MemoryBlock bytes;
    // The check below requires the scratch file to be read back exactly as the input bytes.
    const auto notRead = tools::readRegularFile (file, tools::maxStateFileBytes, bytes);
    check (notRead.isEmpty() && bytes.matches (data, size), "a regular file within the bound is read whole");

    // An empty tag runs only the wrapping's checks, while the plug-in's tag also checks what it
    // holds. An empty result means acceptance.
    const auto wrapping = tools::checkState (bytes.getData(), bytes.getSize(), {});
    const auto whole = tools::checkState (bytes.getData(), bytes.getSize(), pluginTag);
    check (whole.isNotEmpty() || wrapping.isEmpty(), "a state the plug-in reads passes the wrapping's checks");
    if (whole.isNotEmpty())
        return 0;

    // Accepted: JUCE's hosting reads the document the hardened reader read...
    const auto hosting = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    const auto safe = pluginCore::SafeXml::parseBinary (data, size);
    check (hosting != nullptr && safe != nullptr && hosting->isEquivalentTo (safe.get(), false),
           "JUCE's hosting reads an accepted state as the hardened reader does");

    // ...decodes each part into a block of what its text holds...
    for (const auto* name : { "IComponent", "IEditController" })
    {
        // A state may lack either part, and a missing part is skipped.
        auto* element = hosting->getChildByName (name);
        if (element == nullptr)
            continue;

        const auto text = element->getAllSubText();
        // The size is the text before the first "." read as a whole number, so "12.abc" declares
        // 12. Text with no leading number declares 0.
        const auto declared = text.trim().upToFirstOccurrenceOf (".", false, false).getLargeIntValue();
        check (declared >= 0 && declared <= static_cast<juce::int64> (tools::maxStateFileBytes), "a part's size is within the bound");

        juce::MemoryBlock part;
        // fromBase64Encoding returns false for text it cannot decode, which also fails the check.
        check (part.fromBase64Encoding (text) && static_cast<juce::int64> (part.getSize()) == declared,
               "a part decodes to the size its text names");

        // ...and the plug-in's wrapper hands over a part the plug-in reads.
        if (std::strcmp (name, "IComponent") == 0)
        {
            // Only the component part carries the wrapper's trailer.
            const auto length = lengthTheWrapperTakes (part);
            check (length > 0 && length <= static_cast<juce::int64> (part.getSize()), "the wrapper's trailer fits in its part");
            // Only the leading length bytes are parsed, with the plug-in's tag required.
            check (pluginCore::SafeXml::parseBinary (part.getData(), static_cast<std::size_t> (length), pluginTag) != nullptr,
                   "the plug-in's part is a state the plug-in reads");
        }
    }
    return 0;
}

int hostAudio (const std::uint8_t* data, std::size_t size)
{
    const auto file = writeScratchFile ("fuzz-audio", data, size);
    tools::AudioInput whole;
    // A file the tool refuses ends the run, so nothing further is checked on it.
    if (tools::readAudioFile (file, whole).isNotEmpty())
        return 0;

    const auto frames = whole.audio.getNumSamples();
    const auto channels = whole.audio.getNumChannels();
    check (frames > 0 && channels >= 1 && channels <= tools::maxInputChannels, "an input holds audio, mono or stereo");
    // The product is taken in 64 bits so that it cannot wrap. Together with the check above, it
    // ensures size is at least 1 before the cut below subtracts one.
    check (static_cast<juce::uint64> (frames) * static_cast<juce::uint64> (channels) <= size, "no more samples than the file has bytes");
    check (whole.claimedSamples >= frames, "no more samples than the header claims");
    check (inRange (whole.sampleRate, tools::HostCommandLine::minRate, tools::HostCommandLine::maxRate),
           "an input's sample rate is one the tool renders at");

    // The same file cut short by a byte reads as the start of the whole one.
    const auto cutFile = writeScratchFile ("fuzz-audio-cut", data, size - 1);
    tools::AudioInput cut;
    // The shortened file may be refused; only an accepted one is compared with the whole file.
    if (tools::readAudioFile (cutFile, cut).isEmpty())
    {
        check (cut.audio.getNumChannels() == channels && cut.audio.getNumSamples() <= frames && cut.sampleRate == whole.sampleRate,
               "a file cut short holds no more than the whole one");
        // memcmp compares the samples bit for bit over the shortened file's frame count, so NaN
        // samples must match too.
        for (int ch = 0; ch < channels; ++ch)
            check (std::memcmp (cut.audio.getReadPointer (ch), whole.audio.getReadPointer (ch),
                                sizeof (float) * static_cast<std::size_t> (cut.audio.getNumSamples())) == 0,
                   "a file cut short reads as the start of the whole one");
    }
    return 0;
}
} // namespace zv::fuzz
