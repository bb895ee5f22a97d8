// A view's drawing on Qt: the compositor that draws each operation into the window's backing
// store in the view's drawing mode (ViewPrivate::Render), the native widgets placed over
// views, and BView's strokes, fills, text, bitmaps and pictures, which go through it.

#include "ViewPrivate.h"

#include <Bitmap.h>
#include <KitWait.h>
#include <Message.h>
#include <Picture.h>
#include <View.h>
#include <Window.h>

#include "LooperPrivate.h"
#include "WindowPrivate.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kit_private;

namespace {

int Round(float value)
{
    // Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
    return static_cast<int>(std::floor(value + 0.5f));
}

// The pixels of a one-pixel line from a to b, both ends included.
QPolygon LinePixels(BPoint a, BPoint b)
{
    // The line steps in integers between the rounded ends, advancing x, y or both each step so the
    // pixels stay connected. From (0,0) to (3,1), with dx 3, dy -1 and error 2, it yields (0,0),
    // (1,0), (2,1), (3,1): one pixel per column.
    int x0 = Round(a.x), y0 = Round(a.y), x1 = Round(b.x), y1 = Round(b.y);
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    QPolygon pixels;
    while (true) {
        pixels << QPoint(x0, y0);
        if (x0 == x1 && y0 == y1)
            break;
        // Doubling the error avoids halves. x steps when twice the error is at least dy, y steps
        // when it is at most dx, and both step on a diagonal.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    return pixels;
}

Qt::PenCapStyle QtCap(cap_mode cap)
{
    // Any other cap, B_BUTT_CAP among them, is flat and ends at the point.
    switch (cap) {
    case B_ROUND_CAP:
        return Qt::RoundCap;
    case B_SQUARE_CAP:
        return Qt::SquareCap;
    default:
        return Qt::FlatCap;
    }
}

Qt::PenJoinStyle QtJoin(join_mode join)
{
    switch (join) {
    // B_BUTT_JOIN is drawn as a bevel. Every mode not listed gets a miter.
    case B_ROUND_JOIN:
        return Qt::RoundJoin;
    case B_BEVEL_JOIN:
    case B_BUTT_JOIN:
        return Qt::BevelJoin;
    default:
        return Qt::MiterJoin;
    }
}

// A pen a pixel of the view wide: on a scaled backing store that is more than one device
// pixel.
QPen ThinPen(const QPainter& painter, const QColor& color)
{
    // Width 0 is Qt's cosmetic pen, exactly one device pixel. On a scaled painter, width 1 in view
    // units covers scale device pixels, so two on a 2x store.
    return QPen(color, painter.transform().m11() == 1 ? 0 : 1);
}

void DrawLine(QPainter& painter, const QColor& color, BPoint a, BPoint b, float penSize,
    cap_mode cap = B_BUTT_CAP)
{
    // Thin lines are plotted pixel by pixel, both ends included and without anti-aliasing. Thicker
    // lines go through a QPen.
    if (penSize <= 1.0f) {
        if (painter.transform().m11() == 1) {
            painter.setPen(QPen(color, 0));
            painter.drawPoints(LinePixels(a, b));
            return;
        }
        // Scaled, each pixel is a square of device pixels.
        for (const QPoint& pixel : LinePixels(a, b))
            painter.fillRect(QRect(pixel, QSize(1, 1)), color);
        return;
    }
    QPen pen(color, penSize);
    pen.setCapStyle(QtCap(cap));
    painter.setPen(pen);
    // Adding 0.5 centres the line on pixels, so a pen of width 3 along y = 2 covers rows 1 to 3.
    painter.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
}

// The rectangle of pixels a kit rectangle covers, as float coordinates for fills.
QRectF FillArea(BRect rect)
{
    // Kit rectangles include their right and bottom pixels, so each edge is rounded and one pixel
    // is added. BRect(0, 0, 9, 4) becomes a 10 by 5 area at (0, 0).
    return QRectF(std::floor(rect.left + 0.5f), std::floor(rect.top + 0.5f),
        std::floor(rect.right + 0.5f) - std::floor(rect.left + 0.5f) + 1,
        std::floor(rect.bottom + 0.5f) - std::floor(rect.top + 0.5f) + 1);
}

// The outline of the rectangle's outermost pixels, for a pen of size 1.
QRectF StrokeArea(BRect rect)
{
    QRectF area = FillArea(rect);
    // Insetting by half a pixel puts a one-pixel pen on the centres of the outermost pixels. That
    // 10 by 5 area becomes (0.5, 0.5) sized 9 by 4, and its stroke covers exactly the border
    // pixels.
    return area.adjusted(0.5, 0.5, -0.5, -0.5);
}

int Luminance(QRgb pixel)
{
    // This is a weighted brightness whose weights add to 1000. It is used only to compare two
    // pixels in B_OP_MIN and B_OP_MAX.
    return qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114;
}

QRgb Mix(QRgb destination, QRgb target, int alpha)
{
    // Full coverage takes the target exactly, with no rounding.
    if (alpha >= 255)
        return target;
    auto channel = [alpha](int d, int t) {
        int change = (t - d) * alpha;
        // Each channel rounds to nearest in both directions: d 0, t 255 and alpha 128 give (32640
        // + 127) / 255 = 128. The result is opaque, since qRgb sets alpha to 255.
        return d + (change + (change >= 0 ? 127 : -127)) / 255;
    };
    return qRgb(channel(qRed(destination), qRed(target)),
        channel(qGreen(destination), qGreen(target)), channel(qBlue(destination), qBlue(target)));
}

// Lays source, with the weight given (its alpha and coverage), over a destination with an
// alpha of its own; on an opaque destination this is Mix.
QRgb Over(QRgb destination, QRgb source, int weight)
{
    int destinationAlpha = qAlpha(destination);
    // Result alpha is weight + destinationAlpha * (255 - weight) / 255. On an opaque destination
    // this is 255 and the channels reduce to Mix. On a clear one it equals weight, and the colour
    // is the source's.
    int alpha = weight + (destinationAlpha * (255 - weight) + 127) / 255;
    // Both alphas are zero here, so nothing is added, and the division below would be by zero.
    if (alpha == 0)
        return destination;
    int destinationWeight = destinationAlpha * (255 - weight);
    auto channel = [&](int s, int d) {
        // Both colours are weighted by their alpha share and divided by the result alpha, rounded
        // to nearest.
        return (s * weight * 255 + d * destinationWeight + alpha * 255 / 2) / (alpha * 255);
    };
    return qRgba(channel(qRed(source), qRed(destination)),
        channel(qGreen(source), qGreen(destination)), channel(qBlue(source), qBlue(destination)),
        alpha);
}

// Moves a pixel with an alpha of its own toward a source colour of sourceAlpha, by weight
// (the coverage). The colours mix in proportion to how much of each is there, so a partly
// covered clear pixel takes the source's colour, not a darker one.
QRgb Copy(QRgb destination, QRgb source, int sourceAlpha, int weight)
{
    int destinationAlpha = qAlpha(destination);
    int change = (sourceAlpha - destinationAlpha) * weight;
    // Alpha moves toward sourceAlpha by weight. A clear pixel under an opaque source at weight 128
    // gets alpha 128.
    int alpha = destinationAlpha + (change + (change >= 0 ? 127 : -127)) / 255;
    int sourceWeight = sourceAlpha * weight;
    int destinationWeight = destinationAlpha * (255 - weight);
    // Each colour counts by its alpha times its share. In that example the clear destination
    // weighs 0, so the pixel takes the source colour at alpha 128 rather than a darkened one.
    int total = sourceWeight + destinationWeight;
    // When neither side contributes, the source colour is used and the division by zero is
    // avoided.
    if (total == 0)
        return qRgba(qRed(source), qGreen(source), qBlue(source), alpha);
    auto channel = [&](int s, int d) {
        return (s * sourceWeight + d * destinationWeight + total / 2) / total;
    };
    return qRgba(channel(qRed(source), qRed(destination)),
        channel(qGreen(source), qGreen(destination)), channel(qBlue(source), qBlue(destination)),
        alpha);
}

QColor ToQColor(rgb_color color, int alpha)
{
    return QColor(color.red, color.green, color.blue, alpha);
}

} // namespace

// Drawing ------------------------------------------------------------------------------

void ViewPrivate::Render(const std::function<void(QPainter&, const QColor&)>& paint, bool isImage,
    const pattern& fill, const std::function<void(QPainter&)>& paintAlpha)
{
    // Drawing goes into the window's backing image (a bitmap's pixels), on whichever thread
    // draws, under the kit lock.
    KitLockScope locked(OffGuiThread());
    // A detached or hidden view draws nothing.
    BWindow* window = view->Window();
    if (window == nullptr || view->IsHidden())
        return;
    WindowPrivate* windowPrivate = window->Private();
    // The backing must exist before its rectangle can bound the clip.
    windowPrivate->EnsureBacking();
    // The clip is the view's visible part in window coordinates, limited to the backing store and,
    // during a paint, to the area being painted.
    QRegion clip(VisibleWindowRect(view));
    clip &= QRegion(windowPrivate->BackingRect());
    if (inPaint)
        clip &= paintClip;
    if (clip.isEmpty())
        return;
    // Painted at the backing store's resolution: clip and box in its device pixels.
    const qreal scale = windowPrivate->backingScale;
    // The update rectangle stays in window coordinates for the widget repaint at the end. The clip
    // then converts to the backing's device pixels.
    const QRect update = clip.boundingRect();
    clip = windowPrivate->ToBacking(clip);

    drawing_mode mode = view->DrawingMode();
    rgb_color high = view->HighColor();
    rgb_color low = view->LowColor();
    source_alpha sourceAlpha;
    alpha_function alphaFunction;
    view->GetBlendingMode(&sourceAlpha, &alphaFunction);
    // B_OP_ERASE draws in the low colour, and every other mode in the high colour.
    rgb_color source = mode == B_OP_ERASE ? low : high;
    int alpha = 255;
    // Only B_OP_ALPHA uses a colour's alpha: the high colour's under B_CONSTANT_ALPHA, otherwise
    // the source colour's.
    if (mode == B_OP_ALPHA)
        alpha = sourceAlpha == B_CONSTANT_ALPHA ? high.alpha : source.alpha;

    // A pattern picks the high or the low colour pixel by pixel, aligned with the drawing
    // coordinates. Its pixels get their alpha one by one, so shapes are painted opaque.
    bool solid = isImage || fill == B_SOLID_HIGH;
    BPoint drawingOrigin = view->Origin();
    // The pattern's cell (0, 0) lands on the pixel at drawing coordinate (0, 0). That pixel is the
    // view's offset in the window plus its rounded origin.
    QPoint patternOrigin = ViewToWindowOffset(view)
        + QPoint(static_cast<int>(std::floor(drawingOrigin.x + 0.5f)),
            static_cast<int>(std::floor(drawingOrigin.y + 0.5f)));

    // A bitmap with alpha keeps the alpha of what is drawn into it: the modes that copy the
    // source (copy, over, erase) carry the colour's or the image's alpha, B_OP_ALPHA lays
    // the source over the pixel's own alpha, and the other modes leave the alpha alone.
    BBitmap* bitmap = windowPrivate->offscreen;
    // keepAlpha holds only when drawing into a bitmap whose colour space keeps alpha. Otherwise
    // every pixel ends opaque below.
    const bool keepAlpha = bitmap != nullptr && kit_color_space_keeps_alpha(bitmap->ColorSpace());
    const bool copiesAlpha = mode == B_OP_COPY || mode == B_OP_OVER || mode == B_OP_ERASE;

    // The layer covers only the clip's bounding box, in device pixels.
    QRect box = clip.boundingRect();
    // The transforms apply to a point in reverse order of these calls. The point shifts by the
    // origin, then by the view's place in the window. It is then scaled to device pixels and moved
    // so the box's corner is the layer's (0, 0).
    auto startPainting = [&](QPainter& painter) {
        // Shapes are drawn without anti-aliasing and text with it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.translate(-box.topLeft());
        painter.scale(scale, scale);
        painter.translate(ViewToWindowOffset(view));
        BPoint origin = view->Origin();
        painter.translate(origin.x, origin.y);
    };
    // Starting transparent makes each pixel's alpha after painting its coverage.
    QImage layer(box.size(), QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        startPainting(painter);
        // An image under constant alpha fades through the painter's opacity, so high.alpha ends up
        // in the layer's alpha.
        if (isImage && mode == B_OP_ALPHA && sourceAlpha == B_CONSTANT_ALPHA)
            painter.setOpacity(high.alpha / 255.0);
        // Images and patterns paint at full alpha, and patterns get their alpha per pixel below.
        // Solid shapes carry alpha, which is below 255 only under B_OP_ALPHA.
        paint(painter, ToQColor(source, isImage || !solid ? 255 : alpha));
    }
    // The image's own alpha, as grey, where the mode copies it into the bitmap.
    QImage alphaLayer;
    // The grey alpha layer uses the same transform, so its pixels line up with the layer's.
    if (keepAlpha && copiesAlpha && isImage && paintAlpha) {
        alphaLayer = QImage(box.size(), QImage::Format_ARGB32);
        alphaLayer.fill(Qt::transparent);
        QPainter painter(&alphaLayer);
        startPainting(painter);
        paintAlpha(painter);
    }

    QImage& target = windowPrivate->backing;
    // A bitmap's pixels may have changed since the last drawing (SetBits, or Bits()
    // written directly): the backing store starts from them, and only what this drawing
    // changes goes back, so pixels it leaves alone keep their exact values.
    QImage before;
    // before holds the box as it was, for kit_bitmap_write to compare against.
    if (bitmap != nullptr) {
        kit_bitmap_read(bitmap, target, box);
        before = target.copy(box);
    }
    // Each rectangle of the clip is visited row by row. Layer rows and columns are offset by the
    // box's corner.
    for (const QRect& part : clip) {
        for (int y = part.top(); y <= part.bottom(); y++) {
            auto* row = reinterpret_cast<QRgb*>(target.scanLine(y));
            const auto* layerRow
                = reinterpret_cast<const QRgb*>(layer.constScanLine(y - box.top()));
            const auto* alphaRow = alphaLayer.isNull()
                ? nullptr
                : reinterpret_cast<const QRgb*>(alphaLayer.constScanLine(y - box.top()));
            for (int x = part.left(); x <= part.right(); x++) {
                QRgb drawn = layerRow[x - box.left()];
                // Coverage comes from the layer. Pixels the drawing missed stay exactly as they
                // were.
                int weight = qAlpha(drawn);
                if (weight == 0)
                    continue;
                // The alpha the source carries, for the modes that copy it.
                int drawnAlpha = isImage ? 255 : source.alpha;
                if (alphaRow != nullptr)
                    drawnAlpha = qRed(alphaRow[x - box.left()]);
                // Shapes and text take only their coverage from the layer: anti-aliased
                // edges painted onto a transparent layer come back darker than the colour
                // asked for, which would leave a dark fringe (and a ghost of text drawn in
                // the background colour to hide it).
                if (!solid) {
                    // Device pixels are divided back to window pixels before the pattern lookup,
                    // so at scale 2 each pattern cell covers 2 by 2 device pixels.
                    int column = static_cast<int>(x / scale) - patternOrigin.x();
                    int line = static_cast<int>(y / scale) - patternOrigin.y();
                    // line & 7 picks the byte, and its top bit is the leftmost column. Column 0
                    // tests 0x80 and column 9 tests 0x40. The & 7 also wraps negative values,
                    // keeping the pattern periodic left of and above the origin.
                    bool set = (fill.data[line & 7] & (0x80 >> (column & 7))) != 0;
                    rgb_color chosen = set ? high : low;
                    // Modes not listed, B_OP_COPY among them, draw both the high and the low
                    // pixels of the pattern.
                    switch (mode) {
                    case B_OP_OVER:
                    case B_OP_ERASE:
                    case B_OP_INVERT:
                    case B_OP_SELECT:
                        // These draw the pattern's high pixels only, and leave the rest.
                        if (!set)
                            continue;
                        chosen = source;
                        break;
                    case B_OP_ALPHA:
                        // Coverage is scaled by the colour's alpha, rounded. Full coverage at
                        // alpha 128 gives (255 * 128 + 127) / 255 = 128, and a result of 0 leaves
                        // the pixel alone.
                        weight = (weight
                                         * (sourceAlpha == B_CONSTANT_ALPHA ? high.alpha
                                                                            : chosen.alpha)
                                     + 127)
                            / 255;
                        if (weight == 0)
                            continue;
                        break;
                    default:
                        break;
                    }
                    // The layer supplies only coverage. The chosen colour replaces whatever it
                    // painted.
                    drawn = qRgba(chosen.red, chosen.green, chosen.blue, weight);
                    drawnAlpha = chosen.alpha;
                } else if (!isImage) {
                    // A solid shape likewise keeps only the layer's coverage, painted in the exact
                    // source colour.
                    drawn = qRgba(source.red, source.green, source.blue, weight);
                }
                QRgb& pixel = row[x];
                // The pixel's alpha is saved so the colour modes below can restore it.
                const int pixelAlpha = qAlpha(pixel);
                // Into an alpha bitmap, B_OP_ALPHA composites over the pixel's own alpha, and the
                // copying modes carry the source alpha. Both skip the colour modes.
                if (keepAlpha && mode == B_OP_ALPHA) {
                    pixel = Over(pixel, drawn, weight);
                    continue;
                }
                if (keepAlpha && copiesAlpha) {
                    pixel = Copy(pixel, drawn, drawnAlpha, weight);
                    continue;
                }
                switch (mode) {
                case B_OP_BLEND:
                    // B_OP_BLEND moves toward the average of pixel and source, by coverage.
                    pixel = Mix(pixel,
                        qRgb((qRed(pixel) + qRed(drawn)) / 2, (qGreen(pixel) + qGreen(drawn)) / 2,
                            (qBlue(pixel) + qBlue(drawn)) / 2),
                        weight);
                    break;
                case B_OP_MIN:
                    // MIN and MAX take the whole source colour when Luminance finds it darker or
                    // lighter, and otherwise leave the pixel.
                    if (Luminance(drawn) < Luminance(pixel))
                        pixel = Mix(pixel, drawn, weight);
                    break;
                case B_OP_MAX:
                    if (Luminance(drawn) > Luminance(pixel))
                        pixel = Mix(pixel, drawn, weight);
                    break;
                case B_OP_ADD:
                    // Adding saturates each channel at 255 and subtracting at 0, so white plus
                    // anything stays white.
                    pixel = Mix(pixel,
                        qRgb(std::min(255, qRed(pixel) + qRed(drawn)),
                            std::min(255, qGreen(pixel) + qGreen(drawn)),
                            std::min(255, qBlue(pixel) + qBlue(drawn))),
                        weight);
                    break;
                case B_OP_SUBTRACT:
                    pixel = Mix(pixel,
                        qRgb(std::max(0, qRed(pixel) - qRed(drawn)),
                            std::max(0, qGreen(pixel) - qGreen(drawn)),
                            std::max(0, qBlue(pixel) - qBlue(drawn))),
                        weight);
                    break;
                case B_OP_INVERT:
                    // Inversion uses only the coverage. The source colour plays no part.
                    pixel = Mix(pixel,
                        qRgb(255 - qRed(pixel), 255 - qGreen(pixel), 255 - qBlue(pixel)), weight);
                    break;
                case B_OP_SELECT: {
                    QRgb highPixel = qRgb(high.red, high.green, high.blue);
                    QRgb lowPixel = qRgb(low.red, low.green, low.blue);
                    // B_OP_SELECT swaps pixels that exactly match the high or low colour, ignoring
                    // alpha and coverage. All other colours stay.
                    if ((pixel & 0xffffff) == (highPixel & 0xffffff))
                        pixel = lowPixel;
                    else if ((pixel & 0xffffff) == (lowPixel & 0xffffff))
                        pixel = highPixel;
                    break;
                }
                default:
                    // This branch serves B_OP_COPY, B_OP_OVER and B_OP_ERASE, and B_OP_ALPHA
                    // outside alpha bitmaps. Each mixes by coverage, which for B_OP_ALPHA already
                    // includes the colour's alpha.
                    pixel = Mix(pixel, drawn, weight);
                    break;
                }
                // Outside alpha bitmaps the pixel ends opaque. Inside one, these modes keep the
                // alpha it had.
                pixel = (pixel & 0xffffffu) | static_cast<QRgb>(keepAlpha ? pixelAlpha : 255) << 24;
            }
        }
    }
    // Drawing into a bitmap writes the changes back to its pixels. Otherwise the window widget
    // repaints the update rectangle, except during a paint, which is already drawing it.
    if (bitmap != nullptr)
        kit_bitmap_write(bitmap, target, before, box);
    else if (!inPaint && OffGuiThread())
        PostGuiWork([window, update] {
            // The posted work runs later, so the window is checked again before its widget is
            // used.
            if (WindowExists(window) && window->Private()->widget != nullptr)
                window->Private()->widget->update(update);
        });
    else if (!inPaint && windowPrivate->widget != nullptr)
        windowPrivate->widget->update(update);
}

void ViewPrivate::RenderImage(const QImage& image, BRect source, BRect destination)
{
    drawing_mode mode = view->DrawingMode();
    QImage prepared = image.convertToFormat(QImage::Format_ARGB32);
    // Drawn into a bitmap with alpha, the modes that copy pixels copy their alpha too.
    QImage alphaImage;
    BWindow* window = view->Window();
    BBitmap* bitmap = window != nullptr ? window->Private()->offscreen : nullptr;
    // For drawing into an alpha bitmap, a grey copy of the image's alpha is built. Render uses it
    // only for B_OP_COPY, B_OP_OVER and B_OP_ERASE.
    if (mode != B_OP_ALPHA && bitmap != nullptr
        && kit_color_space_keeps_alpha(bitmap->ColorSpace())) {
        alphaImage = QImage(prepared.size(), QImage::Format_ARGB32);
        for (int y = 0; y < prepared.height(); y++) {
            const auto* from = reinterpret_cast<const QRgb*>(prepared.constScanLine(y));
            auto* to = reinterpret_cast<QRgb*>(alphaImage.scanLine(y));
            for (int x = 0; x < prepared.width(); x++)
                to[x] = qRgb(qAlpha(from[x]), qAlpha(from[x]), qAlpha(from[x]));
        }
    }
    if (mode != B_OP_ALPHA) {
        // Only B_OP_ALPHA blends with the pixels' alpha; the other modes treat a pixel as
        // either there or transparent, and B_OP_COPY copies even transparent ones.
        for (int y = 0; y < prepared.height(); y++) {
            auto* row = reinterpret_cast<QRgb*>(prepared.scanLine(y));
            for (int x = 0; x < prepared.width(); x++) {
                // B_OP_COPY makes every pixel opaque. Other modes make any nonzero alpha opaque
                // and keep zero, which Render then skips, so a pixel of alpha 10 under B_OP_OVER
                // is drawn fully.
                int alpha = (mode == B_OP_COPY || qAlpha(row[x]) != 0) ? 255 : 0;
                row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), alpha);
            }
        }
    }
    // Both rectangles are inclusive. When their sizes differ, the image is scaled.
    QRectF from = FillArea(source);
    QRectF to = FillArea(destination);
    auto paintAlpha = [&](QPainter& painter) {
        // Scaling samples the nearest pixel, so no pixels are blended.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(to, alphaImage, from);
    };
    // The image goes through Render as an image with a solid pattern. The alpha painter is passed
    // only when the grey image exists.
    Render(
        [&](QPainter& painter, const QColor&) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(to, prepared, from);
        },
        true, B_SOLID_HIGH, alphaImage.isNull() ? std::function<void(QPainter&)>() : paintAlpha);
}

