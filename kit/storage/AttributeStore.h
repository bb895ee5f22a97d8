// AttributeStore: a node's raw extended attributes in the `user.` namespace, with a per-user
// fallback store for file systems that refuse them. Holds no descriptor of its own: the
// BNode that makes it owns the descriptor and outlives it.
#pragma once

#include <StorageDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

// Where the file system will not keep an attribute (no xattr support, a read-only volume,
// a file we may not change, a link, a value too large), the attribute goes to a file of
// its own under $XDG_DATA_HOME/kit/attributes, named for the node's device and inode, so
// it follows the node through renames. Such a file is rewritten whole and atomically
// (temporary file, fsync, rename) under a lock on the folder. The node's birth time joins
// the name where the file system keeps one; elsewhere a new node that is handed the inode
// of a deleted one inherits that node's record.
// Setting the environment variable KIT_ATTRIBUTE_STORE_ONLY bypasses the file system's
// attributes altogether; tests use it to exercise the fallback on any disk.
class AttributeStore final {
public:
    // `descriptor` is an open descriptor of the node when `descriptorUsable`, else the
    // node is reached by `path` without following a final link.
    AttributeStore(int descriptor, bool descriptorUsable, const std::string& path, node_ref node);

    // `name` is the attribute's name without the "user." prefix.
    [[nodiscard]] status_t Get(const std::string& name, std::string* value) const;
    [[nodiscard]] status_t Set(const std::string& name, const std::string& value) const;
    [[nodiscard]] status_t Remove(const std::string& name) const;
    [[nodiscard]] status_t List(std::vector<std::string>* names) const;

private:
    [[nodiscard]] bool StoreOnly() const;
    [[nodiscard]] std::string StoreFile() const;

    int fDescriptor;
    bool fDescriptorUsable;
    std::string fPath;
    node_ref fNode;
};

} // namespace BPrivate
