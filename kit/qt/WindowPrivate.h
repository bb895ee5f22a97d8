// Kit-private parts of windows on Qt: the Qt widget that hosts a window's view tree and
// the backing store the views draw into. WindowState.h holds the Qt-free part of the state.
#pragma once

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Point.h>
#include <Rect.h>

#include "WindowGlue.h"
#include "WindowState.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BPicture;
class BView;
class BWindow;
class QPainter;
class QTimer;

// The top-level widget of a window. Qt input becomes messages posted to the window's queue;
// painting replays the views' Draw hooks into the backing store and shows it.
class KitWindowWidget final : public QWidget {
public:
    explicit KitWindowWidget(BWindow* window);
    void Detach() { fWindow = nullptr; }
    // The window, null once it has gone; read with the kit lock held.
    BWindow* Window() const { return fWindow; }
    // True while a paint event is under way: the widget must not be deleted under it.
    bool Painting() const { return fPaintDepth > 0; }

protected:
    // Every event is handled under the kit lock, so a worker that changes or deletes the
    // window (under that lock) never does so in the middle of one.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // A drag of the program over the window moves the pointer over its views, and drops
    // there; other drags are refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PostMouse(uint32 what, QMouseEvent* event, int32 clicks);
    bool PostDrag(QDropEvent* event, uint32 what);
    BWindow* fWindow;
    // The message of the drag over the window, for the views it leaves.
    std::unique_ptr<BMessage> fDragMessage;
    int fPaintDepth = 0;
};

struct WindowPrivate final : WindowState {
    explicit WindowPrivate(BWindow* window);
    ~WindowPrivate() override;

    // Marks rect (window coordinates) for redrawing by the views' Draw hooks.
    void Invalidate(const QRect& rect);
    // The backing store's extent in the window's pixels, and a rectangle or region of
    // those pixels as the backing store's device pixels that cover it.
    QRect BackingRect() const;
    QRect ToBacking(const QRect& rect) const;
    QRegion ToBacking(const QRegion& region) const;
    // Replays Draw for the dirty region into the backing store.
    void RenderDirty();
    void EnsureBacking();
    void StartPulse();
    bool HasPulseViews() const;

    // The widget follows the kit's own record of the window (frame, title, flags, size
    // limits, visibility, views). On the GUI thread the kit changes both at once; a worker
    // changes the record under the kit lock and asks for a sync, which brings the widget up
    // to date later on the GUI thread (creating it first for a window built by a worker).
    // Called with the kit lock held.
    void RequestSync();
    // On the GUI thread, with the kit lock held.
    void SyncWidget();
    // On the GUI thread: makes the widget now if a worker built the window and its sync has
    // not run yet.
    void Realize();

    BWindow* window;
    KitWindowWidget* widget = nullptr;
    // The frame on screen, in pixels.
    QRect frame;
    QTimer* pulseTimer = nullptr;
    // The views draw into the backing store at the screen's resolution: backingScale device
    // pixels to a pixel of the window (QT_SCALE_FACTOR, the desktop's scale); 1 for a
    // bitmap's window. Regions and rectangles elsewhere are in the window's own pixels.
    QImage backing;
    qreal backingScale = 1;
    QRegion dirty;
};

namespace kit_private {

// A view's offset from window coordinates, and its visible rect in window coordinates.
QPoint ViewToWindowOffset(const BView* view);
QRect VisibleWindowRect(const BView* view);

// The kit rectangle (inclusive edges) as the pixel rectangle it covers, and back.
QRect PixelRect(BRect rect);
BRect KitRect(const QRect& rect);

// Qt's mouse buttons as the kit's B_*_MOUSE_BUTTON bits.
uint32 KitButtons(Qt::MouseButtons qtButtons);

} // namespace kit_private
