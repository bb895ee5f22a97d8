// The Qt side of cursors: a BCursor as the desktop shows it.

#include "CursorPrivate.h"

#include "CursorData.h"

#include <QBitmap>
#include <QImage>

#include <cstring>

namespace {

using Shape = kit_private::CursorShape;

} // namespace

QCursor BCursorPrivate::QtCursor(const BCursor* cursor)
{
    if (cursor == nullptr)
        return QCursor(Qt::ArrowCursor);
    const BCursor::Data& data = *cursor->fData;
    switch (data.shape) {
    case Shape::Arrow:
        return QCursor(Qt::ArrowCursor);
    case Shape::IBeam:
        return QCursor(Qt::IBeamCursor);
    case Shape::Image:
        break;
    }
    // Qt's monochrome images share the platform's bit order (most significant bit
    // leftmost), a set image bit is black in both and a clear mask bit transparent in
    // both; only the rows are copied, because Qt pads each row to four bytes.
    const auto monochrome = [](const uint8* rows) {
        QImage image(16, 16, QImage::Format_Mono);
        image.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
        for (int row = 0; row < 16; row++)
            std::memcpy(image.scanLine(row), rows + row * 2, 2);
        return QBitmap::fromImage(image);
    };
    const QBitmap image = monochrome(data.bytes.data() + 4);
    const QBitmap mask = monochrome(data.bytes.data() + 36);
    const QPoint hotSpot = HotSpot(cursor);
    return QCursor(image, mask, hotSpot.x(), hotSpot.y());
}

QPoint BCursorPrivate::HotSpot(const BCursor* cursor)
{
    if (cursor == nullptr)
        return QPoint(0, 0);
    // The header names the row first, then the column.
    return QPoint(cursor->fData->bytes[3], cursor->fData->bytes[2]);
}

uint16 BCursorPrivate::ImageRow(const BCursor* cursor, int32 row)
{
    if (cursor == nullptr || row < 0 || row > 15)
        return 0;
    const auto& bytes = cursor->fData->bytes;
    return uint16(bytes[size_t(4 + row * 2)] << 8 | bytes[size_t(5 + row * 2)]);
}

uint16 BCursorPrivate::MaskRow(const BCursor* cursor, int32 row)
{
    if (cursor == nullptr || row < 0 || row > 15)
        return 0;
    const auto& bytes = cursor->fData->bytes;
    return uint16(bytes[size_t(36 + row * 2)] << 8 | bytes[size_t(37 + row * 2)]);
}