void ViewPrivate::SetNativeWidget(QWidget* widget)
{
    // Qt widgets are touched only on the GUI thread. Called off it, the function re-runs itself
    // there.
    if (OffGuiThread()) {
        kit_run_on_gui_thread([&] { SetNativeWidget(widget); });
        return;
    }
    // The old widget is deleted unless it is the one being set again.
    if (native != nullptr && native != widget)
        delete native.data();
    native = widget;
    SyncNative();
}

void ViewPrivate::SyncNative()
{
    if (native == nullptr)
        return;
    // Off the GUI thread nothing moves. Instead the window is asked, under the kit lock, to sync.
    if (OffGuiThread()) {
        // The window's next sync places the native widget.
        if (BWindow* window = view->Window()) {
            KitLockScope locked;
            window->Private()->RequestSync();
        }
        return;
    }
    BWindow* window = view->Window();
    // With no window widget to sit in, the native widget is hidden.
    if (window == nullptr || window->Private()->widget == nullptr) {
        native->hide();
        return;
    }
    if (native->parentWidget() != window->Private()->widget)
        native->setParent(window->Private()->widget);
    // The geometry is the view's bounds in window pixels, so the widget covers the view exactly.
    QRect frame = PixelRect(view->Bounds()).translated(ViewToWindowOffset(view));
    native->setGeometry(frame);
    native->setVisible(!view->IsHidden());
}

