/*
 * Implements BNetAddress. Every setter ends in the uint32 or sockaddr_in form of SetTo, which
 * fills fAddress and records the outcome in fStatus. Host text is first tried as a dotted IPv4
 * address with inet_aton, and only then resolved with getaddrinfo limited to IPv4. The getters
 * refuse with the stored status until a SetTo has succeeded. So an address still at B_NO_INIT, or
 * one whose last lookup failed, hands out nothing, even though fAddress may still hold an older
 * value.
 */
#include <NetAddress.h>

#include <cstring>
#include <netdb.h>

BNetAddress::BNetAddress(const char* host, unsigned short port)
{
    // The family is set first so that, when SetTo cannot resolve host and leaves fAddress
    // untouched, the stored address is still an AF_INET one.
    fAddress.sin_family = AF_INET;
    if (host == nullptr)
        SetTo(static_cast<uint32>(htonl(INADDR_ANY)), port);
    else
        SetTo(host, port);
}

BNetAddress::BNetAddress(const sockaddr_in& address)
{
    SetTo(address);
}

BNetAddress::BNetAddress(in_addr address, int port)
{
    SetTo(address, port);
}

BNetAddress::BNetAddress(uint32 address, int port)
{
    SetTo(address, port);
}

status_t BNetAddress::SetTo(const char* host, unsigned short port)
{
    // A null host binds to any local address, as the constructor does.
    if (host == nullptr)
        return SetTo(static_cast<uint32>(htonl(INADDR_ANY)), port);

    in_addr address {};
    if (inet_aton(host, &address) == 0) {
        addrinfo hints {};
        // Only IPv4 results fit a sockaddr_in. SOCK_STREAM keeps the list from repeating one
        // address for each socket type.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* results = nullptr;
        const int error = getaddrinfo(host, nullptr, &hints, &results);
        if (error != 0 || results == nullptr) {
            // Running out of memory is reported as such. Any other failure, including an empty
            // result list, becomes B_NAME_NOT_FOUND, and fAddress keeps its earlier value.
            fStatus = error == EAI_MEMORY ? B_NO_MEMORY : B_NAME_NOT_FOUND;
            return fStatus;
        }
        // The first result wins. Its address is copied out before freeaddrinfo releases the list.
        address = reinterpret_cast<const sockaddr_in*>(results->ai_addr)->sin_addr;
        freeaddrinfo(results);
    }
    return SetTo(address, port);
}

status_t BNetAddress::SetTo(const sockaddr_in& address)
{
    // Anything but an IPv4 socket address is refused, and fAddress stays as it was.
    if (address.sin_family != AF_INET) {
        fStatus = B_BAD_VALUE;
        return fStatus;
    }
    fAddress = address;
    fStatus = B_OK;
    return fStatus;
}

status_t BNetAddress::SetTo(in_addr address, int port)
{
    return SetTo(static_cast<uint32>(address.s_addr), port);
}

status_t BNetAddress::SetTo(uint32 address, int port)
{
    // Zeroing first clears sin_zero and any earlier port. address is stored as given, already in
    // network byte order.
    fAddress = {};
    fAddress.sin_family = AF_INET;
    fAddress.sin_addr.s_addr = address;
    // Only the port is converted. The cast keeps its low 16 bits, so 65536 is stored as port 0.
    fAddress.sin_port = htons(static_cast<uint16>(port));
    fStatus = B_OK;
    return fStatus;
}

status_t BNetAddress::GetAddr(char* host, unsigned short* port) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (host != nullptr && inet_ntop(AF_INET, &fAddress.sin_addr, host, INET_ADDRSTRLEN) == nullptr)
        return B_ERROR;
    if (port != nullptr)
        *port = ntohs(fAddress.sin_port);
    return B_OK;
}

status_t BNetAddress::GetAddr(sockaddr_in& address) const
{
    if (fStatus != B_OK)
        return fStatus;
    address = fAddress;
    return B_OK;
}

status_t BNetAddress::GetAddr(in_addr& address, unsigned short* port) const
{
    if (fStatus != B_OK)
        return fStatus;
    address = fAddress.sin_addr;
    if (port != nullptr)
        *port = ntohs(fAddress.sin_port);
    return B_OK;
}
