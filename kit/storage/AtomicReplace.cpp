// Whole-file replacement through a locked temporary file in the target's folder.
#include "AtomicReplace.h"
#include "FileDescriptor.h"

#include <Errors.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

    // As many links as the kernel follows before it calls it a loop.
    constexpr int kMostLinks = 40;
    // The six random characters match the six X's that mkostemp needs at the end of its template;
    // is_temporary_name and remove_stale_replacements expect exactly this shape.
    constexpr char kTemporaryInfix[] = ".tmp-";
    constexpr size_t kRandomLength = 6;

    status_t StatusFromErrno()
    {
        return kit_status_from_errno(errno);
    }

    std::string FolderOf(const std::string& path)
    {
        // "notes.txt" gives ".", "/notes.txt" gives "/", and "/home/a/notes.txt" gives "/home/a".
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ".";
        if (slash == 0)
            return "/";
        return path.substr(0, slash);
    }

    std::string LeafOf(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    status_t WriteWhole(int fd, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        size_t done = 0;
        while (done < size) {
            // A short write continues from where it stopped, and EINTR is retried. A write of zero
            // bytes ends with B_IO_ERROR instead of looping.
            ssize_t count = write(fd, bytes + done, size - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return count < 0 ? StatusFromErrno() : B_IO_ERROR;
            done += static_cast<size_t>(count);
        }
        return B_OK;
    }

    bool IsRandomCharacter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // The process's umask, read without changing it (umask() would, for a moment, for every
    // thread).
    mode_t CurrentUmask()
    {
        // Linux reports the mask as an octal "Umask:" line. If the file can't be read or has no
        // such line, 022 is used.
        FILE* status = fopen("/proc/self/status", "re");
        if (status == nullptr)
            return 022;
        char line[256];
        unsigned int mask = 022;
        while (fgets(line, sizeof(line), status) != nullptr) {
            if (sscanf(line, "Umask: %o", &mask) == 1)
                break;
        }
        fclose(status);
        return static_cast<mode_t>(mask & 0777);
    }

} // namespace

status_t replacement_target(const std::string& path, std::string* target)
{
    if (path.empty() || target == nullptr)
        return B_BAD_VALUE;
    std::string current = path;
    // Each pass checks one name, so a chain of 40 links ending at a file resolves, and a chain of
    // 41 returns B_LINK_LIMIT. A relative link is read against its own folder, so "/etc/a" holding
    // "b/c" leads to "/etc/b/c". A dangling link resolves to its missing destination.
    for (int links = 0; links <= kMostLinks; links++) {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return StatusFromErrno();
            // Nothing there yet: writing creates it.
            *target = current;
            return B_OK;
        }
        if (!S_ISLNK(status.st_mode)) {
            *target = current;
            return B_OK;
        }
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (length < 0)
            return StatusFromErrno();
        std::string content(buffer.data(), static_cast<size_t>(length));
        if (content.empty())
            return B_ENTRY_NOT_FOUND;
        current = content[0] == '/' ? content : FolderOf(current) + "/" + content;
    }
    return B_LINK_LIMIT;
}

// The leaf keeps NAME_MAX - 1 - 5 - 6 characters, which is 243 when NAME_MAX is 255. Longer leaves
// are cut there, so two long names that share those characters share a prefix.
std::string temporary_name_prefix(const std::string& target)
{
    // "." + leaf + infix + random characters must fit in one name.
    const size_t room = NAME_MAX - 1 - (sizeof(kTemporaryInfix) - 1) - kRandomLength;
    return "." + target.substr(0, room) + kTemporaryInfix;
}

status_t atomic_replace(const std::string& path, const void* data, size_t size, mode_t mode)
{
    replace_options options;
    options.mode = mode;
    return atomic_replace(path, data, size, options);
}

