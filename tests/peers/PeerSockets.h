// Small socket helpers of the test peers: blocking reads and writes on loopback that give up
// when the peer's stop pipe becomes readable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace peers {

// A listener on a free loopback port and the thread that serves it: one connection at a
// time, handed to the handler and closed after it returns. Stop (or the destructor) makes
// StopSignal readable, which ends the thread and releases the handler from any wait in the
// helpers below, then waits for the thread. An owner whose handler uses its members stops
// the server in its own destructor, before those members go.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer() { Stop(); }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens and starts the thread; handle runs on it with each client's socket.
    void Start(std::function<void(int client)> handle);
    void Stop();

    uint16_t Port() const { return fPort; }
    // Readable once the server stops.
    int StopSignal() const { return fWake[0]; }
    int Connections() const { return fConnections; }

private:
    void Serve();

    std::function<void(int)> fHandle;
    int fListener = -1;
    int fWake[2] = { -1, -1 };
    uint16_t fPort = 0;
    std::atomic<int> fConnections { 0 };
    std::thread fThread;
};

// A socket listening on a free loopback port, or -1.
int Listen(uint16_t* port);
// A socket connected to the loopback port, or -1.
int ConnectLoopback(uint16_t port);
// Reads exactly size bytes and appends them to bytes; false when the peer closed or stop
// became readable.
bool ReadExactly(int socket, int stop, size_t size, std::string* bytes);
bool WriteAll(int socket, const void* data, size_t size);
// Waits until the peer closes the connection or stop becomes readable.
void WaitForClose(int socket, int stop);
// A loopback port that nothing listens on now.
uint16_t FreePort();

} // namespace peers
