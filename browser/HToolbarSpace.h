// HToolbarSpace: the groove between groups of toolbar buttons, one dark and one white line
// drawn from a small colour-mapped table. It owns its bitmap.
#pragma once

#include <View.h>

class BBitmap;

class HToolbarSpace final : public BView {
public:
    explicit HToolbarSpace(BRect frame);
    ~HToolbarSpace() override;

    void Draw(BRect updateRect) override;
    // Screen readers see a separator.
    void GetAccessibleInfo(accessible_info* info) const override;

private:
    BBitmap* fBitmap;
};