status_t atomic_replace(
    const std::string& path, const void* data, size_t size, const replace_options& options)
{
    if (data == nullptr && size > 0)
        return B_BAD_VALUE;
    std::string target = path;
    status_t status = B_OK;
    // Links are resolved only when replacing with followLinks set; otherwise the rename replaces
    // the link itself.
    if (options.replace && options.followLinks)
        status = replacement_target(path, &target);
    if (status != B_OK || target.empty())
        return status != B_OK ? status : B_BAD_VALUE;
    const std::string folder = FolderOf(target);

    // A new file gets the requested mode less the umask, so 0666 with umask 022 gives 0644.
    // Replacing a regular file keeps its permission bits, set-id and sticky bits included.
    mode_t mode = options.mode & ~CurrentUmask();
    struct stat old;
    if (lstat(target.c_str(), &old) == 0) {
        if (!options.replace)
            return B_FILE_EXISTS;
        if (S_ISREG(old.st_mode))
            mode = old.st_mode & 07777;
    }

    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkostemp fills in the X's in place and creates the file exclusively, leaving the real name
    // in temporary.
    std::string temporary
        = folder + "/" + temporary_name_prefix(LeafOf(target)) + std::string(kRandomLength, 'X');
    FileDescriptor fd(mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return StatusFromErrno();
    // Held until the file is renamed or removed, so a cleaner can tell a live writer's file
    // from one a killed writer left behind.
    while (flock(fd.Get(), LOCK_EX) != 0 && errno == EINTR) { }

    // Each step runs only if every step before it succeeded. The fsync puts the contents on disk
    // before any name points to them, and prepare sees the finished file under its temporary name.
    status = fchmod(fd.Get(), mode) == 0 ? B_OK : StatusFromErrno();
    if (status == B_OK)
        status = WriteWhole(fd.Get(), data, size);
    if (status == B_OK && fsync(fd.Get()) != 0)
        status = StatusFromErrno();
    if (status == B_OK && options.prepare)
        status = options.prepare(temporary, fd.Get());
    if (status == B_OK) {
        // Without replacing, the new file gets a second name, which fails if the target
        // appeared meanwhile; the temporary name goes below.
        const int placed = options.replace ? rename(temporary.c_str(), target.c_str())
                                           : link(temporary.c_str(), target.c_str());
        if (placed != 0)
            status = !options.replace && errno == EEXIST ? B_FILE_EXISTS : StatusFromErrno();
    }
    // The temporary name is removed on failure. After a link it is removed as well, since the file
    // lives on under the target's name.
    if (status != B_OK || !options.replace)
        unlink(temporary.c_str());
    if (status != B_OK)
        return status;
    // The lock goes with the descriptor once the file has its final name.
    if (close(fd.Release()) != 0)
        return StatusFromErrno();

    // Syncing the folder makes the rename itself durable; failure to open or sync the folder is
    // not reported.
    FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0)
        fsync(directory.Get());
    return B_OK;
}

bool is_temporary_name(const std::string& leaf)
{
    // True only for "." + text + infix + six letters or digits, with the last infix not at the
    // start: ".a.tmp-Ab3xZ9" passes and ".tmp-Ab3xZ9" does not.
    const size_t infix = leaf.rfind(kTemporaryInfix);
    if (leaf.size() < 2 || leaf[0] != '.' || infix == std::string::npos || infix == 0
        || leaf.size() != infix + sizeof(kTemporaryInfix) - 1 + kRandomLength)
        return false;
    for (size_t i = leaf.size() - kRandomLength; i < leaf.size(); i++) {
        if (!IsRandomCharacter(leaf[i]))
            return false;
    }
    return true;
}

int32 remove_stale_replacements(const std::string& path, int age)
{
    // Returns how many files were removed; a path that can't be resolved or a folder that can't be
    // read gives 0.
    std::string target;
    if (replacement_target(path, &target) != B_OK)
        return 0;
    const std::string folder = FolderOf(target);
    const std::string prefix = temporary_name_prefix(LeafOf(target));

    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return 0;
    // Names are collected first and acted on after closedir, so unlinking does not disturb the
    // listing.
    std::vector<std::string> candidates;
    while (dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomLength
            || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); i++)
            random = random && IsRandomCharacter(name[i]);
        if (random)
            candidates.push_back(folder + "/" + name);
    }
    closedir(directory);

    int32 removed = 0;
    const time_t now = time(nullptr);
    for (const std::string& candidate : candidates) {
        // O_NOFOLLOW refuses links, and O_NONBLOCK keeps the open of a FIFO from waiting. Only
        // regular files last modified more than age seconds ago qualify, so with age 3600 a file
        // written two hours ago is eligible.
        FileDescriptor fd(open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status;
        if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)
            || now - status.st_mtime <= age)
            continue;
        // A live writer holds its exclusive lock until it renames or removes the file, so this try
        // fails and the file is kept.
        if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the same file under that name: remove it while holding its lock.
        struct stat named;
        // The name must still lead to the locked file, by device and inode, because it may have
        // been renamed away and reused meanwhile.
        if (lstat(candidate.c_str(), &named) == 0 && named.st_ino == status.st_ino
            && named.st_dev == status.st_dev && unlink(candidate.c_str()) == 0)
            removed++;
    }
    return removed;
}

} // namespace BPrivate
