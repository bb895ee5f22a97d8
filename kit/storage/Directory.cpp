/*
 * Opens folders by path through BNode's descriptor and walks their entries through a directory
 * stream each BDirectory owns. Every SetTo first calls Unset, turns its argument into a path and
 * ends in OpenFolder; failures are recorded with SetInitStatus so InitCheck reports them.
 * GetNextEntry, GetNextRef and Rewind share the lazily opened fWalk stream, while CountEntries
 * opens one of its own. Resolve joins relative paths onto NodePath before BEntry, BFile or mkdir
 * sees them, and create_directory makes a whole chain of folders.
 */
#include <Directory.h>

#include <Entry.h>
#include <File.h>
#include <Path.h>

#include "RefRegistry.h"
#include "StorageUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace BPrivate;

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const entry_ref* ref)
{
    SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
{
    SetTo(entry);
}

BDirectory::BDirectory(const char* path)
{
    SetTo(path);
}

BDirectory::BDirectory(const BDirectory* directory, const char* path)
{
    SetTo(directory, path);
}

// fWalk starts out null from its member initializer, so the Unset inside the assignment has
// nothing to close.
BDirectory::BDirectory(const BDirectory& other)
    : BNode()
{
    *this = other;
}

BDirectory::~BDirectory()
{
    Unset();
}

BDirectory& BDirectory::operator=(const BDirectory& other)
{
    // The copy reopens the other folder by path with a descriptor of its own; the walk position is
    // not carried over, so the copy's walk starts at the first entry.
    if (this != &other) {
        Unset();
        if (other.InitCheck() == B_OK)
            OpenFolder(other.NodePath());
    }
    return *this;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    std::string path;
    status_t status = RefRegistry::PathFor(*ref, &path);
    if (status != B_OK)
        return SetInitStatus(status);
    return OpenFolder(path);
}

status_t BDirectory::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    BPath path;
    status_t status = entry->GetPath(&path);
    if (status != B_OK)
        return SetInitStatus(status);
    return OpenFolder(path.Path());
}

status_t BDirectory::SetTo(const char* path)
{
    Unset();
    if (path == nullptr || path[0] == '\0')
        return SetInitStatus(B_BAD_VALUE);
    return OpenFolder(absolute_path(path, false));
}

