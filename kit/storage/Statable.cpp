/*
 * Answers every BStatable query from a struct stat that the subclass's GetStat fills in. The value
 * getters share GetStatValue, which checks the output pointer, stats the node and copies out one
 * field. Each query makes its own GetStat call, so two queries in a row may see different states
 * of a node that changes between them.
 */
#include <Statable.h>

#include "StorageUtils.h"

namespace {

// Stats the node and hands one value taken from the result to *out.
template <typename Value, typename Pick>
status_t GetStatValue(const BStatable& node, Value* out, Pick pick)
{
    // A null output is refused before the node is stat'ed; when the stat fails, *out is left
    // untouched.
    if (out == nullptr)
        return B_BAD_VALUE;
    struct stat status;
    status_t result = node.GetStat(&status);
    if (result == B_OK)
        *out = pick(status);
    return result;
}

} // namespace

// A failed stat reads as false, so false does not tell a missing node from one of another kind.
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
    return GetStatValue(
        *this, ref, [](const struct stat& status) { return BPrivate::node_ref_for(status); });
}

status_t BStatable::GetOwner(uid_t* owner) const
{
    return GetStatValue(*this, owner, [](const struct stat& status) { return status.st_uid; });
}

status_t BStatable::GetGroup(gid_t* group) const
{
    return GetStatValue(*this, group, [](const struct stat& status) { return status.st_gid; });
}

status_t BStatable::GetPermissions(mode_t* permissions) const
{
    // Clearing the S_IFMT type bits keeps the permission, set-id and sticky bits: a regular file's
    // 0100644 gives 0644.
    return GetStatValue(
        *this, permissions, [](const struct stat& status) { return status.st_mode & ~S_IFMT; });
}

status_t BStatable::GetSize(off_t* size) const
{
    return GetStatValue(*this, size, [](const struct stat& status) { return status.st_size; });
}

status_t BStatable::GetModificationTime(time_t* when) const
{
    return GetStatValue(*this, when, [](const struct stat& status) { return status.st_mtime; });
}

status_t BStatable::GetAccessTime(time_t* when) const
{
    return GetStatValue(*this, when, [](const struct stat& status) { return status.st_atime; });
}
