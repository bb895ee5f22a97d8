#include "Cursor.h"

#include "CursorPrivate.h"

#include <QBitmap>
#include <QImage>

#include <array>
#include <cstring>

// A pointing hand with its hot spot on the fingertip: black outline, white inside.
const unsigned char B_HAND_CURSOR[68] = { 0x10, 0x01, 0x00, 0x07, //
    0x01, 0x80, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x70, 0x02, 0x4c, //
    0x1a, 0x4a, 0x26, 0x09, 0x22, 0x01, 0x10, 0x01, 0x10, 0x01, 0x08, 0x02, //
    0x08, 0x02, 0x04, 0x04, 0x04, 0x04, 0x07, 0xfc, //
    0x01, 0x80, 0x03, 0xc0, 0x03, 0xc0, 0x03, 0xc0, 0x03, 0xf0, 0x03, 0xfc, //
    0x1b, 0xfe, 0x3f, 0xff, 0x3f, 0xff, 0x1f, 0xff, 0x1f, 0xff, 0x0f, 0xfe, //
    0x0f, 0xfe, 0x07, 0xfc, 0x07, 0xfc, 0x07, 0xfc };

// An I-beam with serifs, hot spot in its middle.
const unsigned char B_I_BEAM_CURSOR[68] = { 0x10, 0x01, 0x08, 0x07, //
    0x0e, 0xe0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, //
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, //
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x0e, 0xe0, //
    0x0e, 0xe0, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, //
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, //
    0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x0e, 0xe0 };

namespace {

constexpr size_t kCursorDataSize = 68;

enum class Shape {
    Arrow,
    IBeam,
    Image
};

const BCursor kSystemDefault(B_HAND_CURSOR);
const BCursor kIBeam(B_I_BEAM_CURSOR);

} // namespace

const BCursor* const B_CURSOR_SYSTEM_DEFAULT = &kSystemDefault;
const BCursor* const B_CURSOR_I_BEAM = &kIBeam;

struct BCursor::Data {
    Shape shape = Shape::Arrow;
    std::array<uint8, kCursorDataSize> bytes {};
};

BCursor::BCursor(const void* cursorData)
    : fData(new Data)
{
    const auto* bytes = static_cast<const uint8*>(cursorData);
    if (bytes == nullptr || bytes[0] != 16 || bytes[1] != 1 || bytes[2] > 15 || bytes[3] > 15) {
        std::memcpy(fData->bytes.data(), B_HAND_CURSOR, kCursorDataSize);
        return;
    }
    std::memcpy(fData->bytes.data(), bytes, kCursorDataSize);
    // The platform's own pointers are shown as the desktop's, so they match the
    // pointer everywhere else on the screen.
    if (std::memcmp(bytes, B_HAND_CURSOR, kCursorDataSize) == 0)
        fData->shape = Shape::Arrow;
    else if (std::memcmp(bytes, B_I_BEAM_CURSOR, kCursorDataSize) == 0)
        fData->shape = Shape::IBeam;
    else
        fData->shape = Shape::Image;
}

BCursor::BCursor(const BCursor& other)
    : BArchivable()
    , fData(new Data(*other.fData))
{
}

BCursor& BCursor::operator=(const BCursor& other)
{
    *fData = *other.fData;
    return *this;
}

BCursor::~BCursor()
{
    delete fData;
}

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