void ViewPrivate::DrawNativeOffscreen()
{
    if (OffGuiThread()) {
        kit_run_on_gui_thread([this] { DrawNativeOffscreen(); });
        return;
    }
    BWindow* window = view->Window();
    // Only a window drawing into an offscreen bitmap needs the widget's pixels copied. On screen
    // the widget shows itself.
    if (native == nullptr || window == nullptr || window->Private()->offscreen == nullptr)
        return;
    // Syncing first makes the widget's size match the view before it is rendered.
    SyncNative();
    if (native->width() <= 0 || native->height() <= 0)
        return;
    QImage image(native->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    native->render(&image);
    BRect bounds = view->Bounds();
    // The image is drawn 1:1 at the view's bounds through RenderImage, so the drawing mode applies
    // as it does to any image.
    RenderImage(image, BRect(0, 0, image.width() - 1, image.height() - 1),
        BRect(bounds.left, bounds.top, bounds.left + image.width() - 1,
            bounds.top + image.height() - 1));
}

void ViewPrivate::SyncNativeTree()
{
    SyncNative();
    // The recursion reaches every descendant, so nested native widgets move with their parents.
    for (int32 index = 0; index < view->CountChildren(); index++)
        view->ChildAt(index)->Private()->SyncNativeTree();
}

// Strokes and fills ------------------------------------------------------------------

#define KIT_RECORD(call)                                                                           \
    if (Private()->Record([=](BView* view) { view->call; }))                                       \
    return

void BView::StrokeLine(BPoint toPoint, pattern p)
{
    // The line starts at the current pen location.
    StrokeLine(fPenLocation, toPoint, p);
}

void BView::StrokeLine(BPoint start, BPoint end, pattern p)
{
    // While a picture records, the call and its arguments are stored by value and nothing is
    // drawn.
    KIT_RECORD(StrokeLine(start, end, p));
    fPenLocation = end;
    // The pen settings are read before Render calls the lambda.
    float size = fPenSize;
    cap_mode cap = fCapMode;
    Private()->Render([&](QPainter& painter,
                          const QColor& color) { DrawLine(painter, color, start, end, size, cap); },
        false, p);
}

void BView::StrokeRect(BRect rect, pattern p)
{
    KIT_RECORD(StrokeRect(rect, p));
    float size = fPenSize;
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            const QColor& use = color;
            QRectF area = FillArea(rect);
            // The pen width is rounded and at least one pixel: 0.4 gives 1 and 2.6 gives 3.
            int pen = std::max(1, Round(size));
            painter.setPen(Qt::NoPen);
            painter.setBrush(use);
            // Four bands, so the corners are drawn once (modes such as B_OP_INVERT care).
            painter.drawRect(QRectF(area.left(), area.top(), area.width(), pen));
            painter.drawRect(QRectF(area.left(), area.bottom() - pen, area.width(), pen));
            painter.drawRect(QRectF(area.left(), area.top() + pen, pen, area.height() - 2 * pen));
            painter.drawRect(
                QRectF(area.right() - pen, area.top() + pen, pen, area.height() - 2 * pen));
        },
        false, p);
}

