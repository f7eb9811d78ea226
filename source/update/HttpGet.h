#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <optional>

namespace zv::pluginCore
{
/** One HTTP(S) GET whose every part is bounded: the whole request (connection, redirects, headers and
    body) has a deadline, the body a size cap, redirects a count. Only a 2xx reply counts.

    JUCE's web stream only stops on its own after a silence (its connection time-out doubles as a
    low-speed limit), and its progress callback is never called for a GET. So a small watchdog thread
    cancels the stream at the deadline or within 5 ms of the caller's flag turning true. A blocked
    connect or read then returns when JUCE's wait on the socket ends, and that wait lasts until curl's
    next timer: while connecting (a proxy's tunnel, a TLS handshake) that is the connection time-out,
    afterwards its once-a-second speed check. So the connection time-out is at most a second, and a
    cancel takes effect within about a second in every phase. (A name lookup that curl is still
    waiting for is the exception: curl waits for its resolver when the stream goes.) */
struct HttpGetRequest
{
    juce::URL url;
    juce::String userAgent;
    int connectionTimeoutMs = 1'000;         ///< curl's connection limit and low-speed window; 1 to 1000
    int maxRedirects = 5;
    int deadlineMs = 10'000;                 ///< for the whole request, not only the connection
    std::size_t maxBodyBytes = 64 * 1024;    ///< a larger body is refused, not cut
};

struct HttpGetReply
{
    enum class Outcome
    {
        ok,           ///< a 2xx reply, body complete and within the cap
        cancelled,    ///< the caller's flag stopped it
        timedOut,     ///< the deadline stopped it
        failed,       ///< no connection, a broken transfer, too many redirects
        notSuccess,   ///< the server answered with a status outside 200..299
        tooLarge      ///< the body is (or says it will be) larger than the cap
    };

    Outcome outcome = Outcome::failed;
    int statusCode = 0;
    juce::MemoryBlock body;

    bool isOk() const noexcept { return outcome == Outcome::ok; }
};

/** Runs the request on the calling thread (never the message thread: it blocks until done). */
HttpGetReply httpGet (const HttpGetRequest& request, const std::atomic<bool>& cancelled);

/** The text of a reply body when it is valid UTF-8 (a byte-order mark is dropped); nothing otherwise. */
std::optional<juce::String> bodyAsText (const juce::MemoryBlock& body);
} // namespace zv::pluginCore
