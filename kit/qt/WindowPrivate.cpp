// A window's private part on Qt: the backing store the views draw into, the widget's sync
// with the kit's record of the window, pulses, and window geometry in Qt's pixels.

#include "WindowPrivate.h"

#include <Application.h>
#include <Bitmap.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "Accessibility.h"
#include "LooperPrivate.h"
#include "ViewPrivate.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace kit_private;

namespace kit_private {

// Each step adds the view's place in its parent minus its own scroll (frame left/top minus bounds
// left/top), rounded, up to and including the top view. A view at frame left 10, scrolled to
// bounds left 5, under an unscrolled top view at 0 gives x offset 5.
QPoint ViewToWindowOffset(const BView* view)
{
    QPoint offset;
    for (const BView* step = view; step != nullptr; step = step->Parent()) {
        BRect frame = step->Frame();
        BRect bounds = step->Bounds();
        offset += QPoint(static_cast<int>(std::floor(frame.left - bounds.left + 0.5f)),
            static_cast<int>(std::floor(frame.top - bounds.top + 0.5f)));
    }
    return offset;
}

// The view's bounds in window pixels, cut down by every ancestor's bounds in window pixels. The
// result is empty when an ancestor clips the view away entirely.
QRect VisibleWindowRect(const BView* view)
{
    QRect visible = PixelRect(view->Bounds()).translated(ViewToWindowOffset(view));
    for (const BView* parent = view->Parent(); parent != nullptr; parent = parent->Parent())
        visible &= PixelRect(parent->Bounds()).translated(ViewToWindowOffset(parent));
    return visible;
}

namespace {