void BView::FillRect(BRect rect, pattern p)
{
    KIT_RECORD(FillRect(rect, p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The fill has no outline and covers exactly the inclusive rectangle.
            painter.drawRect(FillArea(rect));
        },
        false, p);
}

void BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    KIT_RECORD(StrokeRoundRect(rect, xRadius, yRadius, p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            // The outline is one view pixel wide whatever the pen size.
            painter.setPen(ThinPen(painter, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(StrokeArea(rect), xRadius, yRadius);
        },
        false, p);
}

void BView::FillRoundRect(BRect rect, float xRadius, float yRadius, pattern p)
{
    KIT_RECORD(FillRoundRect(rect, xRadius, yRadius, p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawRoundedRect(FillArea(rect), xRadius, yRadius);
        },
        false, p);
}

void BView::StrokeEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    // The centre and radii become an inclusive rectangle, so an integral radius r spans 2r + 1
    // pixels.
    StrokeEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::StrokeEllipse(BRect rect, pattern p)
{
    // An ellipse is drawn as a full-circle arc.
    StrokeArc(rect, 0, 360, p);
}

void BView::FillEllipse(BPoint center, float xRadius, float yRadius, pattern p)
{
    FillEllipse(
        BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius), p);
}

void BView::FillEllipse(BRect rect, pattern p)
{
    FillArc(rect, 0, 360, p);
}

