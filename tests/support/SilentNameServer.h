#pragma once

#include <juce_core/juce_core.h>

#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zv::test
{
/** A name server on loopback that takes every question and never answers, and a resolv.conf that names
    it alone. A program started through `commandLine` sees that file as /etc/resolv.conf (a mount
    namespace of its own, which needs root), so its name lookups wait the resolver's whole time-out, as
    on a laptop offline with a name server still configured. Nothing leaves the machine: the program
    runs only once the file is in place. */
class SilentNameServer
{
public:
    explicit SilentNameServer (int resolverTimeoutSeconds = 30)
    {
        // Port 53 on an address of loopback's /8 chosen at random: other programs may run the same.
        std::random_device seed;
        std::mt19937 random (seed());
        for (int attempt = 0; attempt < 20 && socketFd < 0; ++attempt)
        {
            const auto address = "127." + std::to_string (100 + random() % 100) + "." + std::to_string (random() % 250 + 1)
                                 + "." + std::to_string (random() % 250 + 1);
            const auto fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;

            sockaddr_in where {};
            where.sin_family = AF_INET;
            where.sin_port = htons (53);
            ::inet_pton (AF_INET, address.c_str(), &where.sin_addr);

            if (::bind (fd, reinterpret_cast<const sockaddr*> (&where), sizeof (where)) == 0)
            {
                socketFd = fd;
                serverAddress = address;
            }
            else
            {
                ::close (fd);
            }
        }

        if (socketFd >= 0)
            resolvConf.getFile().replaceWithText ("nameserver " + juce::String (serverAddress) + "\noptions timeout:"
                                                  + juce::String (resolverTimeoutSeconds) + " attempts:1\n",
                                                  false, false, "\n");
    }

    ~SilentNameServer()
    {
        if (socketFd >= 0)
            ::close (socketFd);
    }

    SilentNameServer (const SilentNameServer&) = delete;
    SilentNameServer& operator= (const SilentNameServer&) = delete;

    bool isRunning() const { return socketFd >= 0 && resolvConf.getFile().existsAsFile(); }
    const std::string& getAddress() const { return serverAddress; }

    /** `command` run with this server as its only name server. It does not run at all when the file
        cannot be put in place. */
    std::vector<std::string> commandLine (const std::vector<std::string>& command) const
    {
        std::vector<std::string> line {
            "/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
            "mount --bind \"$0\" /etc/resolv.conf && grep -qx 'nameserver " + serverAddress
                + "' /etc/resolv.conf && exec \"$@\"",
            resolvConf.getFile().getFullPathName().toStdString()
        };
        line.insert (line.end(), command.begin(), command.end());
        return line;
    }

    /** The names asked so far, in the order the questions came. */
    std::vector<std::string> takeQuestions()
    {
        std::vector<std::string> names;
        unsigned char packet[1500];

        for (;;)
        {
            const auto got = ::recv (socketFd, packet, sizeof (packet), MSG_DONTWAIT);
            if (got <= 12)
                break;

            // The question's name follows the 12-byte header as labels of a length byte each.
            std::string name;
            for (auto at = static_cast<std::size_t> (12); at < static_cast<std::size_t> (got) && packet[at] != 0;)
            {
                const auto length = static_cast<std::size_t> (packet[at]);
                if (length > 63 || at + 1 + length > static_cast<std::size_t> (got))
                    break;
                if (! name.empty())
                    name += '.';
                name.append (reinterpret_cast<const char*> (packet + at + 1), length);
                at += 1 + length;
            }
            names.push_back (name);
        }

        return names;
    }

private:
    int socketFd = -1;
    std::string serverAddress;
    juce::TemporaryFile resolvConf { ".conf" };
};
} // namespace zv::test