    // A hidden view or one whose visible rect misses point hides its whole subtree. Otherwise the
    // deepest hit wins, and the last child is tried first.
    BView* ViewAtIn(BView* view, QPoint point)
    {
        if (view->IsHidden() || !VisibleWindowRect(view).contains(point))
            return nullptr;
        // Later children lie on top of earlier ones.
        for (int32 index = view->CountChildren() - 1; index >= 0; index--) {
            if (BView* found = ViewAtIn(view->ChildAt(index), point))
                return found;
        }
        return view;
    }

} // namespace

BView* ViewAt(BWindow* window, BPoint windowPoint)
{
    // Flooring maps 3.7 to pixel 3 and -0.5 to pixel -1, which plain truncation would round to 0.
    QPoint point(
        static_cast<int>(std::floor(windowPoint.x)), static_cast<int>(std::floor(windowPoint.y)));
    BView* found = ViewAtIn(window->TopView(), point);
    // A point that hits no child, only the top view itself, counts as no view.
    return found == window->TopView() ? nullptr : found;
}

// Each edge is rounded half up and kept inclusive, as BRect edges are. BRect(0.4, 0, 9.6, 4)
// becomes left 0, right 10, 11 pixels wide. An inverted rect gives a null QRect, which callers
// treat as empty.
QRect PixelRect(BRect rect)
{
    int left = static_cast<int>(std::floor(rect.left + 0.5f));
    int top = static_cast<int>(std::floor(rect.top + 0.5f));
    int right = static_cast<int>(std::floor(rect.right + 0.5f));
    int bottom = static_cast<int>(std::floor(rect.bottom + 0.5f));
    if (right < left || bottom < top)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// QRect's right() and bottom() are inclusive like BRect's, so QRect(0, 0, 100, 50) becomes
// BRect(0, 0, 99, 49).
BRect KitRect(const QRect& rect)
{
    return BRect(rect.left(), rect.top(), rect.right(), rect.bottom());
}

void RaiseFloatingWindows(BWindow* front)
{
    auto floats = [](window_feel feel) {
        return feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_SUBSET_WINDOW_FEEL
            || feel == B_FLOATING_ALL_WINDOW_FEEL;
    };
    // A floating window coming to the front raises nothing else.
    if (front == nullptr || floats(front->Feel()))
        return;
    // Raising follows the order of AllWindows, so among several floating windows the one made last
    // ends on top.
    for (BWindow* window : AllWindows()) {
        WindowPrivate* windowPrivate = window->Private();
        if (window == front || windowPrivate == nullptr || windowPrivate->widget == nullptr
            || !windowPrivate->widget->isVisible())
            continue;
        const auto& subset = windowPrivate->subset;
        bool above = window->Feel() == B_FLOATING_APP_WINDOW_FEEL
            || window->Feel() == B_FLOATING_ALL_WINDOW_FEEL
            || (window->Feel() == B_FLOATING_SUBSET_WINDOW_FEEL
                && std::find(subset.begin(), subset.end(), front) != subset.end());
        if (above)
            windowPrivate->widget->raise();
    }
}

} // namespace kit_private

WindowPrivate::WindowPrivate(BWindow* window)
    : window(window)
{
}

// Detaching first keeps the widget's events from reaching a window that is being destroyed.
WindowPrivate::~WindowPrivate()
{
    if (widget != nullptr)
        widget->Detach();
    if (OffGuiThread()) {
        // Qt objects go on the GUI thread; detached, the widget no longer reaches the window.
        QPointer<KitWindowWidget> gone(widget);
        QTimer* timer = pulseTimer;
        PostGuiWork([gone, timer] {
            delete timer;
            if (gone != nullptr) {
                gone->hide();
                gone->deleteLater();
            }
        });
        return;
    }
    delete pulseTimer;
    if (widget != nullptr) {
        // A widget that is in its own paint is only hidden and deleted later, so the paint can
        // return without touching freed memory.
        if (widget->Painting()) {
            widget->hide();
            widget->deleteLater();
        } else {
            delete widget;
        }
    }
}

void WindowPrivate::RequestSync()
{
    // syncPosted folds every request made before the GUI thread runs into one posted sync.
    // Offscreen windows have no widget to sync.
    if (syncPosted || offscreen != nullptr)
        return;
    syncPosted = true;
    BWindow* target = window;
    PostGuiWork([target] {
        // A window deleted meanwhile has left the list (under the kit lock, held here too).
        if (WindowExists(target))
            target->Private()->SyncWidget();
    });
}

// On the GUI thread, makes the widget at once through a full sync, so callers can use it right
// away. Off the GUI thread it does nothing; the posted sync makes the widget there.
void WindowPrivate::Realize()
{
    if (widget != nullptr || offscreen != nullptr || OffGuiThread())
        return;
    KitLockScope locked;
    SyncWidget();
}

void WindowPrivate::SyncWidget()
{
    // Cleared first, so a request made during this sync posts a fresh one instead of being
    // swallowed.
    syncPosted = false;
    if (offscreen != nullptr)
        return;
    if (widget == nullptr) {
        window->CreateWidget();
        // CreateWidget applies the title, look, feel, geometry and flags from the record, so the
        // pending changes are already applied.
        titleChanged = flagsChanged = geometryChanged = limitsChanged = false;
    }
    if (titleChanged) {
        titleChanged = false;
        // On the GUI thread SetTitle takes its widget path, not the deferred one.
        window->SetTitle(window->Name());
    }
    if (flagsChanged) {
        flagsChanged = false;
        window->SetLook(window->fLook);
        window->SetFeel(window->fFeel);
        window->SetFlags(window->fFlags);
    }
    if (limitsChanged) {
        limitsChanged = false;
        window->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
    }
    if (subsetChanged) {
        subsetChanged = false;
        // A window that left the subset no longer carries this one.
        QWidget* parent = widget->parentWidget();
        bool kept = std::any_of(subset.begin(), subset.end(),
            [parent](BWindow* member) { return member->Private()->widget == parent; });
        if (parent != nullptr && !kept) {
            bool visible = widget->isVisible();
            QRect geometry = widget->geometry();
            // The Tool flag comes off with the parent, and SetLook then works out the flags again
            // for a top-level window.
            widget->setParent(nullptr, widget->windowFlags() & ~Qt::WindowFlags(Qt::Tool));
            window->SetLook(window->fLook);
            widget->setGeometry(geometry);
            if (visible)
                widget->show();
        }
    }
    if (geometryChanged) {
        geometryChanged = false;
        QRect wanted = frame;
        // For a window that cannot be resized, the fixed size changes first; otherwise the old
        // fixed size would clamp setGeometry.
        if ((window->fFlags & B_NOT_RESIZABLE) != 0)
            widget->setFixedSize(wanted.size());
        widget->setGeometry(wanted);
        frame = wanted;
    }
    StartPulse();
    // The window is shown only when the hide count has reached zero and Qt still has it hidden. A
    // positive count hides a visible widget.
    bool show = hideLevel == 0 && !widget->isVisible();
    if (show) {
        shown = true;
        EnsureBacking();
        dirty = QRegion(BackingRect());
        widget->show();
    } else if (hideLevel > 0 && widget->isVisible()) {
        widget->hide();
    }
    // Views attached by a worker get their native widgets now, and every native widget its
    // place.
    std::vector<BView*> pending { window->TopView() };
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        if (view->Private()->realize)
            view->Private()->realize();
        for (int32 index = 0; index < view->CountChildren(); index++)
            pending.push_back(view->ChildAt(index));
    }
    window->TopView()->Private()->SyncNativeTree();
    // Windows are raised and focused only when this sync showed them, not on every later sync.
    if (show && (window->fFlags & B_AVOID_FRONT) == 0 && (window->fFlags & B_AVOID_FOCUS) == 0) {
        widget->raise();
        RaiseFloatingWindows(window);
        widget->activateWindow();
    }
    // While updates are disabled, the dirty region waits; EnableUpdates asks for a repaint when
    // the count returns to zero.
    if (!dirty.isEmpty() && updatesDisabled == 0)
        widget->update(dirty.boundingRect());
}