void BView::StrokeArc(
    BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle, pattern p)
{
    StrokeArc(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius),
        startAngle, arcAngle, p);
}

void BView::StrokeArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
    KIT_RECORD(StrokeArc(rect, startAngle, arcAngle, p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            painter.setPen(ThinPen(painter, color));
            painter.setBrush(Qt::NoBrush);
            // Qt takes angles in sixteenths of a degree, so 90 degrees becomes 1440.
            painter.drawArc(StrokeArea(rect), Round(startAngle * 16), Round(arcAngle * 16));
        },
        false, p);
}

void BView::FillArc(
    BPoint center, float xRadius, float yRadius, float startAngle, float arcAngle, pattern p)
{
    FillArc(BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius),
        startAngle, arcAngle, p);
}

void BView::FillArc(BRect rect, float startAngle, float arcAngle, pattern p)
{
    KIT_RECORD(FillArc(rect, startAngle, arcAngle, p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // A full turn either way fills the ellipse. Anything less is a pie slice from the
            // centre.
            if (arcAngle >= 360 || arcAngle <= -360)
                painter.drawEllipse(FillArea(rect));
            else
                painter.drawPie(FillArea(rect), Round(startAngle * 16), Round(arcAngle * 16));
        },
        false, p);
}

void BView::StrokeTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
    BPoint points[3] = { p1, p2, p3 };
    StrokePolygon(points, 3, true, p);
}

