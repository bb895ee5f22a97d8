// HToolbar: the strip of picture buttons and separators under the main window's menu bar.
// It lays them out from left to right in the order they are added and owns them, as a view
// owns its children.
#pragma once

#include <HToolbarButton.h>
#include <HToolbarSpace.h>

#include <Box.h>

class BBitmap;
class BMessage;

class HToolbar final : public BBox {
public:
    HToolbar(BRect frame, uint32 resizingMode);
    ~HToolbar() override;

    // Screen readers see a tool bar.
    void GetAccessibleInfo(accessible_info* info) const override;

    // Adds a button right of what is there. The button takes over message (may be null);
    // bitmap is deleted here, the button keeping only the pictures it made from it. A null
    // bitmap gives a button without a picture. Returns the new button, owned by the toolbar.
    HToolbarButton* AddButton(
        const char* name, BBitmap* bitmap, BMessage* message, const char* toolTip);
    // Adds a separator right of what is there; returns it, owned by the toolbar.
    HToolbarSpace* AddSpace();

    uint32 CountButtons() const { return fButtonCount; }
    uint32 CountSpaces() const { return fSpaceCount; }

private:
    // How far right of the first place the next button or separator goes.
    float NextOffset() const;

    uint32 fButtonCount = 0;
    uint32 fSpaceCount = 0;
};
