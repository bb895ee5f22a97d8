// A tracker on a loopback port for tests and benchmarks. Like a real tracker it reads the
// request, sends its list and keeps the connection open until the client closes it. It can
// also send in small pieces, cut the list into batches, announce another count, close in
// the middle, or say nothing at all. Plain sockets and a thread of its own: it shares
// nothing with the code under test.
#pragma once

#include "PeerSockets.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakeServer {
    std::string address = "10.0.0.1"; // dotted; its first byte must not be 0
    uint16_t port = 5500;
    uint16_t users = 0;
    std::string name; // bytes as they go on the wire (at most 255)
    std::string description;
};

struct FakeReply {
    std::vector<FakeServer> servers;
    // The count the header announces; -1 for the number of servers.
    int announced = -1;
    // A batch header goes before each entry with these indexes (0 is not allowed).
    std::set<size_t> batchBreaks;
    // Write the reply this many bytes at a time, pausing between writes (0: all at once).
    size_t pieceSize = 0;
    // Close the connection once this many bytes of the reply have gone (-1: never).
    long closeAfter = -1;
    // Read the request, then send nothing (until stopped).
    bool stall = false;
    // Send this instead of a built reply, when not empty.
    std::string raw;
};

class FakeTracker {
public:
    explicit FakeTracker(FakeReply reply);
    ~FakeTracker();

    FakeTracker(const FakeTracker&) = delete;
    FakeTracker& operator=(const FakeTracker&) = delete;

    uint16_t Port() const { return fServer.Port(); }
    // The bytes the last client sent.
    std::string Request() const;
    int Connections() const { return fServer.Connections(); }
    // How many requests were read whole, and how many replies went out whole (the tracker
    // then waits for the client to close): a test waits on these for "the client is now
    // waiting for the reply" and "the client now has all there is", with a time-out.
    int Requests() const { return fRequests; }
    int Replies() const { return fReplies; }

    // The reply's bytes.
    static std::string Build(const FakeReply& reply);
    static void AppendEntry(std::string& bytes, const FakeServer& server);
    // n servers with distinct addresses, names and descriptions.
    static std::vector<FakeServer> Servers(size_t count);

private:
    void Answer(int client);

    FakeReply fReply;
    std::string fBytes;
    mutable std::mutex fLock;
    std::string fRequest;
    std::atomic<int> fRequests { 0 };
    std::atomic<int> fReplies { 0 };
    peers::LoopbackServer fServer;
};
