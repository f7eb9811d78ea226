#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <optional>

namespace zv::pluginCore
{
/** One HTTP(S) GET whose every part is bounded: the whole request (name lookup, connection, redirects,
    headers and body) has a deadline, the connection phase a limit of its own, the body a size cap,
    redirects a count. Only a 2xx reply counts.

    It runs on libcurl directly, waiting on its sockets a few milliseconds at a time, so the deadline
    and the caller's flag take effect within those milliseconds in every phase. A name lookup that is
    still running then is left to end on its own thread, never waited for (see HttpGet.cpp). */
struct HttpGetRequest
{
    juce::URL url;
    juce::String userAgent;
    int connectionTimeoutMs = 4'000;         ///< for the name lookup, the connection and a proxy's tunnel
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
