// KitWindowWidget: the Qt top-level widget of a window. Qt input becomes the window's
// messages; painting shows the window's backing store.

#include "WindowPrivate.h"

#include <Application.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "DragSession.h"
#include "LooperPrivate.h"
#include "ViewPrivate.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <cctype>
#include <string>

using namespace kit_private;

// Left, right and middle become the primary, secondary and tertiary bits, and any other Qt button
// adds nothing. Left and middle held together give B_PRIMARY_MOUSE_BUTTON |
// B_TERTIARY_MOUSE_BUTTON.
uint32 kit_private::KitButtons(Qt::MouseButtons qtButtons)
{
    uint32 result = 0;
    if (qtButtons & Qt::LeftButton)
        result |= B_PRIMARY_MOUSE_BUTTON;
    if (qtButtons & Qt::RightButton)
        result |= B_SECONDARY_MOUSE_BUTTON;
    if (qtButtons & Qt::MiddleButton)
        result |= B_TERTIARY_MOUSE_BUTTON;
    return result;
}

namespace {

// The last window widget that took the activation, on the GUI thread.
QPointer<QWidget>& LastActiveWidget()
{
    // A QPointer turns null when its widget is destroyed, so a window deleted since it was active
    // is never reached through this.
    static QPointer<QWidget> widget;
    return widget;
}

// Qt's Control becomes the kit's Command, and Qt's Meta becomes the kit's Control. Qt does not say
// which side was pressed, so each key also sets its left-side bit: Control+Shift gives
// B_COMMAND_KEY, B_LEFT_COMMAND_KEY, B_SHIFT_KEY and B_LEFT_SHIFT_KEY.
uint32 KitModifiers(Qt::KeyboardModifiers qtModifiers)
{
    uint32 result = 0;
    if (qtModifiers & Qt::ShiftModifier)
        result |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
    if (qtModifiers & Qt::ControlModifier)
        result |= B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
    if (qtModifiers & Qt::AltModifier)
        result |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
    if (qtModifiers & Qt::MetaModifier)
        result |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY;
    return result;
}

// The bytes a key produces, as the platform's B_KEY_DOWN carries them.
std::string KeyBytes(QKeyEvent* event)
{
    // Editing and navigation keys become the kit's one-byte codes, whatever text Qt reports for
    // them. Return and Enter share B_ENTER, and Shift+Tab is still B_TAB, with its Shift carried
    // only in the modifiers.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return std::string(1, static_cast<char>(B_ENTER));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::string(1, static_cast<char>(B_TAB));
    case Qt::Key_Escape:
        return std::string(1, static_cast<char>(B_ESCAPE));
    case Qt::Key_Backspace:
        return std::string(1, static_cast<char>(B_BACKSPACE));
    case Qt::Key_Delete:
        return std::string(1, static_cast<char>(B_DELETE));
    case Qt::Key_Left:
        return std::string(1, static_cast<char>(B_LEFT_ARROW));
    case Qt::Key_Right:
        return std::string(1, static_cast<char>(B_RIGHT_ARROW));
    case Qt::Key_Up:
        return std::string(1, static_cast<char>(B_UP_ARROW));
    case Qt::Key_Down:
        return std::string(1, static_cast<char>(B_DOWN_ARROW));
    case Qt::Key_Home:
        return std::string(1, static_cast<char>(B_HOME));
    case Qt::Key_End:
        return std::string(1, static_cast<char>(B_END));
    case Qt::Key_PageUp:
        return std::string(1, static_cast<char>(B_PAGE_UP));
    case Qt::Key_PageDown:
        return std::string(1, static_cast<char>(B_PAGE_DOWN));
    case Qt::Key_Insert:
        return std::string(1, static_cast<char>(B_INSERT));
    default:
        break;
    }
    // With Command held the text is a control character; the platform keeps the letter.
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= 0x20 && event->key() < 0x7f) {
        // Qt gives a letter's key code as its upper-case ASCII value, so it is lowered unless
        // Shift is held: Control+C yields "c" and Control+Shift+C yields "C".
        char letter = static_cast<char>(event->key());
        if (!(event->modifiers() & Qt::ShiftModifier))
            letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        return std::string(1, letter);
    }
    // Other keys send their text as UTF-8, so an accented letter gives two bytes. A key with no
    // text, such as a lone Shift, gives an empty string, and the key handlers drop it.
    return event->text().toUtf8().toStdString();
}

} // namespace

