// BButton: a push button that sends its message when clicked, or when Space or Enter is
// pressed while it has the focus. The window's default button wears a heavier frame and
// is pressed by Enter anywhere in the window.
#pragma once

#include <Control.h>

class BButton : public BControl {
public:
    // Takes ownership of message.
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    // The label's width plus margins (at least 75), and the platform's button height.
    void GetPreferredSize(float* width, float* height) override;
    void SetLabel(const char* label) override;

    // Makes this the window's default button (or stops it being one).
    virtual void MakeDefault(bool flag);
    bool IsDefault() const { return fIsDefault; }

private:
    bool fIsDefault = false;
    bool fTracking = false;
};
