// BNode: an open node (file, folder or link) with its attributes. Owns one descriptor.
#pragma once

#include <Statable.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#include <string>
#include <vector>

class BDirectory;
class BEntry;
struct entry_ref;

// Attributes are typed, named byte strings kept beside the node's data. On Linux each is an
// extended attribute "user.<name>" holding the type code (four bytes, most significant
// first) followed by the data; see AttributeStore for where they go when the file system
// will not keep them. A node set to a link is the link itself, not what it points to.
class BNode : public BStatable {
public:
    BNode();
    explicit BNode(const entry_ref* ref);
    explicit BNode(const BEntry* entry);
    explicit BNode(const char* path);
    BNode(const BDirectory* directory, const char* path);
    BNode(const BNode& other);
    ~BNode() override;

    status_t GetStat(struct stat* result) const override;

    status_t InitCheck() const;
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* directory, const char* path);
    void Unset();

    status_t Sync();

    // Writes `length` bytes at `offset` of attribute `name`, which takes the type `type`.
    // Writing at offset 0 replaces the whole value; a later offset extends it, filling
    // any gap with zeros. Returns the bytes written or an error.
    ssize_t WriteAttr(
        const char* name, type_code type, off_t offset, const void* buffer, size_t length);
    // Reads up to `length` bytes from `offset` of attribute `name`. The stored type is not
    // compared with `type`. Returns the bytes read or an error (B_ENTRY_NOT_FOUND when
    // there is no such attribute).
    ssize_t ReadAttr(
        const char* name, type_code type, off_t offset, void* buffer, size_t length) const;
    status_t RemoveAttr(const char* name);
    status_t GetAttrInfo(const char* name, attr_info* info) const;
    // Copies the next attribute name into `buffer` (B_ATTR_NAME_LENGTH bytes);
    // B_ENTRY_NOT_FOUND after the last.
    status_t GetNextAttrName(char* buffer);
    status_t RewindAttrs();

    bool operator==(const BNode& other) const;
    bool operator!=(const BNode& other) const;
    BNode& operator=(const BNode& other);

protected:
    // Opens the node at the absolute `path` with `flags` for open(2). A final link is
    // followed only with `traverse`; otherwise the node is the link itself.
    status_t OpenNode(const std::string& path, int flags, mode_t mode, bool traverse);
    const std::string& NodePath() const { return fPath; }
    int Descriptor() const { return fFd; }
    // Records why the node could not be set, for InitCheck.
    status_t SetInitStatus(status_t status) { return fStatus = status; }

private:
    friend class BEntry;
    friend class BPath;
    friend class BNodeInfo;

    // The raw value of "user.<name>", without the kit's type header.
    status_t ReadRawAttr(const char* name, std::string* value) const;
    status_t WriteRawAttr(const char* name, const std::string& value);
    status_t RemoveRawAttr(const char* name);
    status_t CheckName(const char* name) const;

    int fFd = -1;
    // The descriptor only locates a link (O_PATH); its attributes go through the path.
    bool fPathOnly = false;
    std::string fPath;
    status_t fStatus = B_NO_INIT;
    std::vector<std::string> fAttributeNames;
    size_t fNextAttribute = 0;
    bool fAttributesListed = false;
};
