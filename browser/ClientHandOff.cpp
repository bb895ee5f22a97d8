// The client is a kit program when one is recorded for its signature: the registrar starts
// it or hands the message to the running copy. Otherwise the desktop's "hotline:"
// application gets the server's address on its command line, without the password; with
// neither, the request is dropped, as when the client cannot be started.

#include <ClientHandOff.h>

#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <SchemeHandler.h>

#include <cstdio>
#include <cstring>

namespace {

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// Every byte but the unreserved ones as %XX, so a login or an address can neither end
// the part of the address it stands in nor add another.
void AppendEscaped(BString& out, const char* text)
{
    for (const char* c = text; *c != '\0'; c++) {
        const auto byte = static_cast<unsigned char>(*c);
        if (IsUnreserved(byte)) {
            out << *c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            out << escaped;
        }
    }
}

// An IPv6 literal (at least two colons, hexadecimal digits and dots) goes in brackets;
// anything else is a host name or an IPv4 address.
bool IsIPv6Literal(const char* address)
{
    int colons = 0;
    for (const char* c = address; *c != '\0'; c++) {
        if (std::strchr("0123456789abcdefABCDEF:.", *c) == nullptr)
            return false;
        if (*c == ':')
            colons++;
    }
    return colons >= 2;
}

bool HasKitClient()
{
    entry_ref client;
    return be_roster->FindApp(kClientSignature, &client) == B_OK;
}

} // namespace

BString ClientAddress(const BMessage& handOff)
{
    const char* address = handOff.FindString("address");
    if (address == nullptr || *address == '\0')
        return BString();
    BString url("hotline://");
    const char* login = handOff.FindString("login");
    if (login != nullptr && *login != '\0') {
        AppendEscaped(url, login);
        url << "@";
    }
    if (IsIPv6Literal(address))
        url << "[" << address << "]";
    else
        AppendEscaped(url, address);
    int16 port = 0;
    if (handOff.FindInt16("port", &port) == B_OK)
        url << ":" << static_cast<uint32>(static_cast<uint16>(port));
    return url;
}

void LaunchHandOff(BMessage* handOff)
{
    if (handOff == nullptr)
        return;
    if (HasKitClient()) {
        // The result does not matter: a client that cannot be started drops the request.
        be_roster->Launch(kClientSignature, handOff);
        return;
    }
    const BString url = ClientAddress(*handOff);
    if (url.Length() > 0)
        launch_scheme_handler(url.String());
}

void RunningClientHandOff(BMessage* handOff)
{
    if (handOff == nullptr)
        return;
    if (!be_roster->IsRunning(kClientSignature)) {
        LaunchHandOff(handOff);
        return;
    }
    BMessenger client(kClientSignature, be_roster->TeamFor(kClientSignature));
    client.SendMessage(handOff, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
}
