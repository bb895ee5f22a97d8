// BWindow on Qt: making the window's widget, and showing, hiding, raising, zooming,
// minimizing and quitting it. A worker's call changes the kit's record under the kit lock and
// leaves the widget to a sync on the GUI thread, or posts the call there.

#include <Window.h>

#include <Application.h>
#include <View.h>

#include "LooperPrivate.h"
#include "ViewPrivate.h"
#include "WindowPrivate.h"

#include <QRegion>
#include <QTimer>

#include <functional>

using namespace kit_private;

void BWindow::CreateWidget()
{
    Private()->widget = new KitWindowWidget(this);
    SetTitle(Name());
    SetLook(fLook);
    SetFeel(fFeel);
    // The geometry comes before the flags: B_NOT_RESIZABLE fixes the size the widget has
    // at that moment, which must be the frame's, not Qt's default.
    Private()->widget->setGeometry(Private()->frame);
    SetFlags(fFlags);
    Private()->EnsureBacking();
    Private()->frame = Private()->widget->geometry();
}

void BWindow::Quit()
{
    if (OffGuiThread()) {
        // The window goes on the GUI thread; this thread does not wait for it.
        {
            KitLockScope locked;
            Private()->running = false;
            if (Private()->hideLevel++ == 0)
                Private()->RequestSync();
        }
        BLooper::Quit();
        return;
    }
    if (Private()->widget != nullptr)
        Private()->widget->hide();
    Private()->running = false;
    if (Private()->pulseTimer != nullptr)
        Private()->pulseTimer->stop();
    BLooper::Quit();
}

namespace {

// Runs call on the GUI thread later, if window still exists then.
void PostToWindow(BWindow* window, std::function<void(BWindow*)> call)
{
    PostGuiWork([window, call = std::move(call)] {
        if (WindowExists(window))
            call(window);
    });
}

} // namespace

void BWindow::Zoom(BPoint origin, float width, float height)
{
    if (OffGuiThread()) {
        PostToWindow(this, [=](BWindow* window) { window->Zoom(origin, width, height); });
        return;
    }
    Private()->Realize();
    if ((fFlags & B_NOT_ZOOMABLE) != 0 || Private()->widget == nullptr)
        return;
    if (Private()->widget->isMaximized())
        Private()->widget->showNormal();
    else
        Private()->widget->showMaximized();
}

void BWindow::Minimize(bool minimize)
{
    if (OffGuiThread()) {
        PostToWindow(this, [minimize](BWindow* window) { window->Minimize(minimize); });
        return;
    }
    Private()->Realize();
    if (Private()->widget == nullptr)
        return;
    if (minimize)
        Private()->widget->showMinimized();
    else
        Private()->widget->showNormal();
}

void BWindow::Show()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        if (!fRunning)
            Run();
        Private()->running = true;
        if (--Private()->hideLevel == 0)
            Private()->shown = true;
        Private()->RequestSync();
        return;
    }
    Private()->Realize();
    if (!fRunning)
        Run();
    Private()->running = true;
    if (Private()->HasPulseViews())
        Private()->StartPulse();
    if (--Private()->hideLevel != 0)
        return;
    Private()->shown = true;
    Private()->EnsureBacking();
    Private()->dirty = QRegion(Private()->BackingRect());
    Private()->widget->show();
    // Native widgets attached while the window was hidden were hidden with it.
    fTopView->Private()->SyncNativeTree();
    if ((fFlags & B_AVOID_FRONT) == 0 && (fFlags & B_AVOID_FOCUS) == 0) {
        Private()->widget->raise();
        RaiseFloatingWindows(this);
        Private()->widget->activateWindow();
    }
}

void BWindow::Hide()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        if (Private()->hideLevel++ == 0) {
            Private()->shown = false;
            Private()->RequestSync();
        }
        return;
    }
    Private()->Realize();
    if (Private()->hideLevel++ != 0)
        return;
    Private()->shown = false;
    Private()->widget->hide();
}

bool BWindow::IsMinimized() const
{
    return Private()->widget != nullptr && Private()->widget->isMinimized();
}

bool BWindow::IsActive() const
{
    return Private()->widget != nullptr && Private()->widget->isActiveWindow();
}

void BWindow::Activate(bool active)
{
    if (OffGuiThread()) {
        PostToWindow(this, [active](BWindow* window) { window->Activate(active); });
        return;
    }
    Private()->Realize();
    if (Private()->widget == nullptr || IsHidden())
        return;
    if (active) {
        Private()->widget->raise();
        RaiseFloatingWindows(this);
        Private()->widget->activateWindow();
    }
}
