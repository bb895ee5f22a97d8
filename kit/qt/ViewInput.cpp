// A view's pointer and drags on Qt: where the pointer is, the view's cursor, and the drags
// a view starts, with the image that follows the pointer.

#include "ViewPrivate.h"

#include <Bitmap.h>
#include <KitWait.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "CursorPrivate.h"
#include "DragSession.h"
#include "LooperPrivate.h"
#include "WindowPrivate.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <memory>

using namespace kit_private;

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    QPoint global = QCursor::pos();
    if (location != nullptr)
        *location = ConvertFromScreen(BPoint(global.x(), global.y()));
    if (buttons != nullptr)
        *buttons = KitButtons(QGuiApplication::mouseButtons());
}

void BView::SetViewCursor(const BCursor* cursor, bool)
{
    if (fWindow != nullptr && OffGuiThread()) {
        // The cursor is the widget's: set on the GUI thread, from a copy.
        auto copy = cursor != nullptr ? std::make_shared<BCursor>(*cursor) : nullptr;
        BWindow* window = fWindow;
        PostGuiWork([window, copy] {
            if (WindowExists(window) && window->Private()->widget != nullptr)
                window->Private()->widget->setCursor(BCursorPrivate::QtCursor(copy.get()));
        });
        return;
    }
    // FIXME: the cursor belongs to the whole window, not to this view's rectangle; views
    // that set it do so as the pointer moves over them, which comes to the same.
    if (fWindow != nullptr && fWindow->Private()->widget != nullptr)
        fWindow->Private()->widget->setCursor(BCursorPrivate::QtCursor(cursor));
}

namespace {

// A drag out of view; hotSpot is the pixel of image that the pointer holds.
void StartDragFrom(
    BView* view, BMessage* message, const QImage& image, BPoint hotSpot, BHandler* replyTo)
{
    QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
        StartDrag(view, *message, image,
            QPoint(
                static_cast<int>(std::floor(hotSpot.x)), static_cast<int>(std::floor(hotSpot.y))),
            replyTo);
        return;
    }
    // Without a display that can drag, the drag follows the window's own pointer messages
    // and ends at the release over one of its views.
    WindowPrivate* windowPrivate = view->Window()->Private();
    windowPrivate->drag = std::make_unique<BMessage>(*message);
    windowPrivate->dragOffset = hotSpot;
    windowPrivate->dragReply
        = replyTo != nullptr ? BMessenger(replyTo) : BMessenger(view->Window());
}

} // namespace

void BView::DragMessage(BMessage* message, BRect dragRect, BHandler* replyTo)
{
    if (message == nullptr || fWindow == nullptr)
        return;
    if (OffGuiThread()) {
        kit_run_on_gui_thread([&] { DragMessage(message, dragRect, replyTo); });
        return;
    }
    // The outline of the rectangle moves with the pointer, which keeps its place in it.
    QRect box = PixelRect(dragRect);
    QImage image;
    if (box.isValid()) {
        image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(QColor(0, 0, 0, 160));
        painter.drawRect(QRect(QPoint(0, 0), box.size() - QSize(1, 1)));
    }
    BPoint pointer;
    GetMouse(&pointer, nullptr, false);
    StartDragFrom(this, message, image,
        BPoint(std::floor(pointer.x) - box.left(), std::floor(pointer.y) - box.top()), replyTo);
}

void BView::DragMessage(BMessage* message, BBitmap* bitmap, BPoint offset, BHandler* replyTo)
{
    DragMessage(message, bitmap, B_OP_COPY, offset, replyTo);
}

void BView::DragMessage(
    BMessage* message, BBitmap* bitmap, drawing_mode, BPoint offset, BHandler* replyTo)
{
    // The bitmap is the kit's from here on, whatever happens to the drag.
    std::unique_ptr<BBitmap> owned(bitmap);
    if (message == nullptr || fWindow == nullptr)
        return;
    if (OffGuiThread()) {
        kit_run_on_gui_thread(
            [&] { DragMessage(message, owned.release(), B_OP_COPY, offset, replyTo); });
        return;
    }
    QImage image = owned != nullptr ? kit_bitmap_to_image(owned.get()) : QImage();
    StartDragFrom(this, message, image, offset, replyTo);
}
