/*
 * BNode keeps an open descriptor for a file-system node together with its path, and stores typed
 * attributes through AttributeStore. The store is given the descriptor, whether that descriptor
 * can serve data calls, the path and the node's identity. SetTo resolves every form of location
 * through BEntry to a path and opens it read-only without following a final link. OpenNode falls
 * back to an O_PATH descriptor for links and for nodes that cannot be read. Each stored value is a
 * four-byte type code followed by the data, so the typed calls read, merge and rewrite whole
 * values. Attribute names are listed once and cached until RewindAttrs or Unset.
 */
#include <Node.h>

#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <TypeConstants.h>

#include "AttributeStore.h"
#include "StorageUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace BPrivate;

namespace {

constexpr size_t kTypeSize = 4;

// Most significant byte first: a type of 0x41424344 is stored as the bytes 0x41, 0x42, 0x43, 0x44.
void EncodeType(type_code type, std::string* out)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<char>((type >> shift) & 0xff));
}

// Splits a stored value into its type and data. A value too short to carry a type (not
// written by the kit) reads as raw data.
void DecodeValue(const std::string& value, type_code* type, std::string* data)
{
    if (value.size() < kTypeSize) {
        *type = B_RAW_TYPE;
        *data = value;
        return;
    }
    *type = 0;
    // Rebuilds the code from the first four bytes in the order EncodeType wrote them.
    for (size_t index = 0; index < kTypeSize; index++)
        *type = (*type << 8) | static_cast<uint8>(value[index]);
    *data = value.substr(kTypeSize);
}

} // namespace

BNode::BNode() = default;

BNode::BNode(const entry_ref* ref)
{
    SetTo(ref);
}

BNode::BNode(const BEntry* entry)
{
    SetTo(entry);
}

BNode::BNode(const char* path)
{
    SetTo(path);
}

BNode::BNode(const BDirectory* directory, const char* path)
{
    SetTo(directory, path);
}

BNode::BNode(const BNode& other)
{
    *this = other;
}

BNode::~BNode()
{
    // Closing here means a node never leaks its descriptor, including O_PATH ones.
    Unset();
}

BNode& BNode::operator=(const BNode& other)
{
    if (this == &other)
        return *this;
    Unset();
    if (other.fStatus != B_OK)
        return *this;
    // The copy gets its own duplicate descriptor, so each node closes only its own; the attribute
    // listing is not copied and the copy starts again from the first name.
    fFd = fcntl(other.fFd, F_DUPFD_CLOEXEC, 0);
    if (fFd < 0) {
        fStatus = status_from_errno();
        return *this;
    }
    fPathOnly = other.fPathOnly;
    fPath = other.fPath;
    fStatus = B_OK;
    return *this;
}

status_t BNode::GetStat(struct stat* result) const
{
    if (result == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fstat(fFd, result) != 0)
        return status_from_errno();
    return B_OK;
}

status_t BNode::InitCheck() const
{
    return fStatus;
}

status_t BNode::SetTo(const entry_ref* ref)
{
    BEntry entry(ref);
    return SetTo(&entry);
}

status_t BNode::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr)
        return fStatus = B_BAD_VALUE;
    if (entry->InitCheck() != B_OK)
        return fStatus = entry->InitCheck();
    BPath path;
    status_t status = entry->GetPath(&path);
    if (status != B_OK)
        return fStatus = status;
    // Opening read-only without traversal means a link gets an O_PATH descriptor on the link
    // itself rather than its target.
    return OpenNode(path.Path(), O_RDONLY, 0, false);
}

status_t BNode::SetTo(const char* path)
{
    BEntry entry(path);
    return SetTo(&entry);
}

status_t BNode::SetTo(const BDirectory* directory, const char* path)
{
    BEntry entry(directory, path);
    return SetTo(&entry);
}

