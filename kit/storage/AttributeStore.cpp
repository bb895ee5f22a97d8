/*
 * Keeps a node's attributes as `user.` extended attributes, and falls back to a per-node record
 * file when the file system refuses them or the environment variable forces it. Each public method
 * tries the extended-attribute call first, then the record file that StoreFile names under
 * StoreFolder; List merges both sources. A record file is a four-byte tag followed by name and
 * value pairs, each preceded by a big-endian 32-bit length. It is parsed whole into a map,
 * changed, and written back whole through atomic_replace, under a flock on the store folder:
 * shared for reads, exclusive for read-modify-write.
 */
#include "AttributeStore.h"
#include "AtomicReplace.h"

#include "StorageUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace BPrivate {

namespace {

    constexpr char kPrefix[] = "user.";
    // Every record file starts with these four bytes; Parse treats a file without them as holding
    // no records.
    constexpr char kStoreMagic[4] = { 'K', 'A', 'T', '1' };

    using Records = std::map<std::string, std::string>;

    // Errors that mean "this file system will not keep it here", as opposed to real failures.
    bool Refused(int error)
    {
        // E2BIG and ENOSPC count as refusals, so a value too large for the node's attribute space
        // goes to the record file instead of failing.
        return error == ENOTSUP || error == EPERM || error == EACCES || error == EROFS
            || error == E2BIG || error == ENOSPC;
    }

    // Appends `value` as four bytes, most significant first: 258 becomes 00 00 01 02.
    void PutSize(std::string* out, uint32 value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out->push_back(static_cast<char>((value >> shift) & 0xff));
    }

    bool TakeSize(const std::string& in, size_t* offset, uint32* value)
    {
        // Callers keep *offset at most in.size(), so the subtraction cannot wrap; with 10 bytes
        // and offset 8 only 2 remain and the read fails.
        if (in.size() - *offset < 4)
            return false;
        *value = 0;
        for (int index = 0; index < 4; index++)
            *value = (*value << 8) | static_cast<uint8>(in[*offset + index]);
        *offset += 4;
        return true;
    }

    // A damaged store file reads as empty rather than failing every later write.
    Records Parse(const std::string& bytes)
    {
        Records records;
        if (bytes.size() < sizeof(kStoreMagic) || memcmp(bytes.data(), kStoreMagic, 4) != 0)
            return records;
        size_t offset = sizeof(kStoreMagic);
        while (offset < bytes.size()) {
            uint32 nameLength, valueLength;
            // A length that runs past the end marks a truncated or damaged file, and the whole
            // file then reads as empty, not as the records before the damage.
            if (!TakeSize(bytes, &offset, &nameLength) || bytes.size() - offset < nameLength)
                return {};
            std::string name = bytes.substr(offset, nameLength);
            offset += nameLength;
            if (!TakeSize(bytes, &offset, &valueLength) || bytes.size() - offset < valueLength)
                return {};
            // A name that appears twice keeps its last value.
            records[name] = bytes.substr(offset, valueLength);
            offset += valueLength;
        }
        return records;
    }

    std::string Serialize(const Records& records)
    {
        // The map is ordered by name, so the same records always serialize to the same bytes.
        std::string bytes(kStoreMagic, sizeof(kStoreMagic));
        for (const auto& [name, value] : records) {
            PutSize(&bytes, static_cast<uint32>(name.size()));
            bytes += name;
            PutSize(&bytes, static_cast<uint32>(value.size()));
            bytes += value;
        }
        return bytes;
    }

    // Returns true only when reading reached end of file; a failed read returns false, possibly
    // after appending part of the file to *bytes.
    bool ReadWhole(const std::string& path, std::string* bytes)
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[8192];
        ssize_t count;
        while ((count = read(fd, buffer, sizeof(buffer))) > 0)
            bytes->append(buffer, static_cast<size_t>(count));
        close(fd);
        return count == 0;
    }

    status_t WriteAtomically(const std::string& path, const std::string& bytes)
    {
        return atomic_replace(path, bytes.data(), bytes.size(), 0600);
    }

    // Holds the store folder's lock for one read or read-modify-write.
    class StoreLock final {
    public:
        // If the folder cannot be opened, for instance because it does not exist yet, no lock is
        // taken at all; Set makes the folder first so its rewrite is covered.
        StoreLock(const std::string& folder, bool exclusive)
            : fFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        {
            if (fFd >= 0)
                flock(fFd, exclusive ? LOCK_EX : LOCK_SH);
        }
        // Closing the descriptor releases the flock, at the end of the scope that made the lock.
        ~StoreLock()
        {
            if (fFd >= 0)
                close(fFd);
        }
        StoreLock(const StoreLock&) = delete;
        StoreLock& operator=(const StoreLock&) = delete;

    private:
        int fFd;
    };

    std::string StoreFolder()
    {
        return xdg_base_folder("XDG_DATA_HOME", ".local/share") + "/kit/attributes";
    }

} // namespace

