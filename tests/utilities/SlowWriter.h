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

/** Reads what a child says until it said `word` (true) or ended without saying it (false); `said`
    gets what it read. */
inline bool readUntil (juce::ChildProcess& child, const juce::String& word, juce::String* said = nullptr)
{
    // One byte at a time: a read of more waits until that much came or the child ended.
    juce::String text;
    char byte = 0;
    while (! text.contains (word) && child.readProcessOutput (&byte, 1) == 1)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (byte)));

    if (said != nullptr)
        *said = text;
    return text.contains (word);
}

/** A content writer that writes the first half of the content, says "half-way" on stdout, and goes on
    only once the file `go` exists: a test can do something else while the write is in flight. Gives up
    (the write fails) when `go` is not made within `limitMs`. */
inline auto writerPausedHalfWay (const juce::String& content, const juce::File& go, int limitMs = 60000)
{
    return [content, go, limitMs] (juce::OutputStream& out)
    {
        const auto* data = content.toRawUTF8();
        const auto size = content.getNumBytesAsUTF8();
        const auto half = size / 2;

        if (! out.write (data, half))
            return false;
        out.flush();

        std::fputs ("half-way\n", stdout);
        std::fflush (stdout);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        while (! go.exists())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return out.write (data + half, size - half);
    };
}

/** Starts this program in a mode that writes slowly, waits until it says it is writing, lets it go on
    for `delayMs` and kills it with SIGKILL. True when the child reached its write. */
inline bool killWhileWriting (const juce::String& mode, const juce::StringArray& arguments, int delayMs)
{
    auto child = startChild (mode, arguments);
    if (child == nullptr)
        return false;

    const bool writing = readUntil (*child, "writing");
    std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
    child->kill();
    child->waitForProcessToFinish (10000);
    return writing;
}
} // namespace zv::test
