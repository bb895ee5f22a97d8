// IconMenuItem: a menu item with a 16 by 16 picture left of its label. The item owns the
// picture; the menu owns the item.
#pragma once

#include <MenuItem.h>

class BBitmap;

class IconMenuItem : public BMenuItem {
public:
    // Takes over bitmap, which may be null.
    IconMenuItem(
        const char* label, BMessage* message, char shortcut, uint32 modifiers, BBitmap* bitmap);
    ~IconMenuItem() override;

    const BBitmap* Bitmap() const { return fBitmap; }
    // How far the label sits below the picture's top, measured at the last layout.
    float LabelOffset() const { return fLabelOffset; }

protected:
    // Room for the picture and a gap before the label, and at least the picture's height.
    void GetContentSize(float* width, float* height) override;
    void DrawContent() override;

private:
    BBitmap* fBitmap;
    float fLabelOffset = 0;
};