void BView::FillTriangle(BPoint p1, BPoint p2, BPoint p3, pattern p)
{
    BPoint points[3] = { p1, p2, p3 };
    FillPolygon(points, 3, p);
}

void BView::StrokePolygon(const BPoint* points, int32 count, bool closed, pattern p)
{
    if (points == nullptr || count < 1)
        return;
    // The points are copied so a recorded call keeps its own array after the caller's is gone.
    std::vector<BPoint> copy(points, points + count);
    KIT_RECORD(StrokePolygon(copy.data(), static_cast<int32>(copy.size()), closed, p));
    float size = fPenSize;
    cap_mode cap = fCapMode;
    join_mode join = fJoinMode;
    float miter = fMiterLimit;
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            // Thin outlines are separate pixel lines. The closing segment is drawn only with more
            // than two points.
            if (size <= 1.0f) {
                for (size_t index = 0; index + 1 < copy.size(); index++)
                    DrawLine(painter, color, copy[index], copy[index + 1], size);
                if (closed && copy.size() > 2)
                    DrawLine(painter, color, copy.back(), copy.front(), size);
                return;
            }
            // A thick outline is one path, so its corners take the join mode.
            QPainterPath path;
            // The points sit on pixel centres, as in DrawLine.
            path.moveTo(copy[0].x + 0.5, copy[0].y + 0.5);
            for (size_t index = 1; index < copy.size(); index++)
                path.lineTo(copy[index].x + 0.5, copy[index].y + 0.5);
            if (closed && copy.size() > 2)
                path.closeSubpath();
            QPen pen(color, size);
            pen.setCapStyle(QtCap(cap));
            pen.setJoinStyle(QtJoin(join));
            pen.setMiterLimit(miter);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        },
        false, p);
}

