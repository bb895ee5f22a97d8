// RefRegistry: the process's table from (device, folder inode) to folder path, which is how
// an entry_ref becomes a path again on a system that cannot open a node by its inode.
#pragma once

#include <Entry.h>

#include <string>

namespace BPrivate {

// Every way of making a ref (get_ref_for_path, BEntry::GetRef, BDirectory::GetNextRef)
// records the folder's canonical path here. A ref made by another process, or whose folder
// moved, is found again by a bounded search of the likely places (the working folder, the
// home folder, the temporary folder, then the device's mount point); a folder the search
// does not reach within its budget gives B_ENTRY_NOT_FOUND.
class RefRegistry final {
public:
    static void Remember(int32 device, int64 directory, const std::string& path);

    // Fills `ref` for `path` (absolute; its folder must exist) and remembers the folder.
    [[nodiscard]] static status_t RefFor(const std::string& path, entry_ref* ref);

    // The absolute path that `ref` names.
    [[nodiscard]] static status_t PathFor(const entry_ref& ref, std::string* path);
};

} // namespace BPrivate