void WindowPrivate::EnsureBacking()
{
    if (widget == nullptr || offscreen != nullptr || OffGuiThread())
        return;
    // The size is in device pixels: a 200x100 widget at scale 1.5 needs 300x150.
    const qreal scale = widget->devicePixelRatioF();
    const QSize size(static_cast<int>(std::ceil(widget->width() * scale)),
        static_cast<int>(std::ceil(widget->height() * scale)));
    if (backing.size() == size && backingScale == scale)
        return;
    QImage resized(size, QImage::Format_RGB32);
    resized.fill(Qt::white);
    // Old contents are copied only at the same scale; after a scale change the image starts white.
    // Either way the whole backing is marked dirty.
    if (!backing.isNull() && backingScale == scale) {
        QPainter painter(&resized);
        painter.drawImage(0, 0, backing);
    }
    backing = resized;
    backingScale = scale;
    dirty = QRegion(BackingRect());
}

// The backing's size in the widget's logical pixels: a 300x150 backing at 1.5 gives 200x100.
QRect WindowPrivate::BackingRect() const
{
    if (backingScale == 1)
        return backing.rect();
    return QRect(
        0, 0, qRound(backing.width() / backingScale), qRound(backing.height() / backingScale));
}

// Edges are floored and exclusive ends ceiled, so partial pixels are covered. QRect(1, 1, 3, 3) at
// 1.5 gives left 1 and an exclusive right of ceil(4 × 1.5) = 6, so QRect(1, 1, 5, 5).
QRect WindowPrivate::ToBacking(const QRect& rect) const
{
    if (backingScale == 1 || rect.isEmpty())
        return rect;
    const int left = static_cast<int>(std::floor(rect.left() * backingScale));
    const int top = static_cast<int>(std::floor(rect.top() * backingScale));
    const int right = static_cast<int>(std::ceil((rect.right() + 1) * backingScale));
    const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * backingScale));
    return QRect(left, top, right - left, bottom - top);
}

QRegion WindowPrivate::ToBacking(const QRegion& region) const
{
    if (backingScale == 1)
        return region;
    QRegion result;
    for (const QRect& rect : region)
        result += ToBacking(rect);
    return result;
}

// rect is in window logical pixels.
void WindowPrivate::Invalidate(const QRect& rect)
{
    // Views in a bitmap draw when they are told to, never for an update.
    if (rect.isEmpty() || offscreen != nullptr)
        return;
    if (OffGuiThread()) {
        KitLockScope locked;
        dirty |= rect;
        RequestSync();
        return;
    }
    // On the GUI thread with no widget yet, nothing is recorded; Show and the first sync mark the
    // whole backing dirty anyway.
    if (widget == nullptr)
        return;
    dirty |= rect;
    if (updatesDisabled == 0)
        widget->update(rect);
}

