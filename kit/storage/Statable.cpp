#include <Statable.h>

#include "StorageUtils.h"

bool BStatable::IsFile() const
{
    struct stat status;
    return GetStat(&status) == B_OK && S_ISREG(status.st_mode);
}

bool BStatable::IsDirectory() const
{
    struct stat status;
    return GetStat(&status) == B_OK && S_ISDIR(status.st_mode);
}

bool BStatable::IsSymLink() const
{
    struct stat status;
    return GetStat(&status) == B_OK && S_ISLNK(status.st_mode);
}

status_t BStatable::GetNodeRef(node_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *ref = BPrivate::node_ref_for(status);
    return result;
}

status_t BStatable::GetOwner(uid_t* owner) const
{
    if (owner == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *owner = status.st_uid;
    return result;
}

status_t BStatable::GetGroup(gid_t* group) const
{
    if (group == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *group = status.st_gid;
    return result;
}

status_t BStatable::GetPermissions(mode_t* permissions) const
{
    if (permissions == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *permissions = status.st_mode & ~S_IFMT;
    return result;
}

status_t BStatable::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *size = status.st_size;
    return result;
}

status_t BStatable::GetModificationTime(time_t* when) const
{
    if (when == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *when = status.st_mtime;
    return result;
}

status_t BStatable::GetAccessTime(time_t* when) const
{
    if (when == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = GetStat(&status);
    if (result == B_OK)
        *when = status.st_atime;
    return result;
}
