// BTextControl: a label and a one-line text field. The field is a BTextView child owned by
// the control (TextView()). The control sends its message when the user presses Enter in
// the field or moves the focus away after editing, and its modification message after
// every edit.
#pragma once

#include <Control.h>

class BTextView;

class BTextControl : public BControl {
public:
    // Takes ownership of message. A frame lower than a text line needs grows to fit.
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
        BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void FrameResized(float newWidth, float newHeight) override;
    // Gives the focus to the text field.
    void MakeFocus(bool focus = true) override;
    void GetPreferredSize(float* width, float* height) override;
    void SetEnabled(bool enabled) override;
    void SetLabel(const char* label) override;

    virtual void SetText(const char* text);
    const char* Text() const;
    BTextView* TextView() const;

    // The x where the label ends and the field begins, in the control's coordinates.
    virtual void SetDivider(float dividingLine);
    float Divider() const { return fDivider; }
    virtual void SetAlignment(alignment label, alignment text);
    void GetAlignment(alignment* label, alignment* text) const;

    // Takes ownership of message (may be null).
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModificationMessage; }

private:
    friend class KitTextControlField;

    // The field's frame inside the control.
    BRect FieldFrame() const;
    void LayoutField();
    // Called by the field.
    void FieldEdited();
    void FieldCommitted(bool onEnter);
    void FieldFocusChanged();

    class KitTextControlField* fField = nullptr;
    BMessage* fModificationMessage = nullptr;
    float fDivider = 0;
    alignment fLabelAlignment = B_ALIGN_LEFT;
    bool fEdited = false;
};
