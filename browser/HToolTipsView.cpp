// HToolTipsView: plain text at size 10 on pale yellow, neither editable nor selectable.

#include <HToolTipsView.h>

#include <Window.h>

namespace {

constexpr rgb_color kToolTipYellow = { 255, 255, 150, 255 };

} // namespace

// The owner window is held only as a messenger target. Pulse locks it through that messenger, so a
// window that has since gone simply fails the lock.
HToolTipsView::HToolTipsView(BWindow* ownerWindow, BRect frame, const char* name, BRect textRect,
    uint32 resizingMode, uint32 flags)
    : BTextView(frame, name, textRect, resizingMode, flags)
    , fOwner(nullptr, ownerWindow)
{
    SetViewColor(kToolTipYellow);
    // The view grows to fit the text it is given. The tool tip window then stretches it over its
    // whole bounds.
    MakeResizable(true);
    MakeEditable(false);
    MakeSelectable(false);
    BFont font;
    GetFont(&font);
    font.SetSize(10);
    // The B_FONT_SIZE mask changes only the size; the family and style stay the view's own.
    SetFontAndColor(&font, B_FONT_SIZE);
}

HToolTipsView::~HToolTipsView() = default;

void HToolTipsView::Pulse()
{
    BWindow* window = Window();
    // The window is shown at most once: not again after fShown is set, and not if the window has
    // no window, or is already visible.
    if (fShown || window == nullptr || !window->IsHidden())
        return;
    bool ownerActive = false;
    // If the owner window has gone, the lock fails and ownerActive stays false. The tool tip then
    // stays hidden, and later pulses test it again.
    if (fOwner.LockTarget()) {
        BLooper* looper = nullptr;
        fOwner.Target(&looper);
        if (auto* owner = dynamic_cast<BWindow*>(looper))
            ownerActive = owner->IsActive();
        looper->Unlock();
    }
    if (!ownerActive)
        return;
    window->Show();
    fShown = true;
}
