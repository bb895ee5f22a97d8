// Conversion of kit bitmaps to Qt images for drawing.

#include "ViewPrivate.h"

#include <Bitmap.h>
#include <SystemPalette.h>

QImage kit_bitmap_to_image(const BBitmap* bitmap)
{
    if (bitmap == nullptr || bitmap->Bits() == nullptr)
        return QImage();
    BRect bounds = bitmap->Bounds();
    int width = bounds.IntegerWidth() + 1;
    int height = bounds.IntegerHeight() + 1;
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* bits = static_cast<const uint8*>(bitmap->Bits());
    int32 rowBytes = bitmap->BytesPerRow();
    const rgb_color* palette = kit_system_palette();
    color_space space = bitmap->ColorSpace();
    for (int y = 0; y < height; y++) {
        const uint8* row = bits + static_cast<ptrdiff_t>(y) * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; x++) {
            switch (space) {
            case B_CMAP8: {
                uint8 index = row[x];
                rgb_color color = palette[index];
                out[x] = qRgba(color.red, color.green, color.blue,
                    index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255);
                break;
            }
            case B_RGB32:
            case B_RGBA32: {
                const uint8* pixel = row + x * 4;
                uint8 alpha = space == B_RGBA32 ? pixel[3] : 255;
                if (pixel[0] == B_TRANSPARENT_32_BIT.blue && pixel[1] == B_TRANSPARENT_32_BIT.green
                    && pixel[2] == B_TRANSPARENT_32_BIT.red && (space == B_RGB32 || pixel[3] == 0))
                    alpha = 0;
                out[x] = qRgba(pixel[2], pixel[1], pixel[0], alpha);
                break;
            }
            case B_RGB32_BIG:
            case B_RGBA32_BIG: {
                const uint8* pixel = row + x * 4;
                uint8 alpha = space == B_RGBA32_BIG ? pixel[0] : 255;
                out[x] = qRgba(pixel[1], pixel[2], pixel[3], alpha);
                break;
            }
            case B_RGB24: {
                const uint8* pixel = row + x * 3;
                out[x] = qRgb(pixel[2], pixel[1], pixel[0]);
                break;
            }
            case B_GRAY8:
                out[x] = qRgb(row[x], row[x], row[x]);
                break;
            case B_GRAY1: {
                bool set = (row[x / 8] & (0x80 >> (x % 8))) != 0;
                out[x] = set ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                break;
            }
            default:
                out[x] = qRgba(0, 0, 0, 0);
                break;
            }
        }
    }
    return image;
}