void BNode::Unset()
{
    if (fFd >= 0)
        close(fFd);
    fFd = -1;
    fPathOnly = false;
    fPath.clear();
    fStatus = B_NO_INIT;
    fAttributeNames.clear();
    fNextAttribute = 0;
    fAttributesListed = false;
}

status_t BNode::OpenNode(const std::string& path, int flags, mode_t mode, bool traverse)
{
    Unset();
    struct stat info;
    // A failing lstat, as for a missing path, counts as not a link, so open below reports the real
    // error.
    bool isLink = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (isLink && !traverse) {
        fFd = open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        fPathOnly = true;
    } else {
        fFd = open(path.c_str(), flags | O_CLOEXEC, mode);
        // A node we may not read (or a folder's, for some flags) can still be named and
        // carry attributes; keep a locating descriptor then.
        if (fFd < 0 && errno == EACCES && (flags & O_ACCMODE) == O_RDONLY
            && (flags & O_CREAT) == 0) {
            // An O_PATH descriptor can be stat-ed and located but not read or written; fPathOnly
            // records this for Sync and the attribute store.
            fFd = open(path.c_str(), O_PATH | O_CLOEXEC);
            fPathOnly = true;
        }
    }
    if (fFd < 0) {
        // Callers look at errno for causes the kit's codes do not tell apart.
        int error = errno;
        Unset();
        errno = error;
        // The kit code comes from the saved error, since Unset runs in between.
        return fStatus = kit_status_from_errno(error);
    }

    fPath = path;
    // For a followed link fPath becomes the resolved target, so attributes go to the target's
    // path; if realpath fails the link's own path is kept.
    if (isLink && traverse) {
        char* target = realpath(path.c_str(), nullptr);
        if (target != nullptr) {
            fPath = target;
            free(target);
        }
    }
    return fStatus = B_OK;
}

status_t BNode::Sync()
{
    if (fStatus != B_OK)
        return fStatus;
    // A locating descriptor has no data to flush, so it reports success.
    if (fPathOnly)
        return B_OK;
    return fsync(fFd) == 0 ? B_OK : status_from_errno();
}

status_t BNode::CheckName(const char* name) const
{
    if (fStatus != B_OK)
        return fStatus;
    if (name == nullptr || name[0] == '\0')
        return B_BAD_VALUE;
    // Names of B_ATTR_NAME_LENGTH characters or more are refused, so each name plus its NUL fits
    // the buffer that GetNextAttrName fills.
    if (strlen(name) >= B_ATTR_NAME_LENGTH)
        return B_NAME_TOO_LONG;
    return B_OK;
}

status_t BNode::ReadRawAttr(const char* name, std::string* value) const
{
    status_t status = CheckName(name);
    if (status != B_OK)
        return status;
    struct stat info;
    if (fstat(fFd, &info) != 0)
        return status_from_errno();
    // Each raw call builds a fresh store from a current stat, and passes !fPathOnly so the store
    // knows whether it may use the descriptor directly.
    AttributeStore store(fFd, !fPathOnly, fPath, node_ref_for(info));
    return store.Get(name, value);
}

status_t BNode::WriteRawAttr(const char* name, const std::string& value)
{
    status_t status = CheckName(name);
    if (status != B_OK)
        return status;
    struct stat info;
    if (fstat(fFd, &info) != 0)
        return status_from_errno();
    AttributeStore store(fFd, !fPathOnly, fPath, node_ref_for(info));
    return store.Set(name, value);
}

status_t BNode::RemoveRawAttr(const char* name)
{
    status_t status = CheckName(name);
    if (status != B_OK)
        return status;
    struct stat info;
    if (fstat(fFd, &info) != 0)
        return status_from_errno();
    AttributeStore store(fFd, !fPathOnly, fPath, node_ref_for(info));
    return store.Remove(name);
}

