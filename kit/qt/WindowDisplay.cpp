// BWindow on Qt: its title, look, feel and flags as the widget's window flags, subsets as
// parent widgets, the frame in pixels and size limits, and updates of the widget. A worker's
// call changes the kit's record under the kit lock and leaves the widget to a sync on the
// GUI thread.

#include <Window.h>

#include <KitWait.h>
#include <View.h>

#include "LooperPrivate.h"
#include "WindowPrivate.h"

#include <QString>

#include <algorithm>
#include <cmath>

using namespace kit_private;

void BWindow::SetTitle(const char* title)
{
    if (OffGuiThread()) {
        KitLockScope locked;
        SetName(title);
        Private()->titleChanged = true;
        Private()->RequestSync();
        return;
    }
    SetName(title);
    if (Private()->widget != nullptr)
        Private()->widget->setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
}

namespace {

// The Qt window flags for a look, feel and the kit's flags.
Qt::WindowFlags QtFlags(window_look look, window_feel feel, uint32 flags)
{
    Qt::WindowFlags result;
    switch (look) {
    case B_BORDERED_WINDOW_LOOK:
    case B_NO_BORDER_WINDOW_LOOK:
        result = Qt::Tool | Qt::FramelessWindowHint;
        break;
    case B_FLOATING_WINDOW_LOOK:
        result = Qt::Tool;
        break;
    case B_MODAL_WINDOW_LOOK:
        result = Qt::Dialog;
        break;
    default:
        result = Qt::Window;
        break;
    }
    // Only the feel that floats above every program asks the desktop to keep it on top.
    // The application's and a subset's floating windows are transient windows (for the
    // application's group, or for the subset's window once they join it), which window
    // managers keep above those windows only; the kit restacks them itself too, for a
    // desktop without a window manager.
    if (feel == B_FLOATING_ALL_WINDOW_FEEL)
        result |= Qt::WindowStaysOnTopHint;
    if ((feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_SUBSET_WINDOW_FEEL)
        && (result & Qt::WindowType_Mask) == Qt::Window) {
        result &= ~Qt::WindowFlags(Qt::WindowType_Mask);
        result |= Qt::Tool;
    }
    if (look != B_BORDERED_WINDOW_LOOK && look != B_NO_BORDER_WINDOW_LOOK) {
        result |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((flags & B_NOT_CLOSABLE) == 0)
            result |= Qt::WindowCloseButtonHint;
        if ((flags & B_NOT_ZOOMABLE) == 0 && (flags & B_NOT_RESIZABLE) == 0)
            result |= Qt::WindowMaximizeButtonHint;
        if ((flags & B_NOT_MINIMIZABLE) == 0)
            result |= Qt::WindowMinimizeButtonHint;
    }
    if ((flags & (B_AVOID_FOCUS | B_AVOID_FRONT)) != 0)
        result |= Qt::WindowDoesNotAcceptFocus;
    return result;
}

// A change of look, feel or flags: off the GUI thread, change records it in the kit's record
// under the kit lock and the widget takes it at the next sync (true); on the GUI thread
// change runs at once and the caller brings it to the widget (false).
template <typename Change> bool FlagsChangeDeferred(WindowPrivate* state, Change change)
{
    if (!OffGuiThread()) {
        change();
        return false;
    }
    KitLockScope locked;
    change();
    state->flagsChanged = true;
    state->RequestSync();
    return true;
}

} // namespace

status_t BWindow::SetLook(window_look look)
{
    if (FlagsChangeDeferred(Private(), [&] { fLook = look; }))
        return B_OK;
    if (Private()->widget == nullptr)
        return B_OK;
    bool visible = Private()->widget->isVisible();
    Private()->widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    if (visible)
        Private()->widget->show();
    return B_OK;
}

