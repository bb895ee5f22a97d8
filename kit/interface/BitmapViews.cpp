// BBitmap's views: they live in a window of the bitmap's own that is never shown, and draw
// into the bitmap's pixels. Kept apart from the pixels, which the resource compiler uses
// without any window.

#include <Bitmap.h>

#include <View.h>
#include <Window.h>

#include "WindowGlue.h"

namespace {

void ReleaseViews(BWindow* window)
{
    window->Lock();
    window->Quit();
}

} // namespace

void BBitmap::AddChild(BView* view)
{
    if (view == nullptr || fBits == nullptr || (fFlags & B_BITMAP_ACCEPTS_VIEWS) == 0)
        return;
    if (fWindow == nullptr) {
        sReleaseViews = ReleaseViews;
        fWindow = kit_private::MakeOffscreenWindow(this);
        // Locks taken before there was a window to lock are now its.
        for (int32 count = 0; count < fEarlyLocks; count++)
            fWindow->Lock();
        fEarlyLocks = 0;
    }
    fWindow->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view)
{
    return fWindow != nullptr && fWindow->RemoveChild(view);
}

int32 BBitmap::CountChildren() const
{
    return fWindow != nullptr ? fWindow->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const
{
    return fWindow != nullptr ? fWindow->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* name) const
{
    return fWindow != nullptr ? fWindow->FindView(name) : nullptr;
}

BView* BBitmap::FindView(BPoint point) const
{
    return fWindow != nullptr ? fWindow->FindView(point) : nullptr;
}

bool BBitmap::Lock()
{
    if (fWindow != nullptr)
        return fWindow->Lock();
    fEarlyLocks++;
    return true;
}

void BBitmap::Unlock()
{
    if (fWindow != nullptr)
        fWindow->Unlock();
    else if (fEarlyLocks > 0)
        fEarlyLocks--;
}

bool BBitmap::IsLocked() const
{
    return fWindow != nullptr && fWindow->IsLocked();
}