AttributeStore::AttributeStore(
    int descriptor, bool descriptorUsable, const std::string& path, node_ref node)
    : fDescriptor(descriptor)
    , fDescriptorUsable(descriptorUsable)
    , fPath(path)
    , fNode(node)
{
}

bool AttributeStore::StoreOnly() const
{
    // Any non-empty value forces the record file. The variable is read on every call, so changing
    // it takes effect at once.
    const char* forced = getenv("KIT_ATTRIBUTE_STORE_ONLY");
    return forced != nullptr && forced[0] != '\0';
}

std::string AttributeStore::StoreFile() const
{
    // Where the file system tells when a node was born, that time joins the name, so a new
    // node that is handed the inode of a deleted one does not inherit its attributes.
    struct statx info { };
    // With a usable descriptor the node is asked directly; otherwise by path without following a
    // final link, as the l*xattr calls below do.
    const int result = fDescriptorUsable
        ? statx(fDescriptor, "", AT_EMPTY_PATH, STATX_BTIME, &info)
        : statx(AT_FDCWD, fPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info);
    // A file system that reports no birth time, or a zero one, gives the shorter name without it.
    const bool born = result == 0 && (info.stx_mask & STATX_BTIME) != 0
        && (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0);

    char name[96];
    if (born) {
        // Example: device 0x803, inode 0x1234, born at second 0x5f00 and nanosecond 7 gives
        // 00000803-0000000000001234-5f00.000000007; the longest such name is 52 characters, within
        // the buffer.
        snprintf(name, sizeof(name), "%08x-%016llx-%llx.%09u", static_cast<uint32>(fNode.device),
            static_cast<unsigned long long>(fNode.node),
            static_cast<unsigned long long>(info.stx_btime.tv_sec), info.stx_btime.tv_nsec);
    } else {
        snprintf(name, sizeof(name), "%08x-%016llx", static_cast<uint32>(fNode.device),
            static_cast<unsigned long long>(fNode.node));
    }
    return StoreFolder() + "/" + name;
}

status_t AttributeStore::Get(const std::string& name, std::string* value) const
{
    if (!StoreOnly()) {
        std::string full = kPrefix + name;
        // The value may grow between asking its size and reading it; ask again then.
        for (int attempt = 0; attempt < 4; attempt++) {
            // A size query with a null buffer; a negative result ends the loop with errno set,
            // ENODATA for an attribute the node lacks.
            ssize_t size = fDescriptorUsable ? fgetxattr(fDescriptor, full.c_str(), nullptr, 0)
                                             : lgetxattr(fPath.c_str(), full.c_str(), nullptr, 0);
            if (size < 0)
                break;
            std::string buffer(static_cast<size_t>(size), '\0');
            ssize_t got = fDescriptorUsable
                ? fgetxattr(fDescriptor, full.c_str(), buffer.data(), buffer.size())
                : lgetxattr(fPath.c_str(), full.c_str(), buffer.data(), buffer.size());
            // `got` may be smaller than the size asked for, so the buffer is cut to it.
            if (got >= 0) {
                buffer.resize(static_cast<size_t>(got));
                *value = std::move(buffer);
                return B_OK;
            }
            // ERANGE means the value outgrew the buffer since the size query; after four such
            // races errno is still ERANGE and the call fails below.
            if (errno != ERANGE)
                break;
        }
        // Only a missing attribute or a refusal falls through to the record file; any other error
        // is returned without looking there.
        if (errno != ENODATA && !Refused(errno))
            return status_from_errno();
    }

    std::string folder = StoreFolder();
    // No folder is made here, so a missing folder simply reads as no record.
    StoreLock lock(folder, false);
    std::string bytes;
    if (!ReadWhole(StoreFile(), &bytes))
        return B_ENTRY_NOT_FOUND;
    Records records = Parse(bytes);
    auto found = records.find(name);
    if (found == records.end())
        return B_ENTRY_NOT_FOUND;
    *value = found->second;
    return B_OK;
}

