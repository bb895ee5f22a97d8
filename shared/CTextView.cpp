// CTextView: the modified flag follows the user's insertions only.

#include <CTextView.h>

namespace {

// Both text rectangles come from the frame's width and height, not its origin, so they are in the
// view's own coordinates: a frame 100 wide and 50 high gives (4, 4, 96, 46).
constexpr float kTextInset = 4;

BRect InsetTextRect(BRect frame)
{
    return BRect(kTextInset, kTextInset, frame.Width() - kTextInset, frame.Height() - kTextInset);
}

} // namespace

CTextView::CTextView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BTextView(frame, name, InsetTextRect(frame), resizingMode, flags)
{
}

CTextView::~CTextView() = default;

// A change not yet stored is handed to StoreChange before the base class detaches the view.
void CTextView::DetachedFromWindow()
{
    if (fModified) {
        StoreChange();
        fModified = false;
    }
    BTextView::DetachedFromWindow();
}

void CTextView::FrameResized(float newWidth, float newHeight)
{
    ResetTextRect();
    BTextView::FrameResized(newWidth, newHeight);
}

// Only losing the focus stores a change; gaining it leaves the flag alone.
void CTextView::MakeFocus(bool focus)
{
    BTextView::MakeFocus(focus);
    if (!focus && fModified) {
        StoreChange();
        fModified = false;
    }
}

void CTextView::StoreChange()
{
}

void CTextView::Modified()
{
    fModified = true;
}

// While fSettingText is set, InsertText does not mark the text modified, so text the program sets
// never counts as a user's change.
void CTextView::SetText(const char* text, const text_run_array* runs)
{
    fSettingText = true;
    BTextView::SetText(text, runs);
    fSettingText = false;
}

void CTextView::SetText(const char* text, int32 length, const text_run_array* runs)
{
    fSettingText = true;
    BTextView::SetText(text, length, runs);
    fSettingText = false;
}

void CTextView::SetText(BFile* file, int32 offset, int32 length, const text_run_array* runs)
{
    fSettingText = true;
    BTextView::SetText(file, offset, length, runs);
    fSettingText = false;
}

void CTextView::ResetTextRect()
{
    SetTextRect(InsetTextRect(Bounds()));
}

// The base class inserts first; the flag is then raised unless the insertion came from one of the
// SetText calls.
void CTextView::InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs)
{
    BTextView::InsertText(text, length, offset, runs);
    if (!fSettingText)
        Modified();
}
