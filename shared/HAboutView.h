// HAboutView: the About window's background: panel grey with a darker stripe down the left
// edge and the program's icon over it. Owns the icon.
#pragma once

#include <View.h>

class BBitmap;

class HAboutView : public BView {
public:
    // Takes over icon, which may be null.
    HAboutView(BRect frame, BBitmap* icon);
    ~HAboutView() override;

    void Draw(BRect updateRect) override;

    // Deletes the current icon and keeps this one (may be null).
    void SetBitmap(BBitmap* icon);
    const BBitmap* Bitmap() const { return fIcon; }

private:
    BBitmap* fIcon;
};
