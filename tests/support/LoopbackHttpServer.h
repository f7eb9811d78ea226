/*
 * A loopback HTTP test server whose constructor binds the listening socket and starts one thread
 * that runs acceptLoop. For each accepted socket, acceptLoop starts another thread that runs
 * serve: it reads the request, records it, picks the reply set for its path (or a redirect), and
 * plays that reply out until it ends, the client hangs up or time runs out. The reply table, the
 * request log, the last hang-up time and the connection threads share one mutex; the counters are
 * atomics. The destructor raises `stopping`, which every wait loop checks within about 50 ms, and
 * then joins all the threads.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zv::test
{
/** A small HTTP/1.1 server for tests, on 127.0.0.1 only, on a port the system picks. Each path gets
    a reply of one of the kinds below, including the misbehaving ones a client must survive. Every
    connection is served on a thread of its own and ends when the client hangs up, when the server is
    stopped (destroyed) or after a minute at most, whatever the reply.

    A path "/redirect/<n>/<rest>" answers with a redirect: to "/redirect/<n-1>/<rest>", and from n = 1
    to "/<rest>", so it takes n redirects to reach "/<rest>". */
class LoopbackHttpServer
{
public:
    // What serve sends for one path. Which fields matter depends on `kind`: complete uses status,
    // body, sendLength and location; dribble ignores sendLength and always sends the length;
    // trickle uses chunkBytes and intervalMs; flood uses floodBytes, sendLength and body as the
    // start of each block.
    struct Reply
    {
        enum class Kind
        {
            complete,  ///< status, headers and body at once
            stall,     ///< accepts the request and never answers
            dribble,   ///< the whole response (status line included), one byte per `intervalMs`
            trickle,   ///< headers at once, then `chunkBytes` of body every `intervalMs`, never ending
            flood      ///< headers at once, then `floodBytes` of body as fast as the client takes it
        };

        Kind kind = Kind::complete;
        int status = 200;
        std::string body;
        bool sendLength = true;         ///< a Content-Length header (flood: of floodBytes)
        int intervalMs = 1000;
        int chunkBytes = 1;
        std::int64_t floodBytes = 0;
        std::string location;           ///< a Location header (redirects)

        // A complete reply of the given text. With the defaults this is 200 and a Content-Length
        // header.
        static Reply text (std::string body, int status = 200) { Reply r; r.body = std::move (body); r.status = status; return r; }
    };

    struct Request
    {
        std::string method, path, userAgent;
    };

    // serve's upper limit for any one connection, counted from when the request has been read.
    // Reading the request has its own limit of 5 s.
    static constexpr auto maxConnectionTime = std::chrono::seconds (60);

    // If the socket cannot be set up, the constructor returns with port still 0, so isRunning() is
    // false and no thread is started.
    LoopbackHttpServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0)
            return;

        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        // Port 0 lets the system choose a free port; getsockname below reads back the port it
        // chose.
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

        socklen_t length = sizeof (address);
        if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 16) != 0
            || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
        {
            ::close (listener);
            listener = -1;
            return;
        }

        port = ntohs (address.sin_port);
        acceptThread = std::thread ([this] { acceptLoop(); });
    }

    // The order matters. `stopping` ends every loop. The accept thread is joined before the
    // connection list is taken, so no thread can be added to that list after it has been swapped
    // out.
    ~LoopbackHttpServer()
    {
        stopping = true;
        if (acceptThread.joinable())
            acceptThread.join();

        // The list is swapped out under the lock and the threads are joined outside it. A serving
        // thread may still need the mutex (to record a hang-up) before it can finish.
        std::vector<std::thread> toJoin;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            toJoin.swap (connections);
        }
        for (auto& t : toJoin)
            t.join();

        if (listener >= 0)
            ::close (listener);
    }

    LoopbackHttpServer (const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator= (const LoopbackHttpServer&) = delete;

    bool isRunning() const noexcept { return port != 0; }
    int getPort() const noexcept { return port; }

    /** "http://127.0.0.1:<port>" followed by the path. */
    juce::URL url (const juce::String& path) const
    {
        return juce::URL ("http://127.0.0.1:" + juce::String (port) + path);
    }

    // Setting a path that already has a reply replaces that reply. Later connections use the new
    // one; a connection that is already being served keeps its copy.
    void setReply (const std::string& path, Reply reply)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        replies[path] = std::move (reply);
    }

    std::vector<Request> getRequests() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return requests;
    }

    /** Body bytes written to clients so far (flood and trickle replies). */
    std::int64_t getBodyBytesSent() const noexcept { return bodyBytesSent.load(); }

    /** When the last client hung up on a reply that was still going (stall, dribble, trickle, flood). */
    std::optional<std::chrono::steady_clock::time_point> getLastHangUp() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return lastHangUp;
    }

    /** Connections accepted so far. */
    int getConnectionCount() const noexcept { return connectionCount.load(); }

