// The socket interface as the network kit's callers include it: BSD sockets and the IPv4
// address helpers. inet_addr and inet_ntoa are the C library's own: inet_addr gives all ones
// (INADDR_NONE, 255.255.255.255) for text that is not a dotted address, and inet_ntoa writes
// dotted text into a buffer of the calling thread.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
