// Small socket helpers of the test peers: blocking reads and writes on loopback that give up
// when the peer's stop pipe becomes readable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace peers {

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