// The widget -------------------------------------------------------------------------

KitWindowWidget::KitWindowWidget(BWindow* window)
    : fWindow(window)
{
    // Mouse tracking delivers moves with no button held, and strong focus lets the widget take
    // keys after a click or Tab. The opaque attribute stops Qt from clearing the area first, since
    // paintEvent covers it from the backing store.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool KitWindowWidget::event(QEvent* event)
{
    // The lock is held for the whole dispatch, handlers below included, so their null checks of
    // fWindow stay valid until they return.
    KitLockScope locked;
    return QWidget::event(event);
}

void KitWindowWidget::paintEvent(QPaintEvent* event)
{
    // After Detach nothing is drawn. The depth is counted around both steps, so Painting() holds
    // while RenderDirty runs the views' Draw hooks.
    if (fWindow == nullptr)
        return;
    fPaintDepth++;
    // The dirty region is rendered first so the copy below shows current pixels. The exposed
    // rectangle is read from the device pixels that cover it and scaled onto the widget.
    fWindow->Private()->RenderDirty();
    QPainter painter(this);
    WindowPrivate* windowPrivate = fWindow->Private();
    painter.drawImage(QRectF(event->rect()), windowPrivate->backing,
        QRectF(windowPrivate->ToBacking(event->rect())));
    fPaintDepth--;
}

void KitWindowWidget::resizeEvent(QResizeEvent*)
{
    if (fWindow == nullptr)
        return;
    // The size limits (and the fixed size of a window that is not resizable) are only
    // hints to the window manager; without one, or with one that ignores them, a user's
    // resize arrives as it is. The window takes back the nearest size it allows. The
    // widget's size is the one to go by: the event's may lag behind it.
    QSize current = size();
    // A size outside the limits is clamped and applied. The resize that follows comes back here
    // with the allowed size, so only that size is reported: with a minimum of 200x100, a drag to
    // 150x300 becomes 200x300.
    QSize allowed = current.expandedTo(minimumSize()).boundedTo(maximumSize());
    if (allowed != current) {
        resize(allowed);
        return;
    }
    // The frame and backing store are updated before posting, so drawing done for this message
    // sees the new size.
    fWindow->Private()->frame.setSize(current);
    fWindow->Private()->EnsureBacking();
    BMessage message(B_WINDOW_RESIZED);
    message.AddInt64("when", system_time());
    // These are the kit's inclusive edges: a 300x200 widget reports width 299 and height 199.
    message.AddInt32("width", current.width() - 1);
    message.AddInt32("height", current.height() - 1);
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::moveEvent(QMoveEvent*)
{
    if (fWindow == nullptr)
        return;
    BMessage message(B_WINDOW_MOVED);
    message.AddInt64("when", system_time());
    // For a top-level widget, geometry() leaves out the window manager's frame, so the position is
    // that of the content area.
    QPoint position = geometry().topLeft();
    fWindow->Private()->frame.moveTopLeft(position);
    message.AddPoint("where", BPoint(position.x(), position.y()));
    fWindow->PostMessage(&message, fWindow);
}

// Ignoring the event keeps Qt from closing the widget here; only a quit request is posted, and
// only while a window is attached.
void KitWindowWidget::closeEvent(QCloseEvent* event)
{
    // The window decides, in QuitRequested, whether it closes.
    event->ignore();
    if (fWindow != nullptr)
        fWindow->PostMessage(B_QUIT_REQUESTED);
}

void KitWindowWidget::changeEvent(QEvent* event)
{
    // This branch posts no B_WINDOW_ACTIVATED and leaves LastActiveWidget as it was. The
    // zero-delay timer runs after the current event, and because that widget is its context, Qt
    // drops the timer if the widget is destroyed first.
    if (fWindow != nullptr && event->type() == QEvent::ActivationChange && isActiveWindow()
        && windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        // A window that avoids the focus never takes the activation, though some platforms
        // (the offscreen one) activate every window they show: it goes back at once to the
        // window that had it.
        QPointer<QWidget> previous = LastActiveWidget();
        if (previous != nullptr && previous != this && previous->isVisible())
            QTimer::singleShot(0, previous, [previous] { previous->activateWindow(); });
        QWidget::changeEvent(event);
        return;
    }
    if (fWindow != nullptr && event->type() == QEvent::ActivationChange) {
        // Only gaining the activation is recorded. Losing it posts the message below with "active"
        // false.
        if (isActiveWindow())
            LastActiveWidget() = this;
        // A window manager may have raised the window with its activation.
        if (isActiveWindow())
            RaiseFloatingWindows(fWindow);
        BMessage message(B_WINDOW_ACTIVATED);
        message.AddInt64("when", system_time());
        message.AddBool("active", isActiveWindow());
        fWindow->PostMessage(&message, fWindow);
    }
    QWidget::changeEvent(event);
}

void KitWindowWidget::PostMouse(uint32 what, QMouseEvent* event, int32 clicks)
{
    WindowPrivate* windowPrivate = fWindow->Private();
    QPointF position = event->position();
    // Positions are floored to whole pixels, negatives included: 12.7, -0.3 becomes 12, -1.
    BPoint where(
        static_cast<float>(std::floor(position.x())), static_cast<float>(std::floor(position.y())));
    uint32 buttons = KitButtons(event->buttons());
    if (what == B_MOUSE_UP)
        buttons = KitButtons(event->buttons());
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddInt32("modifiers", static_cast<int32>(KitModifiers(event->modifiers())));
    // A press always lists its own button among those held by adding event->button().
    message.AddInt32("buttons",
        static_cast<int32>(
            what == B_MOUSE_DOWN ? KitButtons(event->buttons() | event->button()) : buttons));
    // Only a press carries the click count and the button that went down.
    if (what == B_MOUSE_DOWN) {
        message.AddInt32("clicks", clicks);
        message.AddInt32(kPressedButtonField, static_cast<int32>(KitButtons(event->button())));
    }
    // Kept so that leaveEvent, whose Qt event has no buttons, can report the last state.
    windowPrivate->buttons = buttons;
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::mousePressEvent(QMouseEvent* event)
{
    if (fWindow == nullptr)
        return;
    WindowPrivate* windowPrivate = fWindow->Private();
    bigtime_t now = system_time();
    // A press within 500000 µs of the previous press continues the count, whatever the button or
    // place; otherwise the count restarts at 1. Presses at 0, 0.3 and 0.7 s count 1, 2 and 3, and
    // one at 1.5 s counts 1 again.
    windowPrivate->clicks = now - windowPrivate->lastClick < 500000 ? windowPrivate->clicks + 1 : 1;
    windowPrivate->lastClick = now;
    PostMouse(B_MOUSE_DOWN, event, windowPrivate->clicks);
}

void KitWindowWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double-click in place of the second press. Handling it as a press keeps the count
    // under the timing above.
    mousePressEvent(event);
}

void KitWindowWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (fWindow != nullptr)
        PostMouse(B_MOUSE_UP, event, 0);
}

void KitWindowWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (fWindow != nullptr)
        PostMouse(B_MOUSE_MOVED, event, 0);
}

