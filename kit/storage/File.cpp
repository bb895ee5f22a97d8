/*
 * BFile turns each kind of location (ref, entry, path, or folder plus relative path) into an
 * absolute path and hands it to OpenFile. OpenFile checks the path's length, maps the kit's open
 * mode onto open(2) flags and opens through BNode::OpenNode with links followed. Every SetTo
 * begins with Unset, so a failed call leaves the object uninitialised rather than still holding
 * the previous file. OpenFile also rejects folders and records whether data may be written. The
 * stream calls check InitCheck, then work directly on the descriptor and turn errno into a kit
 * status.
 */
#include <File.h>

#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include "RefRegistry.h"
#include "StorageUtils.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace BPrivate;

namespace {

// The low two bits select the access mode; any value other than write-only or read-write falls to
// the default and opens read-only.
int OpenFlags(uint32 openMode)
{
    int flags = 0;
    switch (openMode & 0x3) {
    case B_WRITE_ONLY:
        flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        flags = O_RDWR;
        break;
    default:
        flags = O_RDONLY;
        break;
    }
    if ((openMode & B_CREATE_FILE) != 0)
        flags |= O_CREAT;
    if ((openMode & B_ERASE_FILE) != 0)
        flags |= O_TRUNC;
    // O_EXCL has no effect without O_CREAT, so B_FAIL_IF_EXISTS implies creation even when
    // B_CREATE_FILE is absent.
    if ((openMode & B_FAIL_IF_EXISTS) != 0)
        flags |= O_CREAT | O_EXCL;
    if ((openMode & B_OPEN_AT_END) != 0)
        flags |= O_APPEND;
    return flags;
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const entry_ref* ref, uint32 openMode)
{
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
{
    SetTo(entry, openMode);
}

BFile::BFile(const char* path, uint32 openMode)
{
    SetTo(path, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode)
{
    SetTo(directory, path, openMode);
}

BFile::~BFile() = default;

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
    Unset();
    if (ref == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    std::string path;
    status_t status = RefRegistry::PathFor(*ref, &path);
    if (status != B_OK)
        return SetInitStatus(status);
    return OpenFile(path, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
    Unset();
    if (entry == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    BPath path;
    status_t status = entry->GetPath(&path);
    if (status != B_OK)
        return SetInitStatus(status);
    return OpenFile(path.Path(), openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return SetInitStatus(B_BAD_VALUE);
    return OpenFile(absolute_path(path, false), openMode);
}

status_t BFile::SetTo(const BDirectory* directory, const char* path, uint32 openMode)
{
    Unset();
    if (directory == nullptr || directory->InitCheck() != B_OK || path == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    return OpenFile(directory->Resolve(path), openMode);
}

void BFile::Unset()
{
    fMode = 0;
    fWritable = false;
    BNode::Unset();
}

status_t BFile::OpenFile(const std::string& path, uint32 openMode)
{
    status_t status = check_path_length(path);
    if (status != B_OK)
        return SetInitStatus(status);
    int flags = OpenFlags(openMode);
    // Mode 0644 applies only when the file is created, and traverse true makes a symbolic link
    // open its target.
    status = OpenNode(path, flags, 0644, true);
    // Linux will not open a running program for writing, but its attributes (where the
    // programs keep their settings) can still be written through a read-only descriptor.
    // Such a file opens for attributes only: its data stays unwritable.
    bool attributesOnly = false;
    if (status != B_OK && errno == ETXTBSY) {
        // The read-only retry is skipped when the caller asked to erase or exclusively create,
        // since a read-only descriptor can do neither.
        if ((openMode & (B_ERASE_FILE | B_FAIL_IF_EXISTS)) == 0) {
            status = OpenNode(path, O_RDONLY, 0, true);
            attributesOnly = true;
        }
    }
    if (status != B_OK)
        return status;

    struct stat info;
    // A folder opens read-only without error, so it has to be refused here; the node is closed
    // before the status is stored, and a failing stat is reported the same way.
    if (GetStat(&info) != B_OK || S_ISDIR(info.st_mode)) {
        Unset();
        return SetInitStatus(B_IS_A_DIRECTORY);
    }
    fMode = openMode;
    // fWritable is false for read-only opens and for the attributes-only retry, and Write, WriteAt
    // and SetSize check it before touching the descriptor.
    fWritable = !attributesOnly && (openMode & 0x3) != B_READ_ONLY;
    return B_OK;
}

bool BFile::IsReadable() const
{
    // This looks at the mode asked for, so a file opened through the attributes-only retry still
    // reports readable, matching its O_RDONLY descriptor.
    return InitCheck() == B_OK && (fMode & 0x3) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const
{
    return InitCheck() == B_OK && fWritable;
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    ssize_t count = read(Descriptor(), buffer, size);
    return count < 0 ? status_from_errno() : count;
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!fWritable)
        return B_NOT_ALLOWED;
    ssize_t count = write(Descriptor(), buffer, size);
    return count < 0 ? status_from_errno() : count;
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t count = pread(Descriptor(), buffer, size, position);
    return count < 0 ? status_from_errno() : count;
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!fWritable)
        return B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    ssize_t count = pwrite(Descriptor(), buffer, size, position);
    return count < 0 ? status_from_errno() : count;
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    // Unlike the other calls, Seek and Position report B_FILE_ERROR rather than the init status
    // when uninitialised.
    if (InitCheck() != B_OK)
        return B_FILE_ERROR;
    // seekMode is passed through unchanged and taken by lseek as its whence value.
    off_t result = lseek(Descriptor(), position, static_cast<int>(seekMode));
    return result < 0 ? status_from_errno() : result;
}

off_t BFile::Position() const
{
    if (InitCheck() != B_OK)
        return B_FILE_ERROR;
    off_t result = lseek(Descriptor(), 0, SEEK_CUR);
    return result < 0 ? status_from_errno() : result;
}

status_t BFile::SetSize(off_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (size < 0)
        return B_BAD_VALUE;
    if (!fWritable)
        return B_NOT_ALLOWED;
    return ftruncate(Descriptor(), size) == 0 ? B_OK : status_from_errno();
}

status_t BFile::GetSize(off_t* size) const
{
    return BNode::GetSize(size);
}