private:
    using Clock = std::chrono::steady_clock;

    // The 20 ms poll lets the loop notice `stopping` without a blocking accept.
    void acceptLoop()
    {
        while (! stopping)
        {
            pollfd p { listener, POLLIN, 0 };
            if (::poll (&p, 1, 20) <= 0)
                continue;

            const int client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;

            ++connectionCount;
            const std::lock_guard<std::mutex> lock (mutex);
            // Each thread closes its own client socket once serve returns. Finished threads stay
            // in `connections` until the destructor joins them.
            connections.emplace_back ([this, client] { serve (client); ::close (client); });
        }
    }

    /** Waits up to `ms` for the client to send something or hang up; true while it is still there. */
    bool clientStillThere (int client, int ms)
    {
        // A poll that times out or fails counts as "still there". A readable socket counts as
        // still there only if a peek finds data, which is left unread. A peek that returns 0 (the
        // client closed) or an error counts as gone.
        pollfd p { client, POLLIN, 0 };
        if (::poll (&p, 1, ms) <= 0)
            return true;

        char byte;
        const auto got = ::recv (client, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got > 0;
    }

    // The socket is written without blocking, and each wait for room is cut to 50 ms so that
    // `stopping` is seen. MSG_NOSIGNAL turns a write to a closed peer into an error instead of
    // SIGPIPE. Returns false when stopping or when the client is gone.
    bool sendAll (int client, const char* data, std::size_t size)
    {
        while (size > 0)
        {
            pollfd p { client, POLLOUT, 0 };
            if (stopping || ::poll (&p, 1, 50) < 0)
                return false;
            if ((p.revents & (POLLERR | POLLHUP)) != 0)
                return false;
            if ((p.revents & POLLOUT) == 0)
                continue;

            const auto sent = ::send (client, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0)
            {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                return false;
            }
            data += sent;
            size -= static_cast<std::size_t> (sent);
        }
        return true;
    }

    void hungUp()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        lastHangUp = Clock::now();
    }

    // Any status not listed gets the reason phrase "Status".
    static const char* reason (int status)
    {
        switch (status)
        {
            case 200: return "OK";
            case 302: return "Found";
            case 404: return "Not Found";
            case 500: return "Internal Server Error";
            default:  return "Status";
        }
    }

    /** Status line and headers; a length below 0 sends no Content-Length. */
    static std::string head (int status, std::int64_t length, const std::string& extra = {})
    {
        // For example, head (200, 5) yields "HTTP/1.1 200 OK", the Content-Type and "Connection:
        // close" lines, "Content-Length: 5", then the blank line. Each header in `extra` must end
        // with "\r\n".
        std::string h = "HTTP/1.1 " + std::to_string (status) + " " + reason (status) + "\r\n"
                        "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n" + extra;
        if (length >= 0)
            h += "Content-Length: " + std::to_string (length) + "\r\n";
        return h + "\r\n";
    }

    // Reads until the blank line that ends the headers; any body is ignored. It gives up, with no
    // request, after 5 s, after more than 16384 bytes without that line, on stop, or when the
    // client closes first.
    std::optional<Request> readRequest (int client)
    {
        std::string text;
        const auto end = Clock::now() + std::chrono::seconds (5);

        while (text.find ("\r\n\r\n") == std::string::npos)
        {
            if (stopping || Clock::now() > end || text.size() > 16384)
                return std::nullopt;

            pollfd p { client, POLLIN, 0 };
            if (::poll (&p, 1, 20) <= 0)
                continue;

            char buffer[1024];
            const auto got = ::recv (client, buffer, sizeof (buffer), 0);
            if (got <= 0)
                return std::nullopt;
            text.append (buffer, static_cast<std::size_t> (got));
        }

        const auto lines = juce::StringArray::fromLines (juce::String (text));
        // "GET /a?b HTTP/1.1" gives method "GET" and path "/a?b". The query stays in the path, so
        // it is part of the key that setReply must match.
        const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");

        Request request;
        request.method = requestLine[0].toStdString();
        request.path = requestLine[1].toStdString();

        for (int i = 1; i < lines.size(); ++i)
            if (lines[i].startsWithIgnoreCase ("User-Agent:"))
                request.userAgent = lines[i].fromFirstOccurrenceOf (":", false, false).trim().toStdString();

        return request;
    }

    void serve (int client)
    {
        const auto request = readRequest (client);
        if (! request.has_value())
            return;

        Reply reply;
        // Every request that was read is recorded, redirects included, so getRequests shows each
        // hop.
        const auto redirect = redirectFor (request->path);
        {
            const std::lock_guard<std::mutex> lock (mutex);
            requests.push_back (*request);

            const auto found = replies.find (request->path);
            reply = found != replies.end() ? found->second : Reply::text ("no such page", 404);
        }

        const auto giveUpAt = Clock::now() + maxConnectionTime;
        const auto running = [&] { return ! stopping && Clock::now() < giveUpAt; };

        // A redirect path is answered with a 302 whatever reply was set for it.
        if (redirect.has_value())
        {
            reply = Reply::text ({}, 302);
            reply.location = *redirect;
        }

        switch (reply.kind)
        {
            case Reply::Kind::complete:
            {
                const auto length = reply.sendLength ? static_cast<std::int64_t> (reply.body.size()) : std::int64_t { -1 };
                const auto extra = reply.location.empty() ? std::string() : "Location: " + reply.location + "\r\n";
                const auto response = head (reply.status, length, extra) + reply.body;
                // Shutting down the write side sends end-of-stream to the client. The socket stays
                // open until the client closes or time is up. Only the hang-ups of the other kinds
                // are recorded.
                sendAll (client, response.data(), response.size());
                ::shutdown (client, SHUT_WR);
                // Let the client read everything before the socket goes.
                while (running() && clientStillThere (client, 20))
                {
                }
                return;
            }

            case Reply::Kind::stall:
                // Nothing is sent. The loop checks every 5 ms and stamps lastHangUp once the
                // client closes.
                while (running())
                    if (! clientStillThere (client, 5))
                        return hungUp();
                return;

            case Reply::Kind::dribble:
            {
                // Always carries Content-Length, and even the status line goes out a byte at a
                // time. The wait after each byte runs in 5 ms steps, so a hang-up is noticed
                // mid-interval.
                const auto response = head (reply.status, static_cast<std::int64_t> (reply.body.size())) + reply.body;
                for (const char c : response)
                {
                    if (! running() || ! sendAll (client, &c, 1))
                        return hungUp();
                    for (int waited = 0; waited < reply.intervalMs; waited += 5)
                        if (! running() || ! clientStillThere (client, 5))
                            return hungUp();
                }
                return;
            }

            case Reply::Kind::trickle:
            {
                // No Content-Length header, so the body never looks complete. It stops only on
                // hang-up, stop or maxConnectionTime.
                const auto h = head (reply.status, -1);
                if (! sendAll (client, h.data(), h.size()))
                    return hungUp();

                const std::string chunk (static_cast<std::size_t> (reply.chunkBytes), 'x');
                while (running())
                {
                    if (! sendAll (client, chunk.data(), chunk.size()))
                        return hungUp();
                    bodyBytesSent += static_cast<std::int64_t> (chunk.size());
                    for (int waited = 0; waited < reply.intervalMs; waited += 5)
                        if (! running() || ! clientStillThere (client, 5))
                            return hungUp();
                }
                return;
            }

            case Reply::Kind::flood:
            {
                const auto h = head (reply.status, reply.sendLength ? reply.floodBytes : std::int64_t { -1 });
                if (! sendAll (client, h.data(), h.size()))
                    return hungUp();

                // Blocks are 64 KiB: the body, padded with 'x' (and cut if it is longer). With
                // floodBytes 150000 the sends are 65536, 65536 and 18928 bytes. A hang-up is seen
                // only when a send fails.
                std::string block = reply.body;
                block.resize (64 * 1024, 'x');
                for (std::int64_t left = reply.floodBytes; left > 0 && running();)
                {
                    const auto size = static_cast<std::size_t> (std::min<std::int64_t> (left, static_cast<std::int64_t> (block.size())));
                    if (! sendAll (client, block.data(), size))
                        return hungUp();
                    bodyBytesSent += static_cast<std::int64_t> (size);
                    left -= static_cast<std::int64_t> (size);
                }
                return;
            }
        }
    }

    // "/redirect/3/a/b" gives "/redirect/2/a/b", and "/redirect/1/a/b" gives "/a/b". A count that
    // is not a number reads as 0 and goes straight to the rest. "/redirect/5", with no slash after
    // the count, is not a redirect and is looked up like any other path.
    static std::optional<std::string> redirectFor (const std::string& path)
    {
        const std::string prefix = "/redirect/";
        if (path.rfind (prefix, 0) != 0)
            return std::nullopt;

        const auto slash = path.find ('/', prefix.size());
        if (slash == std::string::npos)
            return std::nullopt;

        const int hops = std::atoi (path.substr (prefix.size(), slash - prefix.size()).c_str());
        const auto rest = path.substr (slash); // "/<rest>"
        return hops > 1 ? prefix + std::to_string (hops - 1) + rest : rest;
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<std::int64_t> bodyBytesSent { 0 };
    std::atomic<int> connectionCount { 0 };
    // Guards replies, requests, lastHangUp and connections. It is mutable so the const getters can
    // lock it.
    mutable std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<Request> requests;
    std::optional<Clock::time_point> lastHangUp;
    std::vector<std::thread> connections;
    std::thread acceptThread;
};
} // namespace zv::test
