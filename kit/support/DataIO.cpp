/*
 * Implements the kit's byte streams. BDataIO adds exact-length loops over the subclass's Read and
 * Write, and BPositionIO maps those onto ReadAt and WriteAt at a position it then advances.
 * BMemoryIO and BMallocIO keep their data in memory, track its length apart from their capacity
 * and resolve seeks through ResolveSeek against that length. Positions past the end are accepted:
 * reads there return 0, while a BMallocIO write there grows the buffer and zero-fills the gap.
 */
#include <DataIO.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Resolves a seek request to an absolute position, or a negative status.
off_t ResolveSeek(off_t position, uint32 seekMode, off_t current, off_t end)
{
    off_t base = 0;
    switch (seekMode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = current;
        break;
    case SEEK_END:
        base = end;
        break;
    default:
        return B_BAD_VALUE;
    }
    off_t result = 0;
    // Overflow of base plus offset and any negative result are both rejected, so a stored position
    // is never negative, while seeking past the end is allowed. Example: SEEK_END with -10 on 100
    // bytes gives 90.
    if (__builtin_add_overflow(base, position, &result) || result < 0)
        return B_BAD_VALUE;
    return result;
}

} // namespace

// #pragma mark - BDataIO

BDataIO::~BDataIO() = default;

// Nothing is buffered at this level, so there is nothing to flush.
status_t BDataIO::Flush()
{
    return B_OK;
}

namespace {

// Repeats a transfer until size bytes are done, an error comes back, or a call moves
// nothing (then shortStatus).
template <typename Transfer>
status_t TransferExactly(size_t size, size_t* transferred, status_t shortStatus, Transfer transfer)
{
    size_t done = 0;
    status_t result = B_OK;
    // Each call asks only for what is left, starting done bytes in; a call moving 0 stops the
    // loop, since repeating it would spin. Example: 10 bytes requested, calls moving 6 then 0 give
    // B_PARTIAL_READ with 6 reported.
    while (done < size) {
        ssize_t count = transfer(done);
        if (count < 0) {
            result = status_t(count);
            break;
        }
        if (count == 0) {
            result = shortStatus;
            break;
        }
        done += size_t(count);
    }
    // The count is reported on error as well, so callers learn how much moved before the failure.
    if (transferred != nullptr)
        *transferred = done;
    return result;
}

} // namespace

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
    char* out = static_cast<char*>(buffer);
    return TransferExactly(size, bytesRead, B_PARTIAL_READ,
        [&](size_t done) { return Read(out + done, size - done); });
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
    const char* in = static_cast<const char*>(buffer);
    return TransferExactly(size, bytesWritten, B_PARTIAL_WRITE,
        [&](size_t done) { return Write(in + done, size - done); });
}

// #pragma mark - BPositionIO

BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t count = ReadAt(position, buffer, size);
    // The position advances only by what moved; an error or a count of 0 leaves it unchanged.
    if (count > 0)
        Seek(position + count, SEEK_SET);
    return count;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t count = WriteAt(position, buffer, size);
    if (count > 0)
        Seek(position + count, SEEK_SET);
    return count;
}

status_t BPositionIO::SetSize(off_t)
{
    return B_ERROR;
}

status_t BPositionIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    // Seeking is not const, but measuring leaves the position where it was.
    auto* self = const_cast<BPositionIO*>(this);
    off_t current = Position();
    if (current < 0)
        return status_t(current);
    // Measures by seeking to the end and back, since the base class has no other way to learn the
    // size.
    off_t end = self->Seek(0, SEEK_END);
    if (end < 0)
        return status_t(end);
    self->Seek(current, SEEK_SET);
    *size = end;
    return B_OK;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length)
    : fBuffer(static_cast<char*>(data))
    , fLength(data != nullptr ? length : 0)
    , fBufferSize(data != nullptr ? length : 0)
{
}

