// HToolbar: buttons 22 units apart, each separator taking 8 more; a button's frame shares
// its right edge column with the left edge of the next.

#include <HToolbar.h>

#include <Bitmap.h>

namespace {

// A button frame spans 23 columns (4 to 26), one more than kButtonAdvance. Its right edge column
// is therefore the next button's left edge.
const BRect kFirstButtonFrame(4, 4, 26, 26);
// Separators start 2 units right of where a button would, and 2 units higher.
const BRect kFirstSpaceFrame(6, 2, 9, 23);
constexpr float kButtonAdvance = 22;
constexpr float kSpaceAdvance = 8;

} // namespace

HToolbar::HToolbar(BRect frame, uint32 resizingMode)
    : BBox(frame, nullptr, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        B_FANCY_BORDER)
{
}

HToolbar::~HToolbar() = default;

void HToolbar::GetAccessibleInfo(accessible_info* info) const
{
    info->role = B_ACCESSIBLE_TOOL_BAR;
}

HToolbarButton* HToolbar::AddButton(
    const char* name, BBitmap* bitmap, BMessage* message, const char* toolTip)
{
    // NextOffset counts only the items added so far, so the counter must go up after the frame is
    // placed, not before.
    auto* button = new HToolbarButton(
        kFirstButtonFrame.OffsetByCopy(NextOffset(), 0), name, bitmap, message, toolTip);
    AddChild(button);
    fButtonCount++;
    // The bitmap is deleted only after the button's constructor has recorded every picture from
    // it. The button keeps no pointer to it.
    delete bitmap;
    return button;
}

HToolbarSpace* HToolbar::AddSpace()
{
    auto* space = new HToolbarSpace(kFirstSpaceFrame.OffsetByCopy(NextOffset(), 0));
    AddChild(space);
    fSpaceCount++;
    return space;
}

float HToolbar::NextOffset() const
{
    // For example, after three buttons and one separator the offset is 8·1 + 22·3 = 74, so the
    // next button's frame runs from x 78 to 100.
    return kSpaceAdvance * static_cast<float>(fSpaceCount)
        + kButtonAdvance * static_cast<float>(fButtonCount);
}
