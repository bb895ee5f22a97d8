// BNodeInfo: a node's file type. Does not own the node it is set to, which must outlive it.
#pragma once

#include <StorageDefs.h>

class BNode;

// The type is the node's "user.mime_type" attribute, plain text as the desktop's shared
// MIME database expects; a node without one gets a guess from its content and name.
class BNodeInfo final {
public:
    BNodeInfo();
    explicit BNodeInfo(BNode* node);
    ~BNodeInfo();

    status_t SetTo(BNode* node);
    status_t InitCheck() const;

    // Copies the type into `type`, which holds at least B_MIME_TYPE_LENGTH bytes.
    status_t GetType(char* type) const;
    // Stores `type`; null removes the stored type.
    status_t SetType(const char* type);

    // FIXME: icons (GetTrackerIcon) come from the desktop's icon theme and belong with the
    // interface kit's bitmaps; they are not provided here.

    BNodeInfo(const BNodeInfo&) = delete;
    BNodeInfo& operator=(const BNodeInfo&) = delete;

private:
    BNode* fNode = nullptr;
    status_t fStatus = B_NO_INIT;
};