status_t BDirectory::SetTo(const BDirectory* directory, const char* path)
{
    Unset();
    if (directory == nullptr || directory->InitCheck() != B_OK || path == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    return OpenFolder(directory->Resolve(path));
}

void BDirectory::Unset()
{
    // Closing the stream also closes the descriptor it was made from; the node's own descriptor is
    // closed by BNode::Unset.
    if (fWalk != nullptr)
        closedir(fWalk);
    fWalk = nullptr;
    BNode::Unset();
}

status_t BDirectory::OpenFolder(const std::string& path)
{
    std::string canonical;
    status_t status = canonical_directory(path, &canonical);
    // A failure leaves the object unset with that status, before any descriptor is opened.
    if (status != B_OK) {
        Unset();
        return SetInitStatus(status);
    }
    return OpenNode(canonical, O_RDONLY | O_DIRECTORY, 0, true);
}

std::string BDirectory::Resolve(const char* path) const
{
    // Example: in /home, "a/b" becomes /home/a/b, "/tmp" stays /tmp, and an empty path names /home
    // itself.
    if (path == nullptr || path[0] == '\0')
        return NodePath();
    if (path[0] == '/')
        return path;
    return join_path(NodePath(), path);
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    return entry->SetTo(NodePath().c_str());
}

bool BDirectory::IsRootDirectory() const
{
    return InitCheck() == B_OK && NodePath() == "/";
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
    if (path == nullptr || entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    status_t status = entry->SetTo(Resolve(path).c_str(), traverse);
    if (status == B_OK && !entry->Exists()) {
        entry->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return status;
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
    if (path == nullptr || InitCheck() != B_OK)
        return false;
    std::string full = absolute_path(Resolve(path), false);
    // An absolute path counts only when it lies below this folder.
    const std::string& folder = NodePath();
    // The trailing slash keeps a sibling such as /home/ab from counting as inside /home/a; the
    // folder itself never matches, since its path lacks that slash.
    std::string prefix = folder == "/" ? folder : folder + "/";
    if (full.rfind(prefix, 0) != 0)
        return false;
    struct stat status;
    // lstat classifies a link as B_SYMLINK_NODE, not as what it points to; a path that names
    // nothing is not contained.
    if (lstat(full.c_str(), &status) != 0)
        return false;
    int32 flavor = S_ISDIR(status.st_mode) ? B_DIRECTORY_NODE
        : S_ISLNK(status.st_mode)          ? B_SYMLINK_NODE
                                           : B_FILE_NODE;
    return (flavor & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
    BPath path;
    if (entry == nullptr || entry->GetPath(&path) != B_OK)
        return false;
    return Contains(path.Path(), nodeFlags);
}

bool BDirectory::NextName(std::string* name)
{
    if (fWalk == nullptr) {
        // A descriptor of its own: a duplicate would share the position with the node's.
        int fd = openat(Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // On success the stream owns fd and closedir in Unset closes it; on failure it is closed
        // here.
        fWalk = fdopendir(fd);
        if (fWalk == nullptr) {
            close(fd);
            return false;
        }
    }
    // readdir returns null at the end and on an error alike, so either ends the walk.
    while (dirent* item = readdir(fWalk)) {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        *name = item->d_name;
        return true;
    }
    return false;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    std::string name;
    while (NextName(&name)) {
        status_t status = entry->SetTo(join_path(NodePath(), name).c_str(), traverse);
        // Only a dangling link met while traversing is skipped; any other failure ends this call
        // with its status, and the next call resumes at the following name.
        if (status == B_ENTRY_NOT_FOUND && traverse)
            continue;
        return status;
    }
    entry->Unset();
    return B_ENTRY_NOT_FOUND;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    std::string name;
    if (!NextName(&name))
        return B_ENTRY_NOT_FOUND;
    node_ref node;
    status_t status = GetNodeRef(&node);
    if (status != B_OK)
        return status;
    // Registering the folder's path under its device and inode lets PathFor turn the returned ref
    // back into a path; the ref names the folder and the leaf, and the entry's existence is not
    // checked.
    RefRegistry::Remember(node.device, node.node, NodePath());
    ref->device = node.device;
    ref->directory = node.node;
    return ref->set_name(name.c_str());
}

status_t BDirectory::Rewind()
{
    if (InitCheck() != B_OK)
        return InitCheck();
    // Before the first walk call there is no stream, and the next NextName opens one at the start
    // anyway.
    if (fWalk != nullptr)
        rewinddir(fWalk);
    return B_OK;
}

int32 BDirectory::CountEntries() const
{
    // Errors come back as negative statuses in the same int32, so callers tell a count from an
    // error by sign.
    if (InitCheck() != B_OK)
        return InitCheck();
    // A fresh stream rather than fWalk, so the walk in progress keeps its position.
    int fd = openat(Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return status_from_errno();
    DIR* walk = fdopendir(fd);
    if (walk == nullptr) {
        close(fd);
        return status_from_errno();
    }
    int32 count = 0;
    while (dirent* item = readdir(walk)) {
        if (strcmp(item->d_name, ".") != 0 && strcmp(item->d_name, "..") != 0)
            count++;
    }
    closedir(walk);
    return count;
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    // B_ERASE_FILE empties an existing file unless B_FAIL_IF_EXISTS turns its existence into an
    // error first.
    uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE;
    if (failIfExists)
        mode |= B_FAIL_IF_EXISTS;
    BFile local;
    // Without a caller's BFile, a local one makes the file and closes it on return.
    BFile* target = file != nullptr ? file : &local;
    return target->SetTo(this, path, mode);
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    std::string full = Resolve(path);
    // Only the last folder is made, with 0755 less the umask; a missing parent or an existing
    // entry fails with errno's status.
    if (mkdir(full.c_str(), 0755) != 0)
        return status_from_errno();
    if (directory != nullptr)
        return directory->SetTo(full.c_str());
    return B_OK;
}

status_t create_directory(const char* path, mode_t mode)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string full = absolute_path(path, true);
    std::string partial;
    size_t start = 1;
    // Each pass makes one more prefix: for /a/b/c the passes try /a, /a/b and /a/b/c, after which
    // start is 7, past the length 6, and the loop ends.
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        partial = full.substr(0, end);
        start = end + 1;
        // An existing entry passes only if stat, which follows links, shows a folder, so a link to
        // a folder counts while a file gives B_NOT_A_DIRECTORY.
        if (mkdir(partial.c_str(), mode) == 0 || errno == EEXIST) {
            struct stat status;
            if (stat(partial.c_str(), &status) != 0)
                return status_from_errno();
            if (!S_ISDIR(status.st_mode))
                return B_NOT_A_DIRECTORY;
            continue;
        }
        return status_from_errno();
    }
    return B_OK;
}
