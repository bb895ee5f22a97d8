// BStatable: what BEntry and BNode both answer about the node behind them.
#pragma once

#include <StorageDefs.h>

#include <ctime>
#include <sys/stat.h>

class BStatable {
public:
    virtual ~BStatable() = default;

    // Fills `result` with the node's status; the one call subclasses provide.
    virtual status_t GetStat(struct stat* result) const = 0;

    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;

    status_t GetNodeRef(node_ref* ref) const;
    status_t GetOwner(uid_t* owner) const;
    status_t GetGroup(gid_t* group) const;
    status_t GetPermissions(mode_t* permissions) const;
    status_t GetSize(off_t* size) const;
    status_t GetModificationTime(time_t* when) const;
    status_t GetAccessTime(time_t* when) const;
};
