// An IPv4 address and port of the network kit, set from a host name, dotted text or a socket
// address. A value type: copies are independent.
#pragma once

#include <SupportDefs.h>
#include <socket.h>

class BNetAddress {
public:
    // A null host stands for any local address.
    BNetAddress(const char* host = nullptr, unsigned short port = 0);
    BNetAddress(const sockaddr_in& address);
    BNetAddress(in_addr address, int port = 0);
    BNetAddress(uint32 address, int port = 0); // network byte order
    virtual ~BNetAddress() = default;

    BNetAddress(const BNetAddress&) = default;
    BNetAddress& operator=(const BNetAddress&) = default;

    status_t InitCheck() const { return fStatus; }

    // Accepts dotted text or a host name, which is resolved here (this may block on DNS).
    // On failure the address stays as it was and InitCheck reports the failure.
    status_t SetTo(const char* host, unsigned short port);
    status_t SetTo(const sockaddr_in& address);
    status_t SetTo(in_addr address, int port);
    status_t SetTo(uint32 address = INADDR_ANY, int port = 0);

    // Writes the address as dotted text (no reverse look-up, which could stall on DNS) into
    // host, which must hold at least 16 bytes; either argument may be null.
    status_t GetAddr(char* host = nullptr, unsigned short* port = nullptr) const;
    status_t GetAddr(sockaddr_in& address) const;
    status_t GetAddr(in_addr& address, unsigned short* port = nullptr) const;

private:
    sockaddr_in fAddress {};
    status_t fStatus = B_NO_INIT;
};
