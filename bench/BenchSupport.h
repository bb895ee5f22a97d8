// What several benchmarks share: the bare baseline's way of reading a tracker's reply (a
// plain socket read a buffer at a time, parsed into compact records), and the heap and
// processor figures read from the process itself.
#pragma once

#include <PeerSockets.h>

#include <HTrackerReply.h>

#include <OS.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

// Bytes of the heap in use now.
inline size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Processor time of the whole process so far, in microseconds.
inline bigtime_t ProcessCpu()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A plain socket read a buffer at a time.
class SocketSource final : public HByteSource {
public:
    explicit SocketSource(int socket)
        : fSocket(socket)
    {
    }

    bool ReadExactly(void* buffer, size_t size) override
    {
        auto* target = static_cast<char*>(buffer);
        while (size > 0) {
            if (fStart == fEnd) {
                const ssize_t received = recv(fSocket, fBuffer, sizeof(fBuffer), 0);
                if (received <= 0)
                    return false;
                fStart = 0;
                fEnd = size_t(received);
            }
            const size_t count = std::min(size, fEnd - fStart);
            std::memcpy(target, fBuffer + fStart, count);
            fStart += count;
            target += count;
            size -= count;
        }
        return true;
    }

private:
    int fSocket;
    char fBuffer[16384];
    size_t fStart = 0;
    size_t fEnd = 0;
};

// What a server is once read: as little as a list of them needs.
struct Compact {
    uint32 address;
    uint16 port;
    uint16 users;
    std::string name;
    std::string description;
};

// Connects to the tracker on loopback, asks, tells begin how many servers the reply
// announces and take each entry read; false when the reply failed or ended early.
template <typename Begin, typename Take> bool ReadReply(uint16_t port, Begin begin, Take take)
{
    const int connection = peers::ConnectLoopback(port);
    if (connection < 0)
        return false;
    peers::WriteAll(connection, HTrackerReply::kRequest, HTrackerReply::kRequestSize);
    SocketSource source(connection);
    HTrackerReply reply(source);
    bool done = false;
    if (reply.ReadHeader()) {
        begin(reply.Count());
        HServerEntry entry;
        HTrackerReply::Step step;
        while ((step = reply.Next(&entry)) == HTrackerReply::kEntry)
            take(entry);
        done = step == HTrackerReply::kEnd;
    }
    close(connection);
    return done;
}

} // namespace bench
