#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zv::pluginCore
{
/** An output stream over an open file descriptor that checks every write.

    juce::FileOutputStream keeps going after a failed write and leaves the caller to ask for its
    status; this stream remembers the first failure (with its errno), refuses everything after it, and
    `finish` checks the size the file ended with against what was written before it syncs the data to
    disk. Writes are gathered in a buffer; `flush` hands them to the kernel (no sync). Once failed,
    moving the position still succeeds (nothing is written any more). */
class CheckedFileOutputStream final : public juce::OutputStream
{
public:
    /** Takes over the descriptor (closed by `close` or the destructor). */
    explicit CheckedFileOutputStream (int fileDescriptor);
    ~CheckedFileOutputStream() override;

    bool write (const void* data, size_t numBytes) override;
    void flush() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** Writes out what is buffered, checks that a regular file holds exactly what was written (a
        device or a pipe has no size to check) and syncs it to disk. True when everything went in. */
    bool finish();

    /** Closes the descriptor; false when closing reports an error (then nothing is known to be on disk). */
    bool close();

    bool hasFailed() const noexcept { return failure.isNotEmpty(); }

    /** Why the stream failed ("No space left on device"), empty while it has not. */
    const juce::String& getFailure() const noexcept { return failure; }

    int getFileDescriptor() const noexcept { return fd; }

private:
    bool writeOut();
    void fail (const juce::String& why);
    void failWithErrno (int error);

    int fd = -1;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0, end = 0;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};

/** The system's text for an errno value. */
juce::String describeErrno (int error);
} // namespace zv::pluginCore
