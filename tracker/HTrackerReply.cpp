#include <HTrackerReply.h>

#include <cstring>

namespace {

uint16 ReadUInt16(const uint8* bytes)
{
    return static_cast<uint16>((bytes[0] << 8) | bytes[1]);
}

} // namespace

const uint8 HTrackerReply::kRequest[kRequestSize] = { 'H', 'T', 'R', 'K', 0x00, 0x01 };

HTrackerReply::HTrackerReply(HByteSource& source)
    : fSource(source)
{
}

bool HTrackerReply::ReadHeader()
{
    uint8 header[kHeaderSize];
    if (!fSource.ReadExactly(header, sizeof(header))) {
        fFailed = true;
        return false;
    }
    // Magic, version, message type and data length say nothing the client needs; the
    // server count comes twice and the first one counts.
    fCount = ReadUInt16(header + 10);
    fRemaining = fCount;
    return true;
}

HTrackerReply::Step HTrackerReply::Next(HServerEntry* entry)
{
    if (fFailed)
        return kFailed;
    if (fRemaining == 0)
        return kEnd;

    uint8 fixed[10];
    for (;;) {
        if (!fSource.ReadExactly(fixed, 4)) {
            fFailed = true;
            return kFailed;
        }
        // No server address begins with 0: this is the header of the next batch, laid out
        // like the second half of the reply header. Its counts are not read. Batches are
        // many servers long, so a tracker that sends more headers than servers is not
        // sending a list at all.
        if (fixed[0] != 0)
            break;
        uint8 rest[4];
        if (++fBatchHeaders > fCount || !fSource.ReadExactly(rest, sizeof(rest))) {
            fFailed = true;
            return kFailed;
        }
    }
    // Port, users and two reserved bytes.
    if (!fSource.ReadExactly(fixed + 4, 6) || !ReadText(entry->name)
        || !ReadText(entry->description)) {
        fFailed = true;
        return kFailed;
    }
    std::memcpy(&entry->address, fixed, 4);
    entry->port = ReadUInt16(fixed + 4);
    entry->users = ReadUInt16(fixed + 6);
    fRemaining--;
    return kEntry;
}

// A length byte, then as many bytes of text, into a buffer of 256.
bool HTrackerReply::ReadText(char* text)
{
    uint8 length = 0;
    if (!fSource.ReadExactly(&length, 1) || !fSource.ReadExactly(text, length))
        return false;
    text[length] = '\0';
    return true;
}

HMemorySource::HMemorySource(const void* data, size_t size)
    : fData(static_cast<const uint8*>(data))
    , fSize(size)
{
}

bool HMemorySource::ReadExactly(void* buffer, size_t size)
{
    if (size > fSize - fPosition)
        return false;
    if (size > 0)
        std::memcpy(buffer, fData + fPosition, size);
    fPosition += size;
    return true;
}
