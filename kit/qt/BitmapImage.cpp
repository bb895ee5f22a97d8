// Conversion between kit bitmaps and Qt images: for drawing bitmaps, and for drawing into
// the bitmaps that views draw into.

#include "ViewPrivate.h"

#include <Bitmap.h>
#include <SystemPalette.h>

namespace {

// A 16-bit pixel's word, stored in the colour space's byte order.
uint16 ReadWord(const uint8* row, int x, bool bigEndian)
{
    // Each pixel is two bytes.
    const uint8* pixel = row + x * 2;
    return bigEndian ? static_cast<uint16>(pixel[0] << 8 | pixel[1])
                     : static_cast<uint16>(pixel[1] << 8 | pixel[0]);
}

void WriteWord(uint8* row, int x, bool bigEndian, uint16 word)
{
    uint8* pixel = row + x * 2;
    pixel[bigEndian ? 0 : 1] = static_cast<uint8>(word >> 8);
    pixel[bigEndian ? 1 : 0] = static_cast<uint8>(word & 0xff);
}

// A channel of `bits` bits widened to 8, its top bits repeated below so white stays white.
int Widen(int value, int bits)
{
    // The shift down is 2 × bits − 8, so it only suits 4 to 8 bits. For 5 bits, 31 becomes 248 | 7
    // = 255; for 6 bits, 63 becomes 252 | 3 = 255.
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// An 8-bit channel narrowed to `bits` bits, rounded to the nearest.
uint16 Narrow(int value, int bits)
{
    const int most = (1 << bits) - 1;
    // For 5 bits, 255 gives (7905 + 127) / 255 = 31, and 128 gives (3968 + 127) / 255 = 16.
    return static_cast<uint16>((value * most + 127) / 255);
}

// One pixel of a bitmap row as an ARGB value; transparent pixels have alpha 0.
QRgb ReadPixel(const uint8* row, int x, color_space space, const rgb_color* palette)
{
    switch (space) {
    case B_CMAP8: {
        // The magic index is the colour key: its palette colour is kept but made fully
        // transparent.
        uint8 index = row[x];
        rgb_color color = palette[index];
        return qRgba(
            color.red, color.green, color.blue, index == B_TRANSPARENT_MAGIC_CMAP8 ? 0 : 255);
    }
    case B_RGB32:
    case B_RGBA32: {
        const uint8* pixel = row + x * 4;
        uint8 alpha = space == B_RGBA32 ? pixel[3] : 255;
        // In B_RGB32 every pixel of the key colour is transparent; in B_RGBA32, only one whose
        // alpha is also 0.
        if (pixel[0] == B_TRANSPARENT_32_BIT.blue && pixel[1] == B_TRANSPARENT_32_BIT.green
            && pixel[2] == B_TRANSPARENT_32_BIT.red && (space == B_RGB32 || pixel[3] == 0))
            alpha = 0;
        return qRgba(pixel[2], pixel[1], pixel[0], alpha);
    }
    case B_RGB32_BIG:
    case B_RGBA32_BIG: {
        const uint8* pixel = row + x * 4;
        // The big-endian layout puts alpha first, then red, green and blue.
        uint8 alpha = space == B_RGBA32_BIG ? pixel[0] : 255;
        return qRgba(pixel[1], pixel[2], pixel[3], alpha);
    }
    case B_RGB24: {
        const uint8* pixel = row + x * 3;
        return qRgb(pixel[2], pixel[1], pixel[0]);
    }
    case B_RGB16:
    case B_RGB16_BIG: {
        uint16 word = ReadWord(row, x, space == B_RGB16_BIG);
        // 565 layout: red in the top 5 bits, green in the middle 6, blue in the low 5.
        return qRgb(Widen(word >> 11, 5), Widen((word >> 5) & 0x3f, 6), Widen(word & 0x1f, 5));
    }
    case B_RGB15:
    case B_RGB15_BIG:
    case B_RGBA15:
    case B_RGBA15_BIG: {
        uint16 word = ReadWord(row, x, space == B_RGB15_BIG || space == B_RGBA15_BIG);
        // The top bit means alpha only in the RGBA15 spaces; in the RGB15 spaces it is ignored and
        // the pixel is opaque.
        bool opaque = (space != B_RGBA15 && space != B_RGBA15_BIG) || (word & 0x8000) != 0;
        return qRgba(Widen((word >> 10) & 0x1f, 5), Widen((word >> 5) & 0x1f, 5),
            Widen(word & 0x1f, 5), opaque ? 255 : 0);
    }
    case B_GRAY8:
        return qRgb(row[x], row[x], row[x]);
    case B_GRAY1: {
        // The leftmost pixel sits in the byte's most significant bit, and a set bit is black.
        bool set = (row[x / 8] & (0x80 >> (x % 8))) != 0;
        return set ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    default:
        // Colour spaces with no case here read as transparent black.
        return qRgba(0, 0, 0, 0);
    }
}

// Writes a colour into one pixel of a bitmap row, with its alpha where the colour space
// keeps one; colour spaces the kit does not draw into are left alone.
void WritePixel(uint8* row, int x, color_space space, QRgb color)
{
    const uint8 red = static_cast<uint8>(qRed(color));
    const uint8 green = static_cast<uint8>(qGreen(color));
    const uint8 blue = static_cast<uint8>(qBlue(color));
    // Alpha is forced to 255 where the space keeps none, so B_RGB32's fourth byte and B_RGB15's
    // top bit are written as opaque.
    const uint8 alpha
        = kit_color_space_keeps_alpha(space) ? static_cast<uint8>(qAlpha(color)) : 255;
    switch (space) {
    case B_CMAP8:
        // B_CMAP8 drops alpha and stores the index the palette lookup returns.
        row[x] = kit_index_for_color(rgb_color { red, green, blue, 255 });
        break;
    case B_RGB32:
    case B_RGBA32: {
        uint8* pixel = row + x * 4;
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = alpha;
        break;
    }
    case B_RGB32_BIG:
    case B_RGBA32_BIG: {
        uint8* pixel = row + x * 4;
        pixel[0] = alpha;
        pixel[1] = red;
        pixel[2] = green;
        pixel[3] = blue;
        break;
    }
    case B_RGB24: {
        uint8* pixel = row + x * 3;
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        break;
    }
    case B_RGB16:
    case B_RGB16_BIG:
        WriteWord(row, x, space == B_RGB16_BIG,
            static_cast<uint16>(Narrow(red, 5) << 11 | Narrow(green, 6) << 5 | Narrow(blue, 5)));
        break;
    case B_RGB15:
    case B_RGB15_BIG:
    case B_RGBA15:
    case B_RGBA15_BIG: {
        // One bit of alpha: a pixel at least half covered is there. B_RGB15 sets the unused
        // bit too, as an opaque pixel.
        uint16 there = alpha >= 128 ? 0x8000 : 0;
        WriteWord(row, x, space == B_RGB15_BIG || space == B_RGBA15_BIG,
            static_cast<uint16>(
                there | Narrow(red, 5) << 10 | Narrow(green, 5) << 5 | Narrow(blue, 5)));
        break;
    }
    case B_GRAY8:
        row[x] = static_cast<uint8>(qGray(color));
        break;
    case B_GRAY1: {
        uint8 bit = static_cast<uint8>(0x80 >> (x % 8));
        // A dark pixel (gray below 128) sets the bit, matching ReadPixel's set-is-black.
        if (qGray(color) < 128)
            row[x / 8] |= bit;
        else
            row[x / 8] &= static_cast<uint8>(~bit);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Only these four spaces have a real alpha; the rest treat their spare bits as padding.
bool kit_color_space_keeps_alpha(color_space space)
{
    switch (space) {
    case B_RGBA32:
    case B_RGBA32_BIG:
    case B_RGBA15:
    case B_RGBA15_BIG:
        return true;
    default:
        return false;
    }
}

QImage kit_bitmap_to_image(const BBitmap* bitmap)
{
    // A missing bitmap or missing bits give a null QImage.
    if (bitmap == nullptr || bitmap->Bits() == nullptr)
        return QImage();
    BRect bounds = bitmap->Bounds();
    // Bounds are inclusive, so 0 to 31 is 32 pixels.
    int width = bounds.IntegerWidth() + 1;
    int height = bounds.IntegerHeight() + 1;
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* bits = static_cast<const uint8*>(bitmap->Bits());
    int32 rowBytes = bitmap->BytesPerRow();
    const rgb_color* palette = kit_system_palette();
    color_space space = bitmap->ColorSpace();
    for (int y = 0; y < height; y++) {
        // Rows step by BytesPerRow, which can exceed the pixel data because of padding; ptrdiff_t
        // keeps the offset from overflowing int.
        const uint8* row = bits + static_cast<ptrdiff_t>(y) * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; x++)
            out[x] = ReadPixel(row, x, space, palette);
    }
    return image;
}

void kit_bitmap_read(const BBitmap* bitmap, QImage& image, const QRect& box)
{
    if (bitmap == nullptr || bitmap->Bits() == nullptr)
        return;
    // The image's pixel coordinates are used directly as the bitmap's, so the image must not be
    // larger than the bitmap.
    QRect area = box & image.rect();
    const auto* bits = static_cast<const uint8*>(bitmap->Bits());
    const rgb_color* palette = kit_system_palette();
    color_space space = bitmap->ColorSpace();
    // Where the space keeps no alpha, OR-ing in 0xff000000 makes every pixel opaque, colour-keyed
    // ones included, so drawing sees a solid background.
    const QRgb opaque = kit_color_space_keeps_alpha(space) ? 0 : 0xff000000u;
    for (int y = area.top(); y <= area.bottom(); y++) {
        const uint8* row = bits + static_cast<ptrdiff_t>(y) * bitmap->BytesPerRow();
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); x++)
            out[x] = ReadPixel(row, x, space, palette) | opaque;
    }
}

// before holds the box's pixels as they were before drawing, with its origin at the box's top-left
// corner.
void kit_bitmap_write(BBitmap* bitmap, const QImage& image, const QImage& before, const QRect& box)
{
    if (bitmap == nullptr || bitmap->Bits() == nullptr)
        return;
    QRect area = box & image.rect();
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    color_space space = bitmap->ColorSpace();
    for (int y = area.top(); y <= area.bottom(); y++) {
        uint8* row = bits + static_cast<ptrdiff_t>(y) * bitmap->BytesPerRow();
        const auto* drawn = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // before is indexed relative to box and not to the clipped area, so its rows and columns
        // line up with box.
        const auto* old = reinterpret_cast<const QRgb*>(before.constScanLine(y - box.top()));
        for (int x = area.left(); x <= area.right(); x++) {
            // Only pixels the drawing changed are written back, so untouched pixels keep their
            // exact bytes instead of being rewritten from their converted colour.
            if (drawn[x] != old[x - box.left()])
                WritePixel(row, x, space, drawn[x]);
        }
    }
}
