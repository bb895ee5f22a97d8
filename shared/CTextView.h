// CTextView: a text view that tracks whether the user changed its text. Text set by the
// program does not count; losing the focus or leaving the window hands a change to
// StoreChange and clears the flag.
#pragma once

#include <TextView.h>

class CTextView : public BTextView {
public:
    // The text rectangle is the frame's size inset by 4 on every side.
    CTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~CTextView() override;

    void DetachedFromWindow() override;
    void FrameResized(float newWidth, float newHeight) override;
    void MakeFocus(bool focus = true) override;

    // Called when a user's change is to be kept; does nothing here.
    virtual void StoreChange();
    // Marks the text as changed by the user.
    virtual void Modified();

    void SetText(const char* text, const text_run_array* runs = nullptr);
    void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
    void SetText(BFile* file, int32 offset, int32 length, const text_run_array* runs = nullptr);

    bool HasBeenModified() const { return fModified; }
    void ResetTextRect();

protected:
    void InsertText(
        const char* text, int32 length, int32 offset, const text_run_array* runs) override;

private:
    bool fModified = false;
    bool fSettingText = false;
};
