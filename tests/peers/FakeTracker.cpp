/*
 * Serves one canned tracker reply on a loopback port. The constructor fixes the reply bytes once,
 * using raw when given and Build otherwise, and then starts a LoopbackServer whose thread calls
 * Answer for each connection in turn. Answer reads a 6-byte request and stores it under fLock for
 * Request(). It then writes fBytes, possibly cut short or split into pieces, and waits for the
 * client to close or the server to stop. fRequests and fReplies are atomics, so a test thread can
 * poll them while Answer runs.
 */
#include "FakeTracker.h"

#include "PeerSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

void AppendUInt16(std::string& bytes, uint16_t value)
{
    // High byte first, so 5500 (0x157C) goes out as 0x15 then 0x7C.
    bytes += char(value >> 8);
    bytes += char(value & 0xFF);
}

} // namespace

FakeTracker::FakeTracker(FakeReply reply)
    : fReply(std::move(reply))
    , fBytes(fReply.raw.empty() ? Build(fReply) : fReply.raw)
{
    // Started last so the server thread never sees fBytes unset; the destructor stops it before
    // any member is destroyed.
    fServer.Start([this](int client) { Answer(client); });
}

FakeTracker::~FakeTracker()
{
    fServer.Stop();
}

std::string FakeTracker::Request() const
{
    std::lock_guard locker(fLock);
    return fRequest;
}

std::string FakeTracker::Build(const FakeReply& reply)
{
    // Three servers with announced -1 give 3; announced 5 with three servers gives 5 while only
    // three entries follow.
    const auto count
        = static_cast<uint16_t>(reply.announced >= 0 ? reply.announced : int(reply.servers.size()));
    std::string bytes("HTRK", 4);
    AppendUInt16(bytes, 1); // version
    AppendUInt16(bytes, 1); // message type
    AppendUInt16(bytes, 0); // data length, which clients ignore
    AppendUInt16(bytes, count);
    AppendUInt16(bytes, count);
    for (size_t index = 0; index < reply.servers.size(); index++) {
        if (reply.batchBreaks.count(index) != 0) {
            // The second half of a reply header; its first byte is 0.
            AppendUInt16(bytes, 1);
            AppendUInt16(bytes, 0);
            AppendUInt16(bytes, count);
            AppendUInt16(bytes, count);
        }
        AppendEntry(bytes, reply.servers[index]);
    }
    return bytes;
}

void FakeTracker::AppendEntry(std::string& bytes, const FakeServer& server)
{
    in_addr address {};
    inet_aton(server.address.c_str(), &address);
    bytes.append(reinterpret_cast<const char*>(&address.s_addr), 4);
    AppendUInt16(bytes, server.port);
    AppendUInt16(bytes, server.users);
    AppendUInt16(bytes, 0); // reserved
    // Each text is preceded by a single length byte.
    bytes += char(server.name.size());
    bytes += server.name;
    bytes += char(server.description.size());
    bytes += server.description;
}

std::vector<FakeServer> FakeTracker::Servers(size_t count)
{
    std::vector<FakeServer> servers;
    servers.reserve(count);
    for (size_t index = 0; index < count; index++) {
        FakeServer server;
        server.address = "10." + std::to_string((index >> 16) & 0xFF) + "."
            + std::to_string((index >> 8) & 0xFF) + "." + std::to_string(index & 0xFF);
        server.port = static_cast<uint16_t>(5500 + index % 1000);
        server.users = static_cast<uint16_t>(index % 200);
        server.name = "Server " + std::to_string(index);
        server.description = "Files and chat, number " + std::to_string(index);
        servers.push_back(std::move(server));
    }
    return servers;
}

void FakeTracker::Answer(int client)
{
    std::string request;
    // A client that closes early, or a stop, leaves both counters untouched.
    if (!peers::ReadExactly(client, fServer.StopSignal(), 6, &request))
        return;
    {
        // Request() reads this from the test thread.
        std::lock_guard locker(fLock);
        fRequest = request;
    }
    fRequests++;
    if (!fReply.stall) {
        size_t length = fBytes.size();
        if (fReply.closeAfter >= 0)
            length = std::min(length, size_t(fReply.closeAfter));
        // With pieceSize 7 and length 30, the writes are 7, 7, 7, 7 and 2 bytes.
        const size_t piece = fReply.pieceSize == 0 ? length : fReply.pieceSize;
        for (size_t sent = 0; sent < length; sent += piece) {
            if (!peers::WriteAll(client, fBytes.data() + sent, std::min(piece, length - sent)))
                return;
            if (fReply.pieceSize != 0)
                usleep(200);
        }
        // Returning lets Serve close the socket, and the reply is not counted.
        if (fReply.closeAfter >= 0)
            return;
        // Counted only after every byte went out, so a test waiting on Replies() knows the client
        // has everything.
        fReplies++;
    }
    // Keep the connection until the client closes it or the tracker stops.
    peers::WaitForClose(client, fServer.StopSignal());
}