status_t BWindow::SetFeel(window_feel feel)
{
    if (FlagsChangeDeferred(Private(), [&] { fFeel = feel; }))
        return B_OK;
    QWidget* widget = Private()->widget;
    if (widget == nullptr)
        return B_OK;
    bool visible = widget->isVisible();
    widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    switch (feel) {
    case B_MODAL_APP_WINDOW_FEEL:
    case B_MODAL_ALL_WINDOW_FEEL:
        widget->setWindowModality(Qt::ApplicationModal);
        break;
    case B_MODAL_SUBSET_WINDOW_FEEL:
        widget->setWindowModality(Qt::WindowModal);
        break;
    default:
        widget->setWindowModality(Qt::NonModal);
        break;
    }
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::SetFlags(uint32 flags)
{
    if (FlagsChangeDeferred(Private(), [&] { fFlags = flags; }))
        return B_OK;
    QWidget* widget = Private()->widget;
    if (widget == nullptr)
        return B_OK;
    bool visible = widget->isVisible();
    widget->setWindowFlags(QtFlags(fLook, fFeel, fFlags));
    widget->setAttribute(Qt::WA_ShowWithoutActivating, (flags & B_AVOID_FRONT) != 0);
    if ((flags & B_NOT_RESIZABLE) != 0)
        widget->setFixedSize(widget->size());
    else
        SetSizeLimits(
            Private()->minWidth, Private()->maxWidth, Private()->minHeight, Private()->maxHeight);
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::AddToSubset(BWindow* window)
{
    if (OffGuiThread()) {
        status_t result = B_ERROR;
        kit_run_on_gui_thread([&] { result = AddToSubset(window); });
        return result;
    }
    Private()->Realize();
    if (window == nullptr || window == this)
        return B_BAD_VALUE;
    if (fFeel != B_FLOATING_SUBSET_WINDOW_FEEL && fFeel != B_MODAL_SUBSET_WINDOW_FEEL)
        return B_BAD_VALUE;
    auto& subset = Private()->subset;
    if (std::find(subset.begin(), subset.end(), window) == subset.end())
        subset.push_back(window);
    // Qt keeps a tool window above its parent: the subset's window becomes the parent.
    QWidget* widget = Private()->widget;
    bool visible = widget->isVisible();
    QRect geometry = widget->geometry();
    widget->setParent(window->Private()->widget, QtFlags(fLook, fFeel, fFlags) | Qt::Tool);
    widget->setGeometry(geometry);
    if (visible)
        widget->show();
    return B_OK;
}

status_t BWindow::RemoveFromSubset(BWindow* window)
{
    if (OffGuiThread()) {
        status_t result = B_ERROR;
        kit_run_on_gui_thread([&] { result = RemoveFromSubset(window); });
        return result;
    }
    Private()->Realize();
    auto& subset = Private()->subset;
    auto found = std::find(subset.begin(), subset.end(), window);
    if (found == subset.end())
        return B_BAD_VALUE;
    subset.erase(found);
    QWidget* widget = Private()->widget;
    if (widget->parentWidget() == window->Private()->widget) {
        bool visible = widget->isVisible();
        QRect geometry = widget->geometry();
        widget->setParent(nullptr, QtFlags(fLook, fFeel, fFlags));
        widget->setGeometry(geometry);
        if (visible)
            widget->show();
    }
    return B_OK;
}

BRect BWindow::Frame() const
{
    // The GUI thread keeps the record up to date with the widget, under the kit lock.
    KitLockScope locked(OffGuiThread());
    return KitRect(Private()->frame);
}

BRect BWindow::Bounds() const
{
    KitLockScope locked(OffGuiThread());
    QSize size = Private()->frame.size();
    return BRect(0, 0, size.width() - 1, size.height() - 1);
}

void BWindow::MoveTo(float x, float y)
{
    KitLockScope locked;
    QRect geometry = Private()->frame;
    geometry.moveTopLeft(
        QPoint(static_cast<int>(std::floor(x + 0.5f)), static_cast<int>(std::floor(y + 0.5f))));
    Private()->frame = geometry;
    if (OffGuiThread() || Private()->widget == nullptr) {
        Private()->geometryChanged = true;
        Private()->RequestSync();
        return;
    }
    Private()->widget->setGeometry(geometry);
}

void BWindow::ResizeTo(float width, float height)
{
    KitLockScope locked;
    width = std::clamp(width, Private()->minWidth, Private()->maxWidth);
    height = std::clamp(height, Private()->minHeight, Private()->maxHeight);
    int pixelWidth = static_cast<int>(std::floor(width + 0.5f)) + 1;
    int pixelHeight = static_cast<int>(std::floor(height + 0.5f)) + 1;
    Private()->frame.setSize(QSize(pixelWidth, pixelHeight));
    QWidget* widget = Private()->widget;
    if (OffGuiThread() || widget == nullptr) {
        Private()->geometryChanged = true;
        Private()->RequestSync();
        fTopView->ResizeTo(pixelWidth - 1, pixelHeight - 1);
        return;
    }
    if ((fFlags & B_NOT_RESIZABLE) != 0)
        widget->setFixedSize(pixelWidth, pixelHeight);
    else
        widget->resize(pixelWidth, pixelHeight);
    Private()->EnsureBacking();
    // The views follow at once, so code after ResizeTo sees the new layout.
    fTopView->ResizeTo(pixelWidth - 1, pixelHeight - 1);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    KitLockScope locked;
    Private()->minWidth = minWidth;
    Private()->maxWidth = std::max(minWidth, maxWidth);
    Private()->minHeight = minHeight;
    Private()->maxHeight = std::max(minHeight, maxHeight);
    if (OffGuiThread() || Private()->widget == nullptr) {
        Private()->limitsChanged = true;
        Private()->RequestSync();
        return;
    }
    if ((fFlags & B_NOT_RESIZABLE) != 0)
        return;
    auto pixels = [](float value) {
        return static_cast<int>(std::min(16777215.0f, std::floor(value + 0.5f) + 1));
    };
    Private()->widget->setMinimumSize(pixels(Private()->minWidth), pixels(Private()->minHeight));
    Private()->widget->setMaximumSize(pixels(Private()->maxWidth), pixels(Private()->maxHeight));
}

void BWindow::UpdateIfNeeded()
{
    if (OffGuiThread()) {
        KitLockScope locked;
        Private()->RequestSync();
        return;
    }
    if (!Private()->dirty.isEmpty())
        Private()->RenderDirty();
}

void BWindow::Flush() const
{
    if (OffGuiThread()) {
        KitLockScope locked;
        Private()->RequestSync();
        return;
    }
    if (Private()->widget != nullptr)
        Private()->widget->update();
}

void BWindow::Sync() const
{
    if (OffGuiThread()) {
        KitLockScope locked;
        Private()->RequestSync();
        return;
    }
    Private()->Realize();
    if (Private()->widget != nullptr && Private()->widget->isVisible())
        Private()->widget->repaint();
}

void BWindow::EnableUpdates()
{
    KitLockScope locked;
    if (Private()->updatesDisabled <= 0 || --Private()->updatesDisabled != 0)
        return;
    if (OffGuiThread() || Private()->widget == nullptr)
        Private()->RequestSync();
    else
        Private()->widget->update();
}

bool BWindow::NeedsUpdate() const
{
    return !Private()->dirty.isEmpty();
}
