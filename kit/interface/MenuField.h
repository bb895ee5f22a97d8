// BMenuField: a label and, right of the divider, a pop-up button that opens a menu and shows
// the label of its marked item (or the menu's name). The field owns the menu.
#pragma once

#include <View.h>

#include <string>

class BMenu;
class BMenuBar;
class BMenuItem;

class BMenuField : public BView {
public:
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    // fixedSize keeps the button as wide as the frame allows instead of fitting its label.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu, bool fixedSize,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void FrameResized(float newWidth, float newHeight) override;

    BMenu* Menu() const { return fMenu; }
    BMenuBar* MenuBar() const { return fMenuBar; }
    // The item of the pop-up button, whose label is the marked item's.
    BMenuItem* MenuItem() const;

    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    // The width given to the label; the button starts there.
    void SetDivider(float divider);
    float Divider() const { return fDivider; }

private:
    friend class BMenu;

    void Init(const char* label, BMenu* menu, bool fixedSize);
    void PlaceMenuBar();

    std::string fLabel;
    BMenu* fMenu = nullptr;
    BMenuBar* fMenuBar = nullptr;
    float fDivider = 0;
    bool fFixedSize = false;
    bool fEnabled = true;
};
