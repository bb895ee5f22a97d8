// Feeds arbitrary bytes to the tracker reply reader as if a tracker had sent them. Whatever
// comes, the reader must end, never post more servers than the header announced, and hand
// out only terminated texts that fit their buffers.
#include <HTrackerReply.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HMemorySource source(data, size);
    HTrackerReply reply(source);
    if (!reply.ReadHeader())
        return 0;

    HServerEntry entry;
    uint32 entries = 0;
    HTrackerReply::Step step;
    while ((step = reply.Next(&entry)) == HTrackerReply::kEntry) {
        entries++;
        if (entries > reply.Count())
            std::abort();
        if (std::memchr(entry.name, '\0', sizeof(entry.name)) == nullptr
            || std::memchr(entry.description, '\0', sizeof(entry.description)) == nullptr)
            std::abort();
        // No server address begins with 0: such bytes open a batch header.
        if (reinterpret_cast<const uint8*>(&entry.address)[0] == 0)
            std::abort();
    }
    if (step == HTrackerReply::kEnd && (entries != reply.Count() || reply.Remaining() != 0))
        std::abort();
    // Once ended, the reader stays ended.
    if (reply.Next(&entry) != step)
        std::abort();
    return 0;
}