ssize_t BNode::WriteAttr(
    const char* name, type_code type, off_t offset, const void* buffer, size_t length)
{
    if (offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    status_t status = CheckName(name);
    if (status != B_OK)
        return status;

    std::string data;
    // Example: stored data "abcdef", two bytes "XY" written at offset 2: end is 4, the data stays
    // six bytes and becomes "abXYef". At offset 8 it is padded with NULs to ten bytes first. A
    // missing attribute starts as empty data. The stored type is always replaced by the new one.
    if (offset > 0) {
        // Only a write past the start keeps what is there already.
        std::string old;
        type_code oldType;
        if (ReadRawAttr(name, &old) == B_OK)
            DecodeValue(old, &oldType, &data);
        size_t end = static_cast<size_t>(offset) + length;
        if (data.size() < end)
            data.resize(end, '\0');
    } else {
        // A write at offset zero discards the old contents entirely, so the value becomes exactly
        // the new bytes.
        data.resize(length);
    }
    if (length > 0)
        memcpy(data.data() + offset, buffer, length);

    std::string value;
    EncodeType(type, &value);
    value += data;
    status = WriteRawAttr(name, value);
    if (status != B_OK)
        return status;
    // Reports the bytes written, not the attribute's new total size.
    return static_cast<ssize_t>(length);
}

ssize_t BNode::ReadAttr(
    const char* name, type_code /*type*/, off_t offset, void* buffer, size_t length) const
{
    if (offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    std::string value;
    status_t status = ReadRawAttr(name, &value);
    if (status != B_OK)
        return status;
    type_code stored;
    std::string data;
    DecodeValue(value, &stored, &data);
    // Reading at or past the end returns zero bytes rather than an error.
    if (static_cast<size_t>(offset) >= data.size())
        return 0;
    size_t count = std::min(length, data.size() - static_cast<size_t>(offset));
    memcpy(buffer, data.data() + offset, count);
    return static_cast<ssize_t>(count);
}

status_t BNode::RemoveAttr(const char* name)
{
    return RemoveRawAttr(name);
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    std::string value;
    status_t status = ReadRawAttr(name, &value);
    if (status != B_OK)
        return status;
    std::string data;
    DecodeValue(value, &info->type, &data);
    info->size = static_cast<off_t>(data.size());
    return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The first call lists every name into the cache; later calls hand them out one at a time, so
    // names added or removed meanwhile are seen only after RewindAttrs.
    if (!fAttributesListed) {
        struct stat info;
        if (fstat(fFd, &info) != 0)
            return status_from_errno();
        AttributeStore store(fFd, !fPathOnly, fPath, node_ref_for(info));
        status_t status = store.List(&fAttributeNames);
        if (status != B_OK)
            return status;
        fAttributesListed = true;
    }
    // B_ENTRY_NOT_FOUND marks the end of the list; it repeats until RewindAttrs or Unset.
    if (fNextAttribute >= fAttributeNames.size())
        return B_ENTRY_NOT_FOUND;
    // snprintf cuts a longer name to B_ATTR_NAME_LENGTH - 1 characters and always terminates it.
    snprintf(buffer, B_ATTR_NAME_LENGTH, "%s", fAttributeNames[fNextAttribute++].c_str());
    return B_OK;
}

status_t BNode::RewindAttrs()
{
    if (fStatus != B_OK)
        return fStatus;
    fNextAttribute = 0;
    // Clearing the flag forces a fresh listing on the next GetNextAttrName.
    fAttributesListed = false;
    return B_OK;
}

bool BNode::operator==(const BNode& other) const
{
    // Two uninitialised nodes compare equal; an uninitialised one never matches an initialised
    // one.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    node_ref mine, theirs;
    // Initialised nodes compare by node_ref rather than by path, and a failure to get either ref
    // makes them unequal.
    return GetNodeRef(&mine) == B_OK && other.GetNodeRef(&theirs) == B_OK && mine == theirs;
}

bool BNode::operator!=(const BNode& other) const
{
    return !(*this == other);
}
