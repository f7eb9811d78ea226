#pragma once

#include "support/ChildProcessMode.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace zv::test
{
/** Content of `size` bytes that tells which write made it: the tag, then filler, then "end". */
inline juce::String slowContent (const juce::String& tag, int size)
{
    auto text = tag + ":";
    text << juce::String::repeatedString ("x", juce::jmax (0, size - text.length() - 3)) << "end";
    return text;
}

/** A content writer that hands the content to the file in small pieces with a pause after each, so
    that a process killed meanwhile dies inside the write. It says "writing" on stdout first. */
inline auto slowWriter (const juce::String& content)
{
    return [content] (juce::OutputStream& out)
    {
        std::fputs ("writing\n", stdout);
        std::fflush (stdout);

        const auto* data = content.toRawUTF8();
        const auto size = content.getNumBytesAsUTF8();
        constexpr size_t piece = 512;

        for (size_t done = 0; done < size; done += piece)
        {
            if (! out.write (data + done, juce::jmin (piece, size - done)))
                return false;
            out.flush();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return true;
    };
}

/** Starts this program in a mode that writes slowly, waits until it says it is writing, lets it go on
    for `delayMs` and kills it with SIGKILL. True when the child reached its write. */
inline bool killWhileWriting (const juce::String& mode, const juce::StringArray& arguments, int delayMs)
{
    auto child = startChild (mode, arguments);
    if (child == nullptr)
        return false;

    // One byte at a time: a read of more waits until that much came or the child ended.
    juce::String said;
    char byte = 0;
    while (! said.contains ("writing") && child->readProcessOutput (&byte, 1) == 1)
        said += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte)));

    std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
    child->kill();
    child->waitForProcessToFinish (10000);
    return said.contains ("writing");
}
} // namespace zv::test
