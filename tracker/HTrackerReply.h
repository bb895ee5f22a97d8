// The reader of a tracker's reply: the header, then one server entry at a time, skipping the
// headers that open each further batch. It reads through a byte source, so the same code
// serves a network connection and a buffer of bytes.
#pragma once

#include <SupportDefs.h>

#include <cstddef>
#include <functional>
#include <utility>

// Where the reply's bytes come from.
class HByteSource {
public:
    virtual ~HByteSource() = default;
    // Fills buffer with exactly size bytes; false when the bytes cannot all come (the peer
    // closed, an error, a time-out). What was read before a failure is lost.
    [[nodiscard]] virtual bool ReadExactly(void* buffer, size_t size) = 0;

    // Called each time the source is about to wait for more bytes (none with an empty hook).
    void SetBeforeWaiting(std::function<void()> hook) { fBeforeWaiting = std::move(hook); }

protected:
    void BeforeWaiting()
    {
        if (fBeforeWaiting)
            fBeforeWaiting();
    }

private:
    std::function<void()> fBeforeWaiting;
};

// One server as the tracker describes it. The texts are NUL-terminated as they came, in the
// client's encoding; a NUL inside a text ends it early, as it always has.
struct HServerEntry {
    uint32 address = 0; // IPv4, network byte order (first byte of the dotted form first)
    uint16 port = 0;
    uint16 users = 0;
    char name[256] = {};
    char description[256] = {};
};

class HTrackerReply {
public:
    // Size of the request a client sends and of the header that opens the reply.
    static constexpr size_t kRequestSize = 6;
    static constexpr size_t kHeaderSize = 14;
    // The request: "HTRK" and protocol version 1.
    static const uint8 kRequest[kRequestSize];

    enum Step {
        kEntry, // an entry was read
        kEnd, // every announced server has come
        kFailed, // a read failed, or the tracker sent more batch headers than servers
    };

    explicit HTrackerReply(HByteSource& source);

    // Reads the reply header; false when it could not be read whole.
    [[nodiscard]] bool ReadHeader();
    // The number of servers the header announced.
    uint16 Count() const { return fCount; }
    // Servers still to come.
    uint16 Remaining() const { return fRemaining; }

    // Reads the next server entry into entry. Batch headers met where an entry is expected
    // are skipped; they do not count as servers. Once a step has failed, every later one
    // fails too.
    Step Next(HServerEntry* entry);

private:
    bool ReadText(char* text);

    HByteSource& fSource;
    uint16 fCount = 0;
    uint16 fRemaining = 0;
    uint32 fBatchHeaders = 0;
    bool fFailed = false;
};

// A byte source over a buffer in memory, for tests and for fuzzing.
class HMemorySource final : public HByteSource {
public:
    HMemorySource(const void* data, size_t size);
    bool ReadExactly(void* buffer, size_t size) override;

private:
    const uint8* fData;
    size_t fSize;
    size_t fPosition = 0;
};
