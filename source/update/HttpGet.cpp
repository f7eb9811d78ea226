#include "update/HttpGet.h"

#include "framework/KeepLoaded.h"
#include "utilities/Utf8.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zv::pluginCore
{
namespace
{
    using Clock = std::chrono::steady_clock;

    // How long the request waits on its sockets at a time: the bound on how late a cancel takes effect.
    constexpr int pollIntervalMs = 5;

    struct EasyCleanup
    {
        void operator() (CURL* easy) const noexcept { curl_easy_cleanup (easy); }
    };

    struct MultiCleanup
    {
        void operator() (CURLM* multi) const noexcept { curl_multi_cleanup (multi); }
    };

    /** The body as it arrives; the transfer is stopped as soon as it cannot be a usable reply. */
    struct Body
    {
        CURL* easy = nullptr;
        std::size_t maxBytes = 0;
        juce::MemoryBlock data;
        bool tooLarge = false, notSuccess = false;
    };

    bool isSuccess (long statusCode) noexcept { return statusCode >= 200 && statusCode <= 299; }

    std::size_t receiveBody (char* data, std::size_t, std::size_t numBytes, void* user) noexcept
    {
        auto& body = *static_cast<Body*> (user);

        // An error page is read no further.
        long statusCode = 0;
        curl_easy_getinfo (body.easy, CURLINFO_RESPONSE_CODE, &statusCode);
        if (! isSuccess (statusCode))
        {
            body.notSuccess = true;
            return 0;
        }

        if (numBytes > body.maxBytes - body.data.getSize())
        {
            body.tooLarge = true;
            return 0;
        }

        try
        {
            body.data.append (data, numBytes);
        }
        catch (...)
        {
            return 0; // no memory: a failed transfer
        }

        return numBytes;
    }

    /** curl looks names up on threads of its own. A request that ends during a lookup leaves that thread
        behind (CURLOPT_QUICK_EXIT) instead of waiting for it: nothing interrupts a lookup, and one can
        take half a minute. Such a thread runs libcurl's code until its lookup returns, maybe after the
        plug-in was unloaded, so libcurl stays loaded. A libcurl that looks names up on the calling
        thread, or whose set-up is not safe beside a host's own use of it, is not used. */
    bool isCurlFitForUs()
    {
        static const bool fit = []
        {
            const auto* version = curl_version_info (CURLVERSION_NOW);
            const auto needed = CURL_VERSION_ASYNCHDNS | CURL_VERSION_THREADSAFE;
            return version != nullptr && (version->features & needed) == needed
                   && keepLoadedUntilExit (reinterpret_cast<const void*> (&curl_easy_init));
        }();

        return fit;
    }

    juce::String headerSafe (const juce::String& text)
    {
        juce::String result;
        for (auto c : text)
            if (c >= 0x20 && c < 0x7f)
                result << juce::String::charToString (c);
        return result;
    }

    HttpGetReply::Outcome outcomeOf (CURLcode result, long statusCode, const Body& body, bool pastDeadline)
    {
        using Outcome = HttpGetReply::Outcome;

        switch (result)
        {
            case CURLE_OK:
                return isSuccess (statusCode) ? Outcome::ok : Outcome::notSuccess;
            case CURLE_WRITE_ERROR:
                return body.notSuccess ? Outcome::notSuccess : (body.tooLarge ? Outcome::tooLarge : Outcome::failed);
            case CURLE_FILESIZE_EXCEEDED:
                return (statusCode == 0 || isSuccess (statusCode)) ? Outcome::tooLarge : Outcome::notSuccess;
            case CURLE_OPERATION_TIMEDOUT:
                // The connection phase's limit: the deadline is this loop's own.
                return pastDeadline ? Outcome::timedOut : Outcome::failed;
            default:
                return Outcome::failed;
        }
    }
} // namespace

HttpGetReply httpGet (const HttpGetRequest& request, const std::atomic<bool>& cancelled)
{
    using Outcome = HttpGetReply::Outcome;

    if (cancelled.load())
        return { Outcome::cancelled, 0, {} };

    if (! isCurlFitForUs())
        return { Outcome::failed, 0, {} };

    const auto deadlineMs = juce::jmax (1, request.deadlineMs);
    const auto deadline = Clock::now() + std::chrono::milliseconds (deadlineMs);

    const std::unique_ptr<CURLM, MultiCleanup> multi (curl_multi_init());
    const std::unique_ptr<CURL, EasyCleanup> easy (curl_easy_init());
    if (multi == nullptr || easy == nullptr)
        return { Outcome::failed, 0, {} };

    Body body;
    body.easy = easy.get();
    body.maxBytes = request.maxBodyBytes;

    const auto address = request.url.toString (true).toStdString();
    const auto userAgent = headerSafe (request.userAgent).toStdString();
    const auto maxRedirects = static_cast<long> (juce::jmax (0, request.maxRedirects));
    const auto maxBodyBytes = static_cast<curl_off_t> (std::min<std::size_t> (request.maxBodyBytes, std::numeric_limits<curl_off_t>::max()));

    const auto set = [&easy] (CURLoption option, auto value) { return curl_easy_setopt (easy.get(), option, value) == CURLE_OK; };

    const auto configured =
        set (CURLOPT_URL, address.c_str())
        && set (CURLOPT_PROTOCOLS_STR, "http,https")
        && set (CURLOPT_REDIR_PROTOCOLS_STR, "http,https")
        && set (CURLOPT_NOSIGNAL, 1L)
        && set (CURLOPT_QUICK_EXIT, 1L) // a lookup still running is left behind, never waited for
        && set (CURLOPT_USERAGENT, userAgent.c_str())
        && set (CURLOPT_FOLLOWLOCATION, maxRedirects > 0 ? 1L : 0L)
        && set (CURLOPT_MAXREDIRS, maxRedirects)
        && set (CURLOPT_CONNECTTIMEOUT_MS, static_cast<long> (juce::jmax (1, request.connectionTimeoutMs)))
        && set (CURLOPT_MAXFILESIZE_LARGE, maxBodyBytes)
        && set (CURLOPT_WRITEFUNCTION, &receiveBody)
        && set (CURLOPT_WRITEDATA, static_cast<void*> (&body));

    if (! configured || curl_multi_add_handle (multi.get(), easy.get()) != CURLM_OK)
        return { Outcome::failed, 0, {} };

    // The caller's flag and the deadline are looked at between short waits on the sockets; nothing
    // here blocks longer (curl's lookups run on their own threads).
    std::optional<Outcome> stoppedBy;
    std::optional<CURLcode> result;

    for (;;)
    {
        int running = 0;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            break;

        int queued = 0;
        while (const auto* message = curl_multi_info_read (multi.get(), &queued))
            if (message->msg == CURLMSG_DONE)
                result = message->data.result;

        if (result.has_value() || running == 0)
            break;

        if (cancelled.load())
        {
            stoppedBy = Outcome::cancelled;
            break;
        }

        const auto left = std::chrono::ceil<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (left <= 0)
        {
            stoppedBy = Outcome::timedOut;
            break;
        }

        const auto waitMs = static_cast<int> (std::min<long long> (left, pollIntervalMs));
        if (curl_multi_poll (multi.get(), nullptr, 0, waitMs, nullptr) != CURLM_OK)
            std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
    }

    HttpGetReply reply;
    long statusCode = 0;
    curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &statusCode);
    reply.statusCode = static_cast<int> (statusCode);

    if (stoppedBy.has_value())
        reply.outcome = *stoppedBy;
    else if (result.has_value())
        reply.outcome = outcomeOf (*result, statusCode, body, Clock::now() >= deadline);
    else
        reply.outcome = Outcome::failed;

    if (reply.outcome == Outcome::ok)
        reply.body = std::move (body.data);

    curl_multi_remove_handle (multi.get(), easy.get());
    return reply;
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
