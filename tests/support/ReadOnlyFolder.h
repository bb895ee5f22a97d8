// A folder in which nothing can be created, renamed or removed while the object lives, for
// every user: its write permission is taken away and, for root, whom permissions do not
// stop, the file system's immutable flag is set as well. Files already in it can still be
// read and written in place.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace test_support {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path)
        : fPath(path)
    {
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || chmod(path.c_str(), 0555) != 0)
            return;
        fMode = status.st_mode & 07777;
        fReadOnly = geteuid() != 0 || SetImmutable(true);
    }

    ~ReadOnlyFolder()
    {
        if (geteuid() == 0)
            SetImmutable(false);
        if (fMode != 0)
            chmod(fPath.c_str(), fMode);
    }

    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder could not be made read-only (a file system without the
    // immutable flag, or root without the right to set it): the test cannot run.
    bool IsReadOnly() const { return fReadOnly; }

private:
    bool SetImmutable(bool immutable) const
    {
        int fd = open(fPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    std::string fPath;
    mode_t fMode = 0;
    bool fReadOnly = false;
};

} // namespace test_support
