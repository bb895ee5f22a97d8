// Addresses handed to the desktop's application for their scheme ("hotline://...",
// "irc://..."), which the desktop records as the type "x-scheme-handler/<scheme>". A kit
// extension: the platform has no such call.
#pragma once

#include <SupportDefs.h>

// Whether the desktop has an application for scheme ("hotline", without the colon).
bool has_scheme_handler(const char* scheme);

// Starts the desktop's application for the scheme of address with address as its argument.
// The desktop starts it without a shell, so the address reaches it as one word whatever it
// holds; note that a program's arguments are visible to every local user, so an address
// must not carry secrets. Returns B_OK once the application has been started, B_BAD_VALUE
// when address has no scheme, B_LAUNCH_FAILED_NO_PREFERRED_APP when no application takes
// the scheme and B_LAUNCH_FAILED when the desktop cannot start it. Nothing waits for the
// application.
status_t launch_scheme_handler(const char* address);