namespace {

void RenderView(BView* view, const QRegion& region)
{
    if (view->IsHidden())
        return;
    QRect visible = VisibleWindowRect(view);
    QRegion clip = region & visible;
    if (clip.isEmpty())
        return;
    ViewPrivate* viewPrivate = view->Private();
    // Views with a native widget are skipped along with their children here.
    if (viewPrivate->native == nullptr) {
        // inPaint and paintClip send the view's drawing calls into the backing, clipped to clip.
        viewPrivate->inPaint = true;
        viewPrivate->paintClip = clip;
        // The clip's bounding box is moved into the view's own coordinates; this is the update
        // rect that the background fill and Draw receive.
        QRect box = clip.boundingRect().translated(-ViewToWindowOffset(view));
        BRect update = KitRect(box);
        rgb_color viewColor = view->ViewColor();
        // The background is filled opaque in copy mode at origin zero. PushState and PopState
        // leave the view's own drawing state as it was.
        if (viewColor != B_TRANSPARENT_VIEW_COLOR) {
            view->PushState();
            view->SetDrawingMode(B_OP_COPY);
            view->SetHighColor(rgb_color { viewColor.red, viewColor.green, viewColor.blue, 255 });
            view->SetOrigin(0, 0);
            view->FillRect(update);
            view->PopState();
        }
        if ((view->Flags() & B_WILL_DRAW) != 0)
            view->Draw(update);
        viewPrivate->inPaint = false;
        // Children draw after their parent's Draw and get the full region, since each clips itself
        // to its own visible rect.
        for (int32 index = 0; index < view->CountChildren(); index++)
            RenderView(view->ChildAt(index), region);
        if ((view->Flags() & B_WILL_DRAW) != 0) {
            viewPrivate->inPaint = true;
            viewPrivate->paintClip = clip;
            // DrawAfterChildren paints over the children, again clipped to the parent's visible
            // part.
            view->DrawAfterChildren(update);
            viewPrivate->inPaint = false;
        }
    }
}

} // namespace

void WindowPrivate::RenderDirty()
{
    // EnsureBacking may mark everything dirty after a resize, so it runs before the region is
    // taken.
    EnsureBacking();
    if (dirty.isEmpty() || window->TopView() == nullptr)
        return;
    QRegion region = dirty;
    // Cleared before drawing, so invalidations made inside Draw stay for the next pass instead of
    // being wiped out.
    dirty = QRegion();
    RenderView(window->TopView(), region);
}

// True as soon as any view in the tree, the top view included, asks for B_PULSE_NEEDED.
bool WindowPrivate::HasPulseViews() const
{
    std::vector<BView*> pending { window->TopView() };
    while (!pending.empty()) {
        BView* view = pending.back();
        pending.pop_back();
        if ((view->Flags() & B_PULSE_NEEDED) != 0)
            return true;
        for (int32 index = 0; index < view->CountChildren(); index++)
            pending.push_back(view->ChildAt(index));
    }
    return false;
}

void WindowPrivate::StartPulse()
{
    // The sync that this requests calls StartPulse again on the GUI thread.
    if (OffGuiThread()) {
        KitLockScope locked;
        RequestSync();
        return;
    }
    // Pulses follow the window's thread, not its visibility: a window that was shown and
    // hidden again keeps pulsing.
    if (window->PulseRate() <= 0 || !running) {
        if (pulseTimer != nullptr)
            pulseTimer->stop();
        return;
    }
    if (pulseTimer == nullptr) {
        pulseTimer = new QTimer;
        QObject::connect(pulseTimer, &QTimer::timeout, [this] {
            // One pulse at a time: a window that is busy does not pile them up. A pulse
            // the queue refused is tried again at the next tick.
            if (pulsePending)
                return;
            // pulsePending is set only when the queue accepted the message, so a refused pulse
            // leaves it false.
            pulsePending = window->PostMessage(B_PULSE, window) == B_OK;
        });
    }
    // PulseRate is in microseconds, and the timer is in milliseconds with a floor of 1. A rate of
    // 100000 gives 100 ms; a rate of 500 gives 1 ms.
    int interval = static_cast<int>(std::max<bigtime_t>(1, window->PulseRate() / 1000));
    // The timer is restarted only when it is stopped or its interval changed, so repeated syncs do
    // not reset its phase.
    if (!pulseTimer->isActive() || pulseTimer->interval() != interval)
        pulseTimer->start(interval);
}
