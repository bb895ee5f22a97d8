// The hand-off of a server to the Hotline client: the hand-off message (B_REFS_RECEIVED
// with "address", "port", "login" and "password") goes to the kit program recorded for the
// client's signature, and, when none is, to the desktop's application for "hotline:"
// addresses. The caller keeps the message; nothing waits for the client.
#pragma once

#include <String.h>

class BMessage;

// The Hotline client's signature.
constexpr char kClientSignature[] = "application/x-vnd.quenvale-velloran";

// Starts the client with handOff as its first message; a client that runs already and
// launches once takes it instead.
void LaunchHandOff(BMessage* handOff);
// Sends handOff to the running client, or launches it as LaunchHandOff does.
void RunningClientHandOff(BMessage* handOff);

// The address handed to the desktop's "hotline:" application for handOff:
// "hotline://[login@]address:port", escaped. The password never goes into it: an
// application's arguments are visible to every local user. Empty when handOff has no
// address.
BString ClientAddress(const BMessage& handOff);
