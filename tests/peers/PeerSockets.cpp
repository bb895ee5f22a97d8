/*
 * Starts and stops a loopback server thread and provides blocking socket helpers that give up on a
 * stop. Start opens a listener on a free loopback port and a self-pipe, then runs Serve on a
 * thread. Serve accepts one client at a time, runs the handler on it and closes it. Stop writes
 * one byte to the pipe and never reads it. That ends Serve's poll and also keeps StopSignal
 * readable, so WaitReadable, and through it ReadExactly and WaitForClose, return false from then
 * on.
 */
#include "PeerSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peers {

void LoopbackServer::Start(std::function<void(int client)> handle)
{
    fHandle = std::move(handle);
    fListener = Listen(&fPort);
    // With no pipe, StopSignal is -1 and WaitReadable polls the socket alone.
    if (pipe(fWake) != 0)
        fWake[0] = fWake[1] = -1;
    // Started only after fHandle and fListener are set, because Serve reads both.
    fThread = std::thread([this] { Serve(); });
}

void LoopbackServer::Stop()
{
    // Makes Stop safe when Start was never called, and a no-op the second time, when the
    // destructor calls it again.
    if (!fThread.joinable())
        return;
    if (fWake[1] >= 0) [[maybe_unused]]
        auto written = write(fWake[1], "x", 1);
    // Joined before closing, so Serve never polls a closed descriptor.
    fThread.join();
    close(fListener);
    close(fWake[0]);
    close(fWake[1]);
    fListener = fWake[0] = fWake[1] = -1;
}

void LoopbackServer::Serve()
{
    for (;;) {
        pollfd fds[2] = { { fListener, POLLIN, 0 }, { fWake[0], POLLIN, 0 } };
        // The wake check comes first even when a client is also pending, so a stop always wins.
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0)
            return;
        const int client = accept(fListener, nullptr, nullptr);
        if (client < 0)
            continue;
        fConnections++;
        // Runs on the server thread; later clients wait in the listen backlog of 16 until it
        // returns.
        fHandle(client);
        close(client);
    }
}

} // namespace peers

namespace peers {

namespace {

    sockaddr_in Loopback(uint16_t port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    // Waits until socket is readable; false when stop is readable first.
    bool WaitReadable(int socket, int stop)
    {
        pollfd fds[2] = { { socket, POLLIN, 0 }, { stop, POLLIN, 0 } };
        int count;
        do
            count = poll(fds, stop >= 0 ? 2 : 1, -1);
        while (count < 0 && errno == EINTR);
        // True only when poll succeeded and stop is not readable; if both are readable, the stop
        // wins. EINTR is retried.
        return count > 0 && (stop < 0 || (fds[1].revents & POLLIN) == 0);
    }

} // namespace

int Listen(uint16_t* port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose; getsockname reads the chosen port back. On failure *port is
    // left unchanged.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || listen(listener, 16) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

int ConnectLoopback(uint16_t port)
{
    const int connection = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (connection >= 0
        && connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        return connection;
    if (connection >= 0)
        close(connection);
    return -1;
}

bool ReadExactly(int socket, int stop, size_t size, std::string* bytes)
{
    while (size > 0) {
        if (!WaitReadable(socket, stop))
            return false;
        char buffer[4096];
        // Never asks for more than what remains, so a 6-byte request leaves any later bytes in the
        // socket.
        const ssize_t count = recv(socket, buffer, std::min(size, sizeof(buffer)), 0);
        // Zero means the peer closed. Bytes read before that stay appended in bytes.
        if (count <= 0)
            return false;
        bytes->append(buffer, size_t(count));
        size -= size_t(count);
    }
    return true;
}

bool WriteAll(int socket, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE.
        const ssize_t count = send(socket, bytes, size, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        size -= size_t(count);
    }
    return true;
}

void WaitForClose(int socket, int stop)
{
    for (;;) {
        if (!WaitReadable(socket, stop))
            return;
        char buffer[256];
        // Incoming data is discarded; only a close or an error ends the wait.
        if (recv(socket, buffer, sizeof(buffer), 0) <= 0)
            return;
    }
}

uint16_t FreePort()
{
    uint16_t port = 0;
    // Binds port 0 only to learn a free number, then closes the socket so nothing listens on it.
    const int listener = Listen(&port);
    if (listener >= 0)
        close(listener);
    return port;
}

} // namespace peers