void KitWindowWidget::leaveEvent(QEvent*)
{
    if (fWindow == nullptr)
        return;
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    // The point (-1, -1) lies outside every view, and the private flag marks the message as the
    // pointer leaving the window.
    message.AddPoint("where", BPoint(-1, -1));
    message.AddInt32("buttons", static_cast<int32>(fWindow->Private()->buttons));
    message.AddBool("_kit_left_", true);
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::keyPressEvent(QKeyEvent* event)
{
    if (fWindow == nullptr)
        return;
    std::string bytes = KeyBytes(event);
    if (bytes.empty())
        return;
    BMessage message(B_KEY_DOWN);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", static_cast<int32>(KitModifiers(event->modifiers())));
    message.AddInt32("key", static_cast<int32>(event->nativeScanCode()));
    // raw_char holds only the first byte; each byte is also added in order under "byte".
    message.AddInt32("raw_char", static_cast<int32>(static_cast<uchar>(bytes[0])));
    for (char byte : bytes)
        message.AddInt8("byte", static_cast<int8>(byte));
    message.AddString("bytes", bytes.c_str());
    // The repeat field appears only on repeats, never on a first press.
    if (event->isAutoRepeat())
        message.AddInt32("be:key_repeat", 1);
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (fWindow == nullptr)
        return;
    std::string bytes = KeyBytes(event);
    if (bytes.empty())
        return;
    BMessage message(B_KEY_UP);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", static_cast<int32>(KitModifiers(event->modifiers())));
    message.AddInt32("key", static_cast<int32>(event->nativeScanCode()));
    message.AddString("bytes", bytes.c_str());
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::wheelEvent(QWheelEvent* event)
{
    if (fWindow == nullptr)
        return;
    BMessage message(B_MOUSE_WHEEL_CHANGED);
    message.AddInt64("when", system_time());
    // Qt reports eighths of a degree, usually 120 per notch. The sign is flipped, so a notch
    // rolled away from the user (+120) becomes -1.0.
    message.AddFloat("be:wheel_delta_x", -event->angleDelta().x() / 120.0f);
    message.AddFloat("be:wheel_delta_y", -event->angleDelta().y() / 120.0f);
    QPointF position = event->position();
    message.AddPoint(
        "_kit_where_", BPoint(static_cast<float>(position.x()), static_cast<float>(position.y())));
    fWindow->PostMessage(&message, fWindow);
}

// Returning false stops Qt from moving focus on Tab, so the key reaches keyPressEvent and is
// posted as B_TAB.
bool KitWindowWidget::focusNextPrevChild(bool)
{
    // Tab is the window's to handle, as a key message.
    return false;
}

bool KitWindowWidget::PostDrag(QDropEvent* event, uint32 what)
{
    // Only drags that carry the program's DragContents are accepted. Other drags, and any drag
    // after Detach, are ignored, so Qt shows them as refused.
    const DragContents* contents = fWindow != nullptr ? DragContentsOf(event->mimeData()) : nullptr;
    if (contents == nullptr) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QPointF position = event->position();
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where",
        BPoint(static_cast<float>(std::floor(position.x())),
            static_cast<float>(std::floor(position.y()))));
    message.AddInt32("buttons", static_cast<int32>(KitButtons(event->buttons())));
    message.AddInt32("modifiers", static_cast<int32>(KitModifiers(event->modifiers())));
    message.AddMessage(kDragMessageField, &contents->message);
    // A drop adds the offset of the dragged image under the pointer. If the drag came from this
    // window, it also adds the reply target's looper token and then its handler token, both under
    // one field.
    if (what == kMsgKitDrop) {
        message.AddPoint("_drop_offset_", contents->offset);
        // A drop on the dragging window also brings it the drop notice.
        if (contents->sourceWindow == BMessenger(fWindow)) {
            message.AddInt32(kDropNoticeField, contents->replyTarget.LooperToken());
            message.AddInt32(kDropNoticeField, contents->replyTarget.HandlerToken());
        }
    }
    // A copy of the latest drag message is kept because a leave event carries no data.
    fDragMessage = std::make_unique<BMessage>(contents->message);
    fWindow->PostMessage(&message, fWindow);
    return true;
}

void KitWindowWidget::dragEnterEvent(QDragEnterEvent* event)
{
    PostDrag(event, B_MOUSE_MOVED);
}

void KitWindowWidget::dragMoveEvent(QDragMoveEvent* event)
{
    PostDrag(event, B_MOUSE_MOVED);
}

void KitWindowWidget::dragLeaveEvent(QDragLeaveEvent*)
{
    // Only a drag that PostDrag accepted leads to a leave message. The primary button is reported
    // held because the drag is still under way, and the copy is discarded once it has been sent.
    if (fWindow == nullptr || !fDragMessage)
        return;
    BMessage message(B_MOUSE_MOVED);
    message.AddInt64("when", system_time());
    message.AddPoint("where", BPoint(-1, -1));
    message.AddInt32("buttons", static_cast<int32>(B_PRIMARY_MOUSE_BUTTON));
    message.AddBool("_kit_left_", true);
    message.AddMessage(kDragMessageField, fDragMessage.get());
    fDragMessage.reset();
    fWindow->PostMessage(&message, fWindow);
}

void KitWindowWidget::dropEvent(QDropEvent* event)
{
    PostDrag(event, kMsgKitDrop);
    // Cleared after the drop so that a later leave posts nothing for it.
    fDragMessage.reset();
}
