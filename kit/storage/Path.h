// BPath: an absolute path held as text, with its leaf and parent at hand. It owns its text.
#pragma once

#include <StorageDefs.h>

#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath final {
public:
    BPath();
    BPath(const BPath& other);
    explicit BPath(const entry_ref* ref);
    explicit BPath(const BEntry* entry);
    BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
    BPath(const BDirectory* directory, const char* leaf, bool normalize = false);
    ~BPath();

    status_t InitCheck() const;

    // Makes the path from `path` plus an optional relative `leaf`. "." and ".." and
    // repeated slashes are always folded away, as text; `normalize` instead asks the file
    // system, which resolves links in the folder part and needs that folder to exist.
    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const BDirectory* directory, const char* leaf = nullptr, bool normalize = false);
    void Unset();

    // Adds the relative `path` below this one.
    status_t Append(const char* path, bool normalize = false);

    // The whole path, or null when uninitialised.
    const char* Path() const;
    // The last component ("" for the root), or null when uninitialised.
    const char* Leaf() const;
    status_t GetParent(BPath* path) const;

    bool operator==(const BPath& other) const;
    bool operator==(const char* path) const;
    bool operator!=(const BPath& other) const;
    bool operator!=(const char* path) const;
    BPath& operator=(const BPath& other);
    BPath& operator=(const char* path);

private:
    std::string fName;
    status_t fStatus = B_NO_INIT;
};
