#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace zv::tools
{
/** A file opened for reading, closed with this object. */
class OpenedFile
{
public:
    OpenedFile() = default;
    explicit OpenedFile (int descriptor) noexcept : fd (descriptor) {}
    ~OpenedFile();

    OpenedFile (OpenedFile&& other) noexcept : fd (other.fd), bytes (other.bytes) { other.fd = -1; }
    OpenedFile& operator= (OpenedFile&& other) noexcept;

    bool isOpen() const noexcept { return fd >= 0; }
    int descriptor() const noexcept { return fd; }

    /** The size it had when it was opened. */
    juce::int64 size() const noexcept { return bytes; }

    /** Reads up to numBytes at an offset, fewer only at the end of the file or on an error. */
    std::size_t readAt (juce::int64 offset, void* destination, std::size_t numBytes) const noexcept;

private:
    friend OpenedFile openRegularFile (const juce::File&, juce::String&);

    int fd = -1;
    juce::int64 bytes = 0;
};

/** Opens a file the tool reads (an input, a state) when it is a regular file, after links: a pipe
    would keep the read waiting for a writer, and a device (/dev/zero) never ends. Anything else is
    not even opened. On failure, `whyNot` says why ("no such file", "it is a folder", "it is not a
    regular file but a pipe or a device", or the system's reason). */
OpenedFile openRegularFile (const juce::File& file, juce::String& whyNot);

/** A regular file's bytes, when it holds at most maxBytes; a larger one is refused by its size,
    without being read. Returns why it was not read, or nothing. */
juce::String readRegularFile (const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);
} // namespace zv::tools
