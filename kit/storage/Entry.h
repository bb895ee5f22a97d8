// entry_ref names an entry by its folder and leaf name; BEntry is a location in the file
// system that may or may not exist.
#pragma once

#include <Statable.h>
#include <StorageDefs.h>

#include <string>

class BDirectory;
class BPath;

// Names an entry by the device and inode of its folder plus its leaf name. The ref owns
// its copy of the name. A ref is only a name: the entry need not exist.
struct entry_ref {
    entry_ref();
    entry_ref(int32 device, int64 directory, const char* name);
    entry_ref(const entry_ref& other);
    ~entry_ref();

    // Replaces the leaf name with a copy of `name` (null clears it).
    status_t set_name(const char* name);

    bool operator==(const entry_ref& other) const;
    bool operator!=(const entry_ref& other) const;
    entry_ref& operator=(const entry_ref& other);

    int32 device;
    int64 directory;
    char* name;
};

// A location in the file system: a folder that exists plus a leaf name in it. The entry
// itself may be missing ("abstract"). Without traversal a symbolic link is the link itself.
class BEntry final : public BStatable {
public:
    BEntry();
    BEntry(const BDirectory* directory, const char* path, bool traverse = false);
    explicit BEntry(const entry_ref* ref, bool traverse = false);
    explicit BEntry(const char* path, bool traverse = false);
    BEntry(const BEntry& other);
    ~BEntry() override;

    status_t GetStat(struct stat* result) const override;

    status_t InitCheck() const;
    bool Exists() const;

    status_t SetTo(const BDirectory* directory, const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t SetTo(const char* path, bool traverse = false);
    void Unset();

    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    status_t GetParent(BEntry* entry) const;
    status_t GetParent(BDirectory* directory) const;
    // Copies the leaf name into `buffer`, which holds at least B_FILE_NAME_LENGTH bytes.
    status_t GetName(char* buffer) const;

    // Renames the entry within its folder; fails with B_FILE_EXISTS when the new name is
    // taken unless `clobber` is set.
    status_t Rename(const char* path, bool clobber = false);
    // Moves the entry into `directory`, under `path` when given, else under its own name.
    status_t MoveTo(BDirectory* directory, const char* path = nullptr, bool clobber = false);
    status_t Remove();

    bool operator==(const BEntry& other) const;
    bool operator!=(const BEntry& other) const;
    BEntry& operator=(const BEntry& other);

private:
    status_t SetToAbsolute(const std::string& path, bool traverse);

    // The canonical path of the entry's folder ("" for the root) and the entry's leaf name.
    std::string fDirectory;
    std::string fName;
    status_t fStatus = B_NO_INIT;
};

// Fills `ref` for the entry at `path` (which need not exist; its folder must).
status_t get_ref_for_path(const char* path, entry_ref* ref);
