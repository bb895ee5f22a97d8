/*
 * Keeps an absolute path as text in fName, with fStatus telling whether it holds one. Every SetTo
 * overload clears the object first and ends in the text-and-leaf SetTo, either directly or through
 * the ref registry; the BEntry overload hands the work to the entry. Without normalize the text is
 * made absolute and "." and ".." are folded as text; with it the file system resolves the folder.
 * Path and Leaf give null while fStatus is not B_OK.
 */
#include <Path.h>

#include <Directory.h>
#include <Entry.h>

#include "RefRegistry.h"
#include "StorageUtils.h"

#include <cstring>

using namespace BPrivate;

BPath::BPath() = default;

BPath::BPath(const BPath& other) = default;

BPath::BPath(const entry_ref* ref)
{
    SetTo(ref);
}

BPath::BPath(const BEntry* entry)
{
    SetTo(entry);
}

BPath::BPath(const char* path, const char* leaf, bool normalize)
{
    SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* directory, const char* leaf, bool normalize)
{
    SetTo(directory, leaf, normalize);
}

BPath::~BPath() = default;

status_t BPath::InitCheck() const
{
    return fStatus;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
    // The arguments may point into our own text (Append passes Path()).
    std::string combined = path != nullptr ? std::string(path) : std::string();
    std::string extra = leaf != nullptr ? std::string(leaf) : std::string();
    Unset();
    if (path == nullptr || combined.empty())
        return fStatus = B_BAD_VALUE;
    // A leaf starting with '/' is refused rather than joined, so "/a" plus "/b" gives B_BAD_VALUE,
    // while "/a/b" plus "../c" gives "/a/c" once folded.
    if (!extra.empty()) {
        if (extra[0] == '/')
            return fStatus = B_BAD_VALUE;
        combined += "/" + extra;
    }

    std::string result;
    if (normalize) {
        // The entry gets the text unfolded, so ".." is resolved by the file system after links,
        // and the resulting path is taken back from the entry.
        BEntry entry(absolute_path(combined, false).c_str());
        status_t status = entry.InitCheck();
        if (status != B_OK)
            return fStatus = status;
        BPath resolved;
        status = entry.GetPath(&resolved);
        if (status != B_OK)
            return fStatus = status;
        result = resolved.fName;
    } else {
        result = absolute_path(combined, true);
    }

    // Both branches meet here, so no stored path is longer than the kit's limit.
    status_t status = check_path_length(result);
    if (status != B_OK)
        return fStatus = status;
    fName = result;
    return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr)
        return fStatus = B_BAD_VALUE;
    std::string path;
    status_t status = RefRegistry::PathFor(*ref, &path);
    if (status != B_OK)
        return fStatus = status;
    return SetTo(path.c_str());
}

status_t BPath::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr)
        return fStatus = B_BAD_VALUE;
    // GetPath fills this object, its status included; only a failure is recorded here, because
    // Unset left B_NO_INIT.
    status_t status = entry->GetPath(this);
    if (status != B_OK)
        fStatus = status;
    return fStatus;
}

status_t BPath::SetTo(const BDirectory* directory, const char* leaf, bool normalize)
{
    Unset();
    if (directory == nullptr || directory->InitCheck() != B_OK)
        return fStatus = B_BAD_VALUE;
    std::string folder = directory->NodePath();
    return SetTo(folder.c_str(), leaf, normalize);
}

void BPath::Unset()
{
    fName.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
    if (fStatus != B_OK)
        return fStatus;
    std::string current = fName;
    return SetTo(current.c_str(), path, normalize);
}

const char* BPath::Path() const
{
    return fStatus == B_OK ? fName.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (fStatus != B_OK)
        return nullptr;
    // For "/a/b" the last slash is at 2 and the leaf is "b"; for "/" rfind gives 0 and the leaf is
    // the empty text after it.
    return fName.c_str() + fName.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fName == "/")
        return B_ENTRY_NOT_FOUND;
    std::string folder, leaf;
    split_path(fName, &folder, &leaf);
    return path->SetTo(folder.c_str());
}

bool BPath::operator==(const BPath& other) const
{
    // Two uninitialised paths compare equal; otherwise the texts are compared.
    return Path() == nullptr ? other.Path() == nullptr : *this == other.Path();
}

bool BPath::operator==(const char* path) const
{
    const char* mine = Path();
    if (mine == nullptr || path == nullptr)
        return mine == path;
    return strcmp(mine, path) == 0;
}

bool BPath::operator!=(const BPath& other) const
{
    return !(*this == other);
}

bool BPath::operator!=(const char* path) const
{
    return !(*this == path);
}

BPath& BPath::operator=(const BPath& other) = default;

BPath& BPath::operator=(const char* path)
{
    if (path == nullptr)
        Unset();
    else
        SetTo(path);
    return *this;
}
