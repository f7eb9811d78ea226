#include "update/HttpGet.h"

#include "utilities/Utf8.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zv::pluginCore
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // How often the watchdog looks at the caller's flag: the bound on how late a cancel takes effect.
    constexpr auto cancelPollInterval = std::chrono::milliseconds (5);

    // JUCE gives curl whole seconds: one second is the shortest and bounds every wait on the socket.
    constexpr int maxConnectionTimeoutMs = 1000;

    enum class StopReason
    {
        none,
        cancelled,
        timedOut
    };

    /** Cancels the stream at the deadline or when the flag turns true, whichever comes first, unless
        the request finished before. */
    class Watchdog
    {
    public:
        Watchdog (juce::WebInputStream& streamToStop, Clock::time_point deadlineToUse, const std::atomic<bool>& flag)
            : stream (streamToStop), deadline (deadlineToUse), cancelled (flag), thread ([this] { run(); })
        {
        }

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }
            wake.notify_all();
            thread.join();
        }

        StopReason getReason() const noexcept { return reason.load(); }

    private:
        void run()
        {
            std::unique_lock<std::mutex> lock (mutex);

            while (! finished)
            {
                if (cancelled.load())
                    reason = StopReason::cancelled;
                else if (Clock::now() >= deadline)
                    reason = StopReason::timedOut;

                if (reason.load() != StopReason::none)
                {
                    // JUCE's cancel may be called from another thread: it frees the connection, and the
                    // connect or read that waits on it returns.
                    stream.cancel();
                    return;
                }

                wake.wait_until (lock, std::min (deadline, Clock::now() + cancelPollInterval));
            }
        }

        juce::WebInputStream& stream;
        const Clock::time_point deadline;
        const std::atomic<bool>& cancelled;
        std::atomic<StopReason> reason { StopReason::none };
        std::mutex mutex;
        std::condition_variable wake;
        bool finished = false;
        std::thread thread; // last: starts once everything above exists
    };

    juce::String headerSafe (const juce::String& text)
    {
        juce::String result;
        for (auto c : text)
            if (c >= 0x20 && c < 0x7f)
                result << juce::String::charToString (c);
        return result;
    }

    HttpGetReply::Outcome outcomeFor (StopReason reason, HttpGetReply::Outcome otherwise)
    {
        switch (reason)
        {
            case StopReason::cancelled: return HttpGetReply::Outcome::cancelled;
            case StopReason::timedOut:  return HttpGetReply::Outcome::timedOut;
            case StopReason::none:      break;
        }
        return otherwise;
    }

    HttpGetReply runRequest (juce::WebInputStream& stream, const Watchdog& watchdog, std::size_t maxBodyBytes)
    {
        HttpGetReply reply;

        const auto stopped = [&] (HttpGetReply::Outcome otherwise)
        {
            reply.outcome = outcomeFor (watchdog.getReason(), otherwise);
            if (reply.outcome != HttpGetReply::Outcome::ok)
                reply.body.reset();
            return reply;
        };

        // Returns once the headers and the first bytes of the body are in, or the transfer ended.
        if (! stream.connect (nullptr) || stream.isError())
            return stopped (HttpGetReply::Outcome::failed);

        reply.statusCode = stream.getStatusCode();
        if (reply.statusCode < 200 || reply.statusCode > 299)
            return stopped (HttpGetReply::Outcome::notSuccess);

        if (const auto announced = stream.getTotalLength(); announced > static_cast<juce::int64> (maxBodyBytes))
            return stopped (HttpGetReply::Outcome::tooLarge);

        // Large pieces: JUCE's curl stream moves its whole pending buffer on every read.
        std::vector<char> buffer (64 * 1024);
        for (;;)
        {
            if (watchdog.getReason() != StopReason::none)
                return stopped (HttpGetReply::Outcome::failed);

            const auto got = stream.read (buffer.data(), static_cast<int> (buffer.size()));
            if (got <= 0)
                break;

            if (reply.body.getSize() + static_cast<std::size_t> (got) > maxBodyBytes)
                return stopped (HttpGetReply::Outcome::tooLarge);

            reply.body.append (buffer.data(), static_cast<std::size_t> (got));
        }

        // A transfer that broke off (reset, curl's own low-speed limit) is not a complete body.
        if (watchdog.getReason() != StopReason::none || stream.isError())
            return stopped (HttpGetReply::Outcome::failed);

        reply.outcome = HttpGetReply::Outcome::ok;
        return reply;
    }
} // namespace

HttpGetReply httpGet (const HttpGetRequest& request, const std::atomic<bool>& cancelled)
{
    if (cancelled.load())
        return { HttpGetReply::Outcome::cancelled, 0, {} };

    const auto deadlineMs = juce::jmax (1, request.deadlineMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds (deadlineMs);

    juce::WebInputStream stream (request.url, false);
    // Longer, and a cancelled request could hang on in its connection phase for as long.
    stream.withExtraHeaders ("User-Agent: " + headerSafe (request.userAgent) + "\r\n")
        .withConnectionTimeout (juce::jlimit (1, maxConnectionTimeoutMs, request.connectionTimeoutMs))
        .withNumRedirectsToFollow (juce::jmax (0, request.maxRedirects));

    // Without its watchdog a request could hang for as long as a server likes: none is made then.
    std::optional<Watchdog> watchdog;
    try
    {
        watchdog.emplace (stream, deadline, cancelled);
    }
    catch (const std::system_error&)
    {
        return { HttpGetReply::Outcome::failed, 0, {} };
    }

    return runRequest (stream, *watchdog, request.maxBodyBytes);
    // The watchdog is joined before the stream goes.
}

std::optional<juce::String> bodyAsText (const juce::MemoryBlock& body)
{
    const auto* data = static_cast<const char*> (body.getData());
    auto size = body.getSize();

    if (size >= 3 && static_cast<unsigned char> (data[0]) == 0xef && static_cast<unsigned char> (data[1]) == 0xbb
        && static_cast<unsigned char> (data[2]) == 0xbf)
    {
        data += 3;
        size -= 3;
    }

    if (size == 0)
        return juce::String();

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max())
        || ! isValidUtf8 (data, size))
        return std::nullopt;

    return juce::String::fromUTF8 (data, static_cast<int> (size));
}
} // namespace zv::pluginCore
