// The alerts' icons, painted through Qt.

#include "AlertGlue.h"

#include <Bitmap.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Paints the icon of an alert type, 32 by 32 with transparent corners.
QImage PaintIcon(alert_type type)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // QImage memory starts uninitialised, so the image is cleared first; whatever the shapes below
    // leave uncovered, the corners included, stays fully transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // With antialiasing, shape edges get partial alpha instead of jagged steps.
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The info, idea and stop icons share this outline. The warning triangle sets its own pen with
    // round joins, so its sharp corners do not stick out as mitred spikes.
    QPen outline(QColor(40, 40, 40), 1.2);

    // Each call sets the shared font's pixel size and the painter's pen, then centres the text in
    // the given area. The pen stays changed afterwards, so anything drawn after a mark must set
    // its pen again.
    auto mark = [&](const QString& text, int pixelSize, const QRectF& area, const QColor& color) {
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(area, Qt::AlignCenter, text);
    };

    switch (type) {
    case B_INFO_ALERT: {
        // The gradient's centre sits up and left of the circle's centre at 16,16, which gives the
        // highlight.
        QRadialGradient fill(QPointF(12, 10), 20);
        fill.setColorAt(0, QColor(120, 170, 240));
        fill.setColorAt(1, QColor(30, 80, 180));
        painter.setBrush(fill);
        painter.setPen(outline);
        // From 2.5 to 29.5, the 1.2-wide stroke stays inside the 32-pixel image.
        painter.drawEllipse(QRectF(2.5, 2.5, 27, 27));
        mark(QStringLiteral("i"), 20, QRectF(2.5, 2.5, 27, 27), Qt::white);
        break;
    }
    case B_IDEA_ALERT: {
        // A light bulb: a glowing glass over a screw base.
        QRadialGradient glass(QPointF(13, 9), 14);
        glass.setColorAt(0, QColor(255, 255, 210));
        glass.setColorAt(1, QColor(245, 200, 30));
        QPainterPath bulb;
        // The glass runs from the neck's left end at 11,22, widens to x 5 and x 27, and tops out
        // at y 1.5 before returning to 21,22; closing the path draws the neck's bottom edge.
        bulb.moveTo(11, 22);
        bulb.cubicTo(11, 17, 5, 15, 5, 10);
        bulb.cubicTo(5, 4.5, 10, 1.5, 16, 1.5);
        bulb.cubicTo(22, 1.5, 27, 4.5, 27, 10);
        bulb.cubicTo(27, 15, 21, 17, 21, 22);
        bulb.closeSubpath();
        painter.setBrush(glass);
        painter.setPen(outline);
        painter.drawPath(bulb);
        painter.setBrush(QColor(160, 160, 160));
        // The three threads lie at y 22.5, 25 and 27.5, each 2.5 high, so the last one ends at 30.
        // The pen is still the outline, and the cap drawn at 29.5 overlaps it slightly.
        for (int row = 0; row < 3; row++)
            painter.drawRoundedRect(QRectF(11, 22.5 + row * 2.5, 10, 2.5), 1, 1);
        painter.setBrush(QColor(90, 90, 90));
        painter.drawRoundedRect(QRectF(13, 29.5, 6, 2), 1, 1);
        break;
    }
    case B_WARNING_ALERT: {
        QPainterPath triangle;
        triangle.moveTo(16, 2);
        triangle.lineTo(30.5, 29);
        triangle.lineTo(1.5, 29);
        triangle.closeSubpath();
        QLinearGradient fill(0, 2, 0, 29);
        fill.setColorAt(0, QColor(255, 230, 90));
        fill.setColorAt(1, QColor(240, 180, 0));
        painter.setBrush(fill);
        painter.setPen(QPen(QColor(40, 40, 40), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(triangle);
        // The text area starts at y 9, below the apex, so the mark centres in the wider lower part
        // of the triangle.
        mark(QStringLiteral("!"), 19, QRectF(1.5, 9, 29, 20), QColor(30, 30, 30));
        break;
    }
    case B_STOP_ALERT: {
        QPolygonF octagon;
        for (int corner = 0; corner < 8; corner++) {
            // Starting at 22.5 degrees puts flat edges at the top, bottom and sides. Corner 0, for
            // example, lands at about 16 + 14.5 × 0.924 = 29.4 and 16 + 14.5 × 0.383 = 21.5.
            double angle = (22.5 + 45.0 * corner) * M_PI / 180.0;
            octagon << QPointF(16 + 14.5 * std::cos(angle), 16 + 14.5 * std::sin(angle));
        }
        QRadialGradient fill(QPointF(12, 10), 22);
        fill.setColorAt(0, QColor(250, 90, 80));
        fill.setColorAt(1, QColor(180, 0, 0));
        painter.setBrush(fill);
        painter.setPen(outline);
        painter.drawPolygon(octagon);
        mark(QStringLiteral("!"), 20, QRectF(1.5, 1.5, 29, 29), Qt::white);
        break;
    }
    // An empty alert gets the cleared, fully transparent image, as does any value with no case
    // here.
    case B_EMPTY_ALERT:
        break;
    }
    return image;
}

} // namespace

void kit_private::PaintAlertIcon(alert_type type, BBitmap* icon)
{
    QImage image = PaintIcon(type);
    // A little-endian ARGB32 word is stored as blue, green, red, alpha, the B_RGBA32 byte order.
    // The copy is 32 × 32 × 4 = 4096 bytes, starting at offset 0.
    icon->SetBits(image.constBits(), static_cast<int32>(image.sizeInBytes()), 0, B_RGBA32);
}