BMemoryIO::BMemoryIO(const void* data, size_t length)
    // The buffer is never written through: every write checks fReadOnly first.
    : fBuffer(static_cast<char*>(const_cast<void*>(data)))
    , fLength(data != nullptr ? length : 0)
    , fBufferSize(data != nullptr ? length : 0)
    , fReadOnly(true)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (uint64(position) >= fLength)
        return 0;
    // Reads stop at fLength, the end of the data, not at the buffer's capacity.
    size_t count = std::min(size, fLength - size_t(position));
    std::memcpy(buffer, fBuffer + position, count);
    return ssize_t(count);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    // Writes may extend the data up to fBufferSize but never beyond it; a write at or past
    // capacity moves nothing and returns 0, which WriteExactly reports as B_PARTIAL_WRITE.
    if (uint64(position) >= fBufferSize)
        return 0;
    size_t count = std::min(size, fBufferSize - size_t(position));
    std::memcpy(fBuffer + position, buffer, count);
    // Writing inside the data never shrinks it. Example: 10 bytes of data in a 16-byte buffer, 4
    // written at 8: fLength becomes 12.
    fLength = std::max(fLength, size_t(position) + count);
    return ssize_t(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
    off_t result = ResolveSeek(position, seekMode, fPosition, off_t(fLength));
    if (result >= 0)
        fPosition = result;
    return result;
}

off_t BMemoryIO::Position() const
{
    return fPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (size < 0 || uint64(size) > fBufferSize)
        return B_BAD_VALUE;
    fLength = size_t(size);
    return B_OK;
}

// #pragma mark - BMallocIO

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    std::free(fData);
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (uint64(position) >= fLength)
        return 0;
    size_t count = std::min(size, fLength - size_t(position));
    std::memcpy(buffer, fData + position, count);
    return ssize_t(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    size_t end = 0;
    // The end of the write must not wrap and must fit in ssize_t, the same bound SetSize enforces.
    if (__builtin_add_overflow(size_t(position), size, &end)
        || end > size_t(std::numeric_limits<ssize_t>::max()))
        return B_BAD_VALUE;
    if (end > fLength) {
        status_t status = SetSize(off_t(end));
        if (status != B_OK)
            return status;
    }
    // The write leaves fPosition alone; only the BPositionIO Write wrapper moves it.
    std::memcpy(fData + position, buffer, size);
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
    off_t result = ResolveSeek(position, seekMode, fPosition, off_t(fLength));
    if (result >= 0)
        fPosition = result;
    return result;
}

off_t BMallocIO::Position() const
{
    return fPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0 || uint64(size) > uint64(std::numeric_limits<ssize_t>::max()))
        return B_BAD_VALUE;
    // Shrinking to zero frees the buffer, which is why Buffer returns null for an empty stream.
    if (size == 0) {
        std::free(fData);
        fData = nullptr;
        fLength = 0;
        fAllocated = 0;
        return B_OK;
    }
    status_t status = Reserve(size_t(size));
    if (status != B_OK)
        return status;
    // Bytes between the old end and the new one read as zeros.
    if (size_t(size) > fLength)
        std::memset(fData + fLength, 0, size_t(size) - fLength);
    fLength = size_t(size);
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
    fBlockSize = blockSize > 0 ? blockSize : 1;
}

const void* BMallocIO::Buffer() const
{
    return fData;
}

size_t BMallocIO::BufferLength() const
{
    return fLength;
}

status_t BMallocIO::Reserve(size_t size)
{
    if (size <= fAllocated)
        return B_OK;
    // Rounds up to whole blocks: with 256-byte blocks, 300 bytes needs 2 blocks, or 512 bytes.
    size_t blocks = size / fBlockSize + (size % fBlockSize != 0 ? 1 : 0);
    size_t allocation = 0;
    if (__builtin_mul_overflow(blocks, fBlockSize, &allocation))
        return B_NO_MEMORY;
    // Grow at least geometrically so that many small writes stay linear overall.
    allocation = std::max(allocation, std::min(fAllocated * 2, size_t(1) << 40));
    // realloc leaves the old buffer in place on failure, and fData is not overwritten, so the
    // stream keeps its data when B_NO_MEMORY is returned.
    void* data = std::realloc(fData, allocation);
    if (data == nullptr)
        return B_NO_MEMORY;
    fData = static_cast<char*>(data);
    fAllocated = allocation;
    return B_OK;
}
