// A file descriptor closed when it goes out of scope. Not part of the kit's API.
#pragma once

#include <unistd.h>

namespace BPrivate {

class FileDescriptor final {
public:
    explicit FileDescriptor(int fd = -1)
        : fFd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fFd >= 0)
            close(fFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fFd; }
    // Closes the descriptor held and holds fd instead.
    void Reset(int fd = -1)
    {
        if (fFd >= 0)
            close(fFd);
        fFd = fd;
    }
    // Gives the descriptor up without closing it.
    int Release()
    {
        int fd = fFd;
        fFd = -1;
        return fd;
    }

private:
    int fFd;
};

} // namespace BPrivate
