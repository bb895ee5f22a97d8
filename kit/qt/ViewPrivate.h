// Kit-private drawing machinery of a view on Qt: the painter context during Draw and an
// optional native Qt widget that controls and menus may place over the view's rectangle.
// The Qt-free part (picture recording, line arrays, saved states, scrolling) is ViewState.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>

#include "ViewState.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <vector>

class BBitmap;
class BPicture;
class BView;
class QPainter;

struct ViewPrivate final : ViewState {
    explicit ViewPrivate(BView* view)
        : view(view)
    {
    }

    // Draws one operation with the view's state and drawing mode. paint draws the source in
    // view coordinates with the colour given; isImage tells bitmaps from shapes (the modes
    // treat their transparent pixels differently).
    // Shapes take their colour pixel by pixel from fill: the high colour where it is set,
    // the low colour where it is clear (modes that draw only the high colour leave those
    // pixels alone). Into a bitmap with alpha, paintAlpha (for images) paints the image's
    // own alpha as grey in the same place, for the modes that copy it.
    void Render(const std::function<void(QPainter&, const QColor&)>& paint, bool isImage = false,
        const pattern& fill = B_SOLID_HIGH, const std::function<void(QPainter&)>& paintAlpha = {});
    // Draws an image (already converted from a bitmap) scaled from source to destination.
    void RenderImage(const QImage& image, BRect source, BRect destination);

    BView* view;
    // While the window replays Draw (inPaint): the region (window coordinates) being redrawn.
    QRegion paintClip;
    // A Qt widget that shows this view's contents instead of its Draw hook. The kit keeps it
    // over the view's rectangle in the window and shows and hides it with the view; the
    // view deletes it.
    QPointer<QWidget> native;
    // Set by views with a native widget: run on the GUI thread at each sync of the window,
    // to make or reload the widget after a worker attached or changed the view.
    std::function<void()> realize;
    void SetNativeWidget(QWidget* widget);
    void SyncNative();
    // In a bitmap's window, where nothing shows the native widget, draws what it would show
    // into the bitmap's pixels; elsewhere does nothing.
    void DrawNativeOffscreen();
    // Syncs the native widgets of the view and of all its descendants, whose places in the
    // window follow the view's.
    void SyncNativeTree();
};

// Converts a bitmap to an image: B_CMAP8 through the system palette, index 255 (and the
// transparent colour of 32-bit bitmaps) becoming fully transparent.
QImage kit_bitmap_to_image(const BBitmap* bitmap);

// Whether pixels of that colour space have an alpha of their own (B_RGBA32, B_RGBA15 and
// their big-endian forms); drawing into the others makes opaque pixels.
bool kit_color_space_keeps_alpha(color_space space);

// The pixels of bitmap inside box into image, an ARGB image of the bitmap's size; opaque
// unless the bitmap keeps alpha.
void kit_bitmap_read(const BBitmap* bitmap, QImage& image, const QRect& box);
// The pixels of image inside box that differ from before (a copy of that box taken
// before drawing) into bitmap, converted to its colour space, with their alpha where the
// bitmap keeps one.
void kit_bitmap_write(BBitmap* bitmap, const QImage& image, const QImage& before, const QRect& box);

// The Qt font for a kit font, sized in pixels.
class QFont;
QFont kit_qfont(const BFont& font);