status_t AttributeStore::Set(const std::string& name, const std::string& value) const
{
    if (!StoreOnly()) {
        std::string full = kPrefix + name;
        int result = fDescriptorUsable
            ? fsetxattr(fDescriptor, full.c_str(), value.data(), value.size(), 0)
            : lsetxattr(fPath.c_str(), full.c_str(), value.data(), value.size(), 0);
        if (result == 0)
            return B_OK;
        if (!Refused(errno))
            return status_from_errno();
    }

    std::string folder = StoreFolder();
    // The folder must exist before StoreLock opens it, or the read-modify-write below would run
    // without the lock.
    status_t status = make_folders(folder);
    if (status != B_OK)
        return status;
    // The exclusive lock spans the read, the change and the rewrite, so two writers to one node
    // cannot each drop the other's record.
    StoreLock lock(folder, true);
    std::string path = StoreFile();
    std::string bytes;
    Records records;
    // A missing or unreadable record file starts an empty map, and the rewrite then holds just
    // this attribute.
    if (ReadWhole(path, &bytes))
        records = Parse(bytes);
    records[name] = value;
    return WriteAtomically(path, Serialize(records));
}

status_t AttributeStore::Remove(const std::string& name) const
{
    // Both places are cleared, since either may hold the attribute; the call succeeds if either
    // did.
    bool removed = false;
    if (!StoreOnly()) {
        std::string full = kPrefix + name;
        int result = fDescriptorUsable ? fremovexattr(fDescriptor, full.c_str())
                                       : lremovexattr(fPath.c_str(), full.c_str());
        if (result == 0)
            removed = true;
        else if (errno != ENODATA && !Refused(errno))
            return status_from_errno();
    }

    std::string folder = StoreFolder();
    std::string path = StoreFile();
    if (access(path.c_str(), F_OK) == 0) {
        StoreLock lock(folder, true);
        std::string bytes;
        if (ReadWhole(path, &bytes)) {
            Records records = Parse(bytes);
            if (records.erase(name) > 0) {
                removed = true;
                // Removing the last record deletes the file instead of leaving one holding only
                // the tag.
                status_t status = records.empty()
                    ? (unlink(path.c_str()) == 0 ? B_OK : status_from_errno())
                    : WriteAtomically(path, Serialize(records));
                if (status != B_OK)
                    return status;
            }
        }
    }
    return removed ? B_OK : B_ENTRY_NOT_FOUND;
}

status_t AttributeStore::List(std::vector<std::string>* names) const
{
    names->clear();
    if (!StoreOnly()) {
        // The list is a run of NUL-terminated names; names outside `user.` are skipped and the
        // prefix is cut, so `user.comment` is listed as `comment`.
        ssize_t size = fDescriptorUsable ? flistxattr(fDescriptor, nullptr, 0)
                                         : llistxattr(fPath.c_str(), nullptr, 0);
        if (size > 0) {
            std::string buffer(static_cast<size_t>(size), '\0');
            size = fDescriptorUsable ? flistxattr(fDescriptor, buffer.data(), buffer.size())
                                     : llistxattr(fPath.c_str(), buffer.data(), buffer.size());
            // The second call's result bounds the scan; if it fails, nothing is listed from the
            // file system but the call goes on.
            for (size_t start = 0; size > 0 && start < static_cast<size_t>(size);) {
                std::string item(buffer.c_str() + start);
                start += item.size() + 1;
                if (item.rfind(kPrefix, 0) == 0)
                    names->push_back(item.substr(sizeof(kPrefix) - 1));
            }
        } else if (size < 0 && !Refused(errno)) {
            return status_from_errno();
        }
    }

    StoreLock lock(StoreFolder(), false);
    std::string bytes;
    if (ReadWhole(StoreFile(), &bytes)) {
        // Record-file names are appended only when not already listed, so a name held in both
        // places appears once.
        for (const auto& record : Parse(bytes)) {
            bool known = false;
            for (const std::string& name : *names)
                known = known || name == record.first;
            if (!known)
                names->push_back(record.first);
        }
    }
    // A missing record file is not an error; the list may end up empty.
    return B_OK;
}

} // namespace BPrivate
