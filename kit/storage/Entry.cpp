/*
 * Keeps an entry as a canonical parent-folder path plus a leaf name; the root is held as an empty
 * folder with the name "/". Every SetTo, and Rename and MoveTo once they have moved the entry,
 * ends in SetToAbsolute, which canonicalizes only the folder, so the leaf may name a link or
 * nothing at all. The other methods rebuild the full path with join_path on each call and act on
 * it by path, so an entry holds no descriptor and follows the name, not the node.
 */
#include <Entry.h>

#include <Directory.h>
#include <Path.h>

#include "RefRegistry.h"
#include "StorageUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace BPrivate;

BEntry::BEntry() = default;

BEntry::BEntry(const BDirectory* directory, const char* path, bool traverse)
{
    SetTo(directory, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
{
    SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const BEntry& other) = default;

BEntry::~BEntry() = default;

BEntry& BEntry::operator=(const BEntry& other) = default;

status_t BEntry::GetStat(struct stat* result) const
{
    if (result == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // An empty folder means the root; lstat reports a link itself rather than its target.
    std::string path = fDirectory.empty() ? std::string("/") : join_path(fDirectory, fName);
    if (lstat(path.c_str(), result) != 0)
        return status_from_errno();
    return B_OK;
}

status_t BEntry::InitCheck() const
{
    return fStatus;
}

bool BEntry::Exists() const
{
    struct stat status;
    // Any failure of GetStat, including an uninitialized entry, reads as not existing.
    return GetStat(&status) == B_OK;
}

status_t BEntry::SetTo(const BDirectory* directory, const char* path, bool traverse)
{
    if (directory == nullptr || directory->InitCheck() != B_OK) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    if (path == nullptr || path[0] == '\0')
        return SetToAbsolute(directory->NodePath(), traverse);
    // An absolute path ignores the folder argument.
    if (path[0] == '/')
        return SetTo(path, traverse);
    return SetToAbsolute(join_path(directory->NodePath(), path), traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    if (ref == nullptr) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    std::string path;
    status_t status = RefRegistry::PathFor(*ref, &path);
    if (status != B_OK) {
        Unset();
        return fStatus = status;
    }
    return SetToAbsolute(path, traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
    if (path == nullptr || path[0] == '\0') {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    return SetToAbsolute(absolute_path(path, false), traverse);
}

void BEntry::Unset()
{
    fDirectory.clear();
    fName.clear();
    fStatus = B_NO_INIT;
}

status_t BEntry::SetToAbsolute(const std::string& path, bool traverse)
{
    Unset();
    std::string cleaned = absolute_path(path, false);
    status_t status = check_path_length(cleaned);
    if (status != B_OK)
        return fStatus = status;

    std::string folder, leaf;
    split_path(cleaned, &folder, &leaf);
    // "..", and the root itself, can only be named through the file system.
    if (leaf.empty() || leaf == "..") {
        std::string canonical;
        // Example: /a/b/.. resolves through the file system to /a, giving folder / and leaf a; a
        // path resolving to the root takes the root form instead.
        status = canonical_directory(cleaned, &canonical);
        if (status != B_OK)
            return fStatus = status;
        if (canonical == "/") {
            fName = "/";
            return fStatus = B_OK;
        }
        split_path(canonical, &folder, &leaf);
    }

    std::string canonicalFolder;
    // Links among the folders are resolved but the leaf is kept as given, so without traverse an
    // entry for a link names the link, and the leaf need not exist so long as its folder does.
    status = canonical_directory(folder, &canonicalFolder);
    if (status != B_OK)
        return fStatus = status;
    std::string full = join_path(canonicalFolder, leaf);

    struct stat info;
    if (traverse && lstat(full.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        // A link is replaced by what it finally points to; a dangling link names nothing.
        char* target = realpath(full.c_str(), nullptr);
        if (target == nullptr)
            return fStatus = B_ENTRY_NOT_FOUND;
        // realpath followed the whole chain of links; splitting its result places the entry in the
        // target's own folder.
        std::string resolved(target);
        free(target);
        if (resolved == "/") {
            fName = "/";
            return fStatus = B_OK;
        }
        split_path(resolved, &canonicalFolder, &leaf);
    }

    fDirectory = canonicalFolder;
    fName = leaf;
    return fStatus = B_OK;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The root goes to the registry as "/." rather than as an empty folder and name.
    if (fDirectory.empty())
        return RefRegistry::RefFor("/.", ref);
    return RefRegistry::RefFor(join_path(fDirectory, fName), ref);
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return path->SetTo("/");
    return path->SetTo(join_path(fDirectory, fName).c_str());
}

status_t BEntry::GetParent(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return B_ENTRY_NOT_FOUND;
    return entry->SetToAbsolute(fDirectory, false);
}

status_t BEntry::GetParent(BDirectory* directory) const
{
    if (directory == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return B_ENTRY_NOT_FOUND;
    return directory->SetTo(fDirectory.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The buffer must hold B_FILE_NAME_LENGTH bytes; a longer name is cut to fit with its
    // terminator.
    snprintf(buffer, B_FILE_NAME_LENGTH, "%s", fName.c_str());
    return B_OK;
}

namespace {

// Moves `from` to `to`; without `clobber` an existing `to` is left alone.
status_t MoveEntry(const std::string& from, const std::string& to, bool clobber)
{
    if (!clobber) {
        // RENAME_NOREPLACE makes the existence check and the move a single step.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return B_OK;
        // Some file systems cannot promise "no replace"; check by hand there.
        if (errno != EINVAL && errno != ENOSYS)
            return status_from_errno();
        struct stat status;
        if (lstat(to.c_str(), &status) == 0)
            return B_FILE_EXISTS;
    }
    // With clobber, rename replaces an existing `to`.
    if (rename(from.c_str(), to.c_str()) != 0)
        return status_from_errno();
    return B_OK;
}

} // namespace

status_t BEntry::Rename(const char* path, bool clobber)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return B_NOT_ALLOWED;
    // A relative target is taken against the entry's own folder, so Rename("b") renames within
    // that folder.
    std::string target = path[0] == '/' ? std::string(path) : join_path(fDirectory, path);
    status_t status = MoveEntry(join_path(fDirectory, fName), target, clobber);
    if (status != B_OK)
        return status;
    // The entry is re-pointed at the new name without traversing, so it still names the moved
    // entry even when that is a link.
    return SetToAbsolute(target, false);
}

status_t BEntry::MoveTo(BDirectory* directory, const char* path, bool clobber)
{
    if (directory == nullptr || directory->InitCheck() != B_OK)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return B_NOT_ALLOWED;
    std::string target;
    // An absolute path ignores `directory`; a null or empty path keeps the entry's current name in
    // the new folder.
    if (path != nullptr && path[0] == '/')
        target = path;
    else
        target = join_path(
            directory->NodePath(), path != nullptr && path[0] != '\0' ? std::string(path) : fName);
    status_t status = MoveEntry(join_path(fDirectory, fName), target, clobber);
    if (status != B_OK)
        return status;
    return SetToAbsolute(target, false);
}

status_t BEntry::Remove()
{
    if (fStatus != B_OK)
        return fStatus;
    if (fDirectory.empty())
        return B_NOT_ALLOWED;
    std::string path = join_path(fDirectory, fName);
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return status_from_errno();
    // A folder goes through rmdir, which fails unless it is empty; a link is removed itself, not
    // its target.
    int result = S_ISDIR(status.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    return result == 0 ? B_OK : status_from_errno();
}

bool BEntry::operator==(const BEntry& other) const
{
    // Two uninitialized entries are equal whatever their statuses; an uninitialized one never
    // equals an initialized one.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    // Comparison is by path text, so two hard links to one node compare unequal.
    return fDirectory == other.fDirectory && fName == other.fName;
}

bool BEntry::operator!=(const BEntry& other) const
{
    return !(*this == other);
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
    if (path == nullptr || path[0] == '\0' || ref == nullptr)
        return B_BAD_VALUE;
    // The final link, if any, is not followed, so the ref names the link itself.
    BEntry entry(path);
    status_t status = entry.InitCheck();
    if (status != B_OK)
        return status;
    return entry.GetRef(ref);
}
