// BDirectory: an open folder, walked entry by entry. Owns its descriptor and walk state.
#pragma once

#include <Node.h>

#include <dirent.h>

class BEntry;
class BFile;
struct entry_ref;

class BDirectory final : public BNode {
public:
    BDirectory();
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const BEntry* entry);
    explicit BDirectory(const char* path);
    BDirectory(const BDirectory* directory, const char* path);
    BDirectory(const BDirectory& other);
    ~BDirectory() override;

    // A link to a folder opens the folder; anything but a folder gives B_NOT_A_DIRECTORY.
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* directory, const char* path);
    void Unset();

    status_t GetEntry(BEntry* entry) const;
    bool IsRootDirectory() const;

    // Finds `path` (relative to this folder, or absolute).
    status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
    bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
    bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

    // The folder's entries in the order the file system gives them, without "." and "..";
    // B_ENTRY_NOT_FOUND after the last. With `traverse` a link gives what it points to,
    // and a link that points nowhere is passed over, so that one broken link does not end
    // the walk for the entries after it.
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t GetNextRef(entry_ref* ref);
    status_t Rewind();
    // Counts the entries without disturbing the walk.
    int32 CountEntries() const;

    // Creates (or with `failIfExists` false, empties) the file `path` and opens it
    // read-write in `file` when given.
    status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
    status_t CreateDirectory(const char* path, BDirectory* directory);

    BDirectory& operator=(const BDirectory& other);

private:
    friend class BEntry;
    friend class BFile;
    friend class BPath;

    status_t OpenFolder(const std::string& path);
    // The next name of the walk, or false at its end.
    bool NextName(std::string* name);
    [[nodiscard]] std::string Resolve(const char* path) const;

    DIR* fWalk = nullptr;
};

// Creates the folder `path` and any missing folders above it, with `mode`.
status_t create_directory(const char* path, mode_t mode);