void BView::FillPolygon(const BPoint* points, int32 count, pattern p)
{
    if (points == nullptr || count < 1)
        return;
    std::vector<BPoint> copy(points, points + count);
    KIT_RECORD(FillPolygon(copy.data(), static_cast<int32>(copy.size()), p));
    Private()->Render(
        [&](QPainter& painter, const QColor& color) {
            const QColor& use = color;
            QPolygonF polygon;
            for (const BPoint& point : copy)
                polygon << QPointF(point.x + 0.5, point.y + 0.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(use);
            // After the fill, each edge, the closing one included, is drawn as a one-pixel line. A
            // single point becomes one pixel.
            painter.drawPolygon(polygon);
            // The platform's fills include their edge pixels.
            for (size_t index = 0; index < copy.size(); index++)
                DrawLine(painter, use, copy[index], copy[(index + 1) % copy.size()], 1);
        },
        false, p);
}

void BView::BeginLineArray(int32 count)
{
    Private()->inLineArray = true;
    Private()->lines.clear();
    // A negative count reserves nothing.
    Private()->lines.reserve(static_cast<size_t>(std::max(0, count)));
}

void BView::AddLine(BPoint start, BPoint end, rgb_color color)
{
    // Lines added outside Begin/EndLineArray are dropped.
    if (Private()->inLineArray)
        Private()->lines.push_back({ start, end, color });
}

void BView::EndLineArray()
{
    if (!Private()->inLineArray)
        return;
    Private()->inLineArray = false;
    std::vector<ViewPrivate::Line> lines;
    // The list is swapped out before drawing, so the view leaves line-array mode holding no lines.
    lines.swap(Private()->lines);
    rgb_color high = fHighColor;
    for (const auto& line : lines) {
        SetHighColor(line.color);
        // Each StrokeLine also moves the pen, which ends at the last line's end.
        StrokeLine(line.start, line.end);
    }
    // The high colour changed for each line is restored afterwards.
    SetHighColor(high);
}

// Text -------------------------------------------------------------------------------

void BView::DrawString(const char* string, escapement_delta* delta)
{
    // A null string gives length 0, which draws nothing.
    DrawString(string, string != nullptr ? static_cast<int32>(strlen(string)) : 0, delta);
}

void BView::DrawString(const char* string, BPoint where, escapement_delta* delta)
{
    MovePenTo(where);
    DrawString(string, delta);
}

void BView::DrawString(const char* string, int32 length, BPoint where, escapement_delta* delta)
{
    MovePenTo(where);
    DrawString(string, length, delta);
}

void BView::DrawString(const char* string, int32 length, escapement_delta*)
{
    if (string == nullptr || length <= 0)
        return;
    // The text stops at the first NUL within length.
    std::string text(string, strnlen(string, static_cast<size_t>(length)));
    // While recording, the pen still advances now by the string's width, as it would after
    // drawing.
    if (Private()->Record([text](BView* view) { view->DrawString(text.c_str()); })) {
        fPenLocation.x += StringWidth(text.c_str());
        return;
    }
    BPoint pen = fPenLocation;
    QFont font = kit_qfont(fFont);
    // The text is painted in the source colour. Render takes only coverage from the layer, so
    // glyph edges keep that colour.
    Private()->Render([&](QPainter& painter, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        // The baseline is the pen's pixel row: glyphs sit on that row, not above it.
        painter.drawText(QPointF(pen.x, pen.y + 1),
            QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    });
    fPenLocation.x += StringWidth(text.c_str());
}

void BView::DrawChar(char c)
{
    // '\0' makes an empty string, so DrawChar('\0') draws nothing.
    char text[2] = { c, '\0' };
    DrawString(text);
}

void BView::DrawChar(char c, BPoint where)
{
    MovePenTo(where);
    DrawChar(c);
}

// Bitmaps and pictures ---------------------------------------------------------------

void BView::DrawBitmap(const BBitmap* bitmap)
{
    DrawBitmap(bitmap, fPenLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    BRect bounds = bitmap->Bounds();
    // The whole bitmap is drawn with its top-left corner at where.
    DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
    if (bitmap == nullptr)
        return;
    DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
    if (bitmap == nullptr)
        return;
    QImage image = kit_bitmap_to_image(bitmap);
    // The source rectangle moves into image pixels: with bounds (10, 10, 19, 19), a source of the
    // same rectangle becomes (0, 0, 9, 9).
    BRect bounds = bitmap->Bounds();
    // Source rectangles are in the bitmap's own coordinates.
    source.OffsetBy(-bounds.left, -bounds.top);
    // The converted image is captured by value, so the recording does not depend on the bitmap.
    if (Private()->Record([image, source, destination](BView* view) {
            view->Private()->RenderImage(image, source, destination);
        }))
        return;
    Private()->RenderImage(image, source, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
    // The Async variants draw at once, the same as DrawBitmap.
    DrawBitmap(bitmap);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
    DrawBitmap(bitmap, where);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destination)
{
    DrawBitmap(bitmap, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
{
    DrawBitmap(bitmap, source, destination);
}

void BView::BeginPicture(BPicture* picture)
{
    if (picture == nullptr)
        return;
    // Beginning a picture discards its old operations, which AppendToPicture would keep.
    picture->Data()->operations.clear();
    AppendToPicture(picture);
}

void BView::AppendToPicture(BPicture* picture)
{
    Private()->recording = picture;
    if (picture == nullptr)
        return;
    // A picture starts from the state the view has when recording begins.
    BFont font(fFont);
    // The first operation replays the view's state at this moment, so playback starts from it.
    picture->Data()->operations.push_back(
        [high = fHighColor, low = fLowColor, mode = fDrawingMode, source = fSourceAlpha,
            function = fAlphaFunction, size = fPenSize, font, cap = fCapMode, join = fJoinMode,
            miter = fMiterLimit](BView* view) {
            view->SetLineMode(cap, join, miter);
            view->SetHighColor(high);
            view->SetLowColor(low);
            view->SetDrawingMode(mode);
            view->SetBlendingMode(source, function);
            view->SetPenSize(size);
            view->SetFont(&font);
        });
}

BPicture* BView::EndPicture()
{
    BPicture* picture = Private()->recording;
    Private()->recording = nullptr;
    return picture;
}

void BView::DrawPicture(const BPicture* picture)
{
    DrawPicture(picture, fPenLocation);
}

void BView::DrawPicture(const BPicture* picture, BPoint where)
{
    if (picture == nullptr)
        return;
    if (Private()->recording != nullptr) {
        // A copy of the picture is recorded, so later changes to the original do not reach this
        // recording.
        BPicture copy(*picture);
        Private()->Record([copy, where](BView* view) { view->DrawPicture(&copy, where); });
        return;
    }
    // The operations run between PushState and PopState with the origin shifted by where. With
    // origin (0, 0) and where (5, 5), the picture's (0, 0) lands at the view's (5, 5).
    PushState();
    BPoint origin = fOrigin;
    fOrigin = BPoint(origin.x + where.x, origin.y + where.y);
    for (const auto& operation : picture->Data()->operations)
        operation(this);
    PopState();
}

void BView::DrawPictureAsync(const BPicture* picture)
{
    DrawPicture(picture);
}

void BView::DrawPictureAsync(const BPicture* picture, BPoint where)
{
    DrawPicture(picture, where);
}
