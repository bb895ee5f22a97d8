/*
 * Runs a scripted SOCKS5 server for tests on a peers::LoopbackServer, whose handler reads each
 * client's greeting, optional user and password message and connect request in turn and answers
 * each as the FirewallScript says. Every step read is stored under fLock, both in its own string
 * and appended to fReceived, so a test thread can read them while a handler runs. When the connect
 * is granted it opens a loopback connection to the script's relay port, sends the reply and then
 * copies bytes both ways until either side closes or the server stops.
 */
#include "FakeFirewall.h"

#include "PeerSockets.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FakeFirewall::FakeFirewall(FirewallScript script)
    : fScript(std::move(script))
{
    // The server starts in the constructor body, after every member is built, since the handler
    // uses fScript and the recorded strings.
    fServer.Start([this](int client) { Handle(client); });
}

FakeFirewall::~FakeFirewall()
{
    // Stops the server in the body, while every member the handler uses still exists.
    fServer.Stop();
}

std::string FakeFirewall::Greeting() const
{
    std::lock_guard locker(fLock);
    return fGreeting;
}

std::string FakeFirewall::Authentication() const
{
    std::lock_guard locker(fLock);
    return fAuthentication;
}

std::string FakeFirewall::ConnectRequest() const
{
    std::lock_guard locker(fLock);
    return fConnectRequest;
}

std::string FakeFirewall::Received() const
{
    std::lock_guard locker(fLock);
    return fReceived;
}

void FakeFirewall::Record(std::string* step, const std::string& bytes)
{
    std::lock_guard locker(fLock);
    *step = bytes;
    // fReceived keeps every step in arrival order, while the step string keeps only the latest
    // message of that step.
    fReceived += bytes;
}

bool FakeFirewall::Reply(int client, const std::string& bytes)
{
    if (!fScript.pieces)
        return peers::WriteAll(client, bytes.data(), bytes.size());
    for (char byte : bytes) {
        if (!peers::WriteAll(client, &byte, 1))
            return false;
        // A pause of two milliseconds after each byte makes the client see the reply in separate
        // pieces rather than one read.
        usleep(2000);
    }
    return true;
}

void FakeFirewall::Handle(int client)
{
    // The stop descriptor goes to every read and wait, and Relay polls it to learn that the server
    // is stopping.
    const int stop = fServer.StopSignal();
    // Greeting: version, method count, methods.
    std::string greeting;
    // The reads add to the same string, so greeting[1], the method count, stays in place; with
    // count 2 the full greeting is four bytes.
    if (!peers::ReadExactly(client, stop, 2, &greeting)
        || !peers::ReadExactly(client, stop, uint8_t(greeting[1]), &greeting))
        return;
    Record(&fGreeting, greeting);
    if (fScript.silent)
        return peers::WaitForClose(client, stop);
    if (fScript.closeAt == "greeting" || !Reply(client, { char(0x05), char(fScript.method) }))
        return;
    if (fScript.method == 0xFF)
        return peers::WaitForClose(client, stop);

    if (fScript.method == 0x02) {
        // Version, user name, password; each text after its length byte.
        std::string message;
        // The second read takes the user name plus the password length byte that follows, so
        // message.back() is that length; for user "bob" it reads 2, then 4, then the password's
        // bytes.
        if (!peers::ReadExactly(client, stop, 2, &message)
            || !peers::ReadExactly(client, stop, uint8_t(message[1]) + 1, &message)
            || !peers::ReadExactly(client, stop, uint8_t(message.back()), &message))
            return;
        Record(&fAuthentication, message);
        if (fScript.closeAt == "auth" || !Reply(client, { char(0x01), char(fScript.authStatus) }))
            return;
        if (fScript.authStatus != 0)
            return peers::WaitForClose(client, stop);
    }

    // Connect request: version, command, reserved, address type, address, port.
    std::string request;
    // request[3] is the address type; each case sets the bytes still to read, including the two
    // port bytes.
    if (!peers::ReadExactly(client, stop, 4, &request))
        return;
    size_t rest = 0;
    switch (uint8_t(request[3])) {
    case 0x01:
        rest = 4 + 2;
        break;
    case 0x04:
        rest = 16 + 2;
        break;
    case 0x03:
        if (!peers::ReadExactly(client, stop, 1, &request))
            return;
        // For a domain name the extra length byte lands at index 4, so a name of 9 bytes leaves 11
        // to read.
        rest = uint8_t(request[4]) + 2;
        break;
    default:
        return;
    }
    if (!peers::ReadExactly(client, stop, rest, &request))
        return;
    Record(&fConnectRequest, request);
    if (fScript.closeAt == "connect")
        return;

    // The reply echoes version 5 with the scripted code and address type, then a loopback address
    // of that type and a fixed two-byte port.
    std::string reply { char(0x05), char(fScript.connectCode), char(0x00),
        char(fScript.boundType) };
    switch (fScript.boundType) {
    case 0x03:
        reply += char(9);
        reply += "localhost";
        break;
    case 0x04:
        reply += std::string(15, '\0') + char(1);
        break;
    default:
        reply += std::string { char(127), char(0), char(0), char(1) };
        break;
    }
    reply += std::string { char(0x12), char(0x34) };
    if (fScript.connectCode != 0) {
        // A refused connect sends its reply whether or not the write succeeds and then waits for
        // the client to hang up.
        Reply(client, reply);
        return peers::WaitForClose(client, stop);
    }
    // The target is connected before the reply is sent, so if the relay port cannot be reached the
    // client gets no reply at all.
    const int target = peers::ConnectLoopback(fScript.relayPort);
    if (target < 0)
        return;
    if (Reply(client, reply))
        Relay(client, target);
    close(target);
}

void FakeFirewall::Relay(int client, int target)
{
    for (;;) {
        pollfd fds[3]
            = { { client, POLLIN, 0 }, { target, POLLIN, 0 }, { fServer.StopSignal(), POLLIN, 0 } };
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A stop ends the relay at once, even with data still waiting on either side.
        if ((fds[2].revents & POLLIN) != 0)
            return;
        for (int side = 0; side < 2; side++) {
            if (fds[side].revents == 0)
                continue;
            char buffer[16384];
            const ssize_t count = recv(fds[side].fd, buffer, sizeof(buffer), 0);
            // A nonzero revents also covers hang-up and error, where recv returns 0 or less and
            // ends the relay; either failed direction ends both.
            if (count <= 0 || !peers::WriteAll(fds[1 - side].fd, buffer, size_t(count)))
                return;
        }
    }
}
