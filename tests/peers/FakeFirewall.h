// A SOCKS5 firewall on a loopback port that records what a client sends and answers as it is
// told: the method it chooses, the authentication status, the connect reply's code and bound
// address type, replies in small pieces, or a close after any step. On success it relays the
// connection to a loopback port, whatever address the client asked for.
#pragma once

#include "PeerSockets.h"

#include <cstdint>
#include <mutex>
#include <string>

struct FirewallScript {
    uint8_t method = 0x00; // the method chosen; 0xFF refuses every method
    uint8_t authStatus = 0x00;
    uint8_t connectCode = 0x00;
    uint8_t boundType = 0x01; // 0x01 IPv4, 0x03 domain name, 0x04 IPv6
    bool pieces = false; // write each reply a byte at a time
    // Close the connection once this step's reply would be due: "greeting", "auth",
    // "connect"; empty for none.
    std::string closeAt;
    // Say nothing after the greeting, until the client closes.
    bool silent = false;
    uint16_t relayPort = 0; // where a granted connection goes
};

class FakeFirewall {
public:
    explicit FakeFirewall(FirewallScript script);
    ~FakeFirewall();

    FakeFirewall(const FakeFirewall&) = delete;
    FakeFirewall& operator=(const FakeFirewall&) = delete;

    uint16_t Port() const { return fServer.Port(); }
    // What the client sent, step by step (empty when the step never came).
    std::string Greeting() const;
    std::string Authentication() const;
    std::string ConnectRequest() const;
    // Every byte the client sent before the relay began.
    std::string Received() const;
    int Connections() const { return fServer.Connections(); }

private:
    void Handle(int client);
    bool Reply(int client, const std::string& bytes);
    void Relay(int client, int target);
    void Record(std::string* step, const std::string& bytes);

    FirewallScript fScript;
    mutable std::mutex fLock;
    std::string fGreeting;
    std::string fAuthentication;
    std::string fConnectRequest;
    std::string fReceived;
    peers::LoopbackServer fServer;
};
