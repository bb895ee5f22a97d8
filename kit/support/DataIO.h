// Byte streams of the kit: BDataIO (sequential), BPositionIO (random access), and the
// memory-backed BMemoryIO and BMallocIO.
#pragma once

#include <SupportDefs.h>

#include <cstdio>

// A sequential stream of bytes. Read and Write return the byte count moved (0 at the end
// of the data) or a negative status.
class BDataIO {
public:
    BDataIO() = default;
    virtual ~BDataIO();

    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
    virtual status_t Flush();

    // Loop until the whole size has moved; a short stream gives B_PARTIAL_READ/WRITE
    // and sets *bytesMoved (when given) to what did move.
    status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
    status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);

    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;
};

// A stream with a position. Read and Write go through ReadAt and WriteAt at the current
// position and move it.
class BPositionIO : public BDataIO {
public:
    BPositionIO() = default;
    ~BPositionIO() override;

    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // `seekMode` is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position or an error.
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;
};

// A stream over a caller's buffer, which the caller keeps owning and which must outlive
// the stream. The data may shrink or grow up to the buffer's size; the const form is
// read-only.
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* data, size_t length);
    BMemoryIO(const void* data, size_t length);
    ~BMemoryIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;

private:
    char* fBuffer = nullptr;
    size_t fLength = 0; // bytes of data
    size_t fBufferSize = 0; // bytes the buffer can hold
    off_t fPosition = 0;
    bool fReadOnly = false;
};

// A stream over a buffer it allocates and grows itself, in steps of the block size.
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    ~BMallocIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;

    void SetBlockSize(size_t blockSize);
    // The data, owned by the stream; null while it is empty.
    const void* Buffer() const;
    size_t BufferLength() const;

private:
    [[nodiscard]] status_t Reserve(size_t size);

    char* fData = nullptr;
    size_t fLength = 0; // bytes of data
    size_t fAllocated = 0; // bytes allocated
    size_t fBlockSize = 256;
    off_t fPosition = 0;
};
