// BMediaFiles: the per-user table of named media events (sound events among them) and the
// file each one plays.
#pragma once

#include <Entry.h>
#include <String.h>
#include <SupportDefs.h>

#include <string>
#include <utility>
#include <vector>

// Every call reads the registry file afresh, so changes made by other programs are seen at
// once, and every change is written through before the call returns. A walk started with
// RewindRefs works on the entries as they were at that moment.
class BMediaFiles final {
public:
    // The type of the desktop's sound events.
    static const char B_SOUNDS[];

    BMediaFiles();
    ~BMediaFiles();

    BMediaFiles(const BMediaFiles&) = delete;
    BMediaFiles& operator=(const BMediaFiles&) = delete;

    // Starts a walk over the entries of `type`, in the order they were added.
    status_t RewindRefs(const char* type);
    // Gives the next entry's name and file. An entry without a file, or whose file's folder
    // cannot be reached, gives an unset ref (device -1, no name); B_OK is still returned.
    // After the last entry: B_BAD_INDEX; without a walk: B_NO_INIT.
    status_t GetNextRef(BString* name, entry_ref* ref = nullptr);

    // The file of one entry, as GetNextRef gives it; B_NAME_NOT_FOUND for an unknown entry.
    status_t GetRefFor(const char* type, const char* item, entry_ref* ref);
    // Assigns `ref` to the entry, adding the entry when it is new. A ref that names no
    // reachable location is refused (B_ENTRY_NOT_FOUND) and nothing is stored.
    status_t SetRefFor(const char* type, const char* item, const entry_ref& ref);
    // Removes the entry; B_NAME_NOT_FOUND when there was none.
    status_t RemoveItem(const char* type, const char* item);

private:
    // The walk's snapshot: entry names and stored paths ("" for none).
    std::vector<std::pair<std::string, std::string>> fWalk;
    size_t fWalkIndex = 0;
    bool fWalking = false;
};
