// BNodeInfo: a node's file type. Does not own the node it is set to, which must outlive it.
#pragma once

#include <StorageDefs.h>

class BBitmap;
class BNode;

// Icon sizes, in pixels a side, as the file manager shows them.
enum icon_size {
    B_LARGE_ICON = 32,
    B_MINI_ICON = 16,
};

// The type is the node's "user.mime_type" attribute, plain text as the desktop's shared
// MIME database expects; a node without one gets its type from its content, and from its
// name only where the content says nothing particular or the name narrows it down.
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

    // The node's icon as the file manager shows it, drawn into icon, a bitmap of which
    // by which pixels: the program's own compiled-in icon for its executable, else the
    // desktop theme's icon for the node's type, else a plain document. Defined with the
    // interface kit's bitmaps (kit/interface/TrackerIcon.cpp, in kit_ui).
    status_t GetTrackerIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

    BNodeInfo(const BNodeInfo&) = delete;
    BNodeInfo& operator=(const BNodeInfo&) = delete;

private:
    BNode* fNode = nullptr;
    status_t fStatus = B_NO_INIT;
};
