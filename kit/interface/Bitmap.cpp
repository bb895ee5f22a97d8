/*
 * Holds a bitmap's pixel buffer and its geometry, and moves pixels in and out of it. Both
 * constructors go through Allocate, which sizes rows with BytesPerRowFor and refuses frames or
 * buffers past fixed limits. Archive writes the fields that the archive constructor reads back,
 * and the data must fill the rebuilt buffer exactly. SetBits copies bytes straight in when the
 * colour spaces match; otherwise ConvertFrom reads each source pixel with ReadPixel and stores it
 * with WritePixel. The destructor calls the sReleaseViews hook before it frees the pixels.
 */
#include "Bitmap.h"

#include "SystemPalette.h"

#include <Message.h>
#include <TypeConstants.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Bitmaps larger than this are refused: an archive that asks for more is damaged, and
// nothing the programs draw comes near it.
constexpr int32 kMaxDimension = 1 << 15;
// A cap of 256 MiB on the pixel buffer, which fits in an int32. Because BytesPerRowFor and
// Allocate refuse anything larger, fBitsLength and fBytesPerRow cannot overflow.
constexpr int64 kMaxBitsLength = int64(256) << 20;

// Pixel counts from a frame with the platform's inclusive edges: (0, 0, 15, 15) is 16
// pixels wide. Returns 0 when the frame holds no pixel or is not a number.
int32 PixelCount(float low, float high)
{
    const float span = high - low;
    // A span that is infinite or NaN, negative (right below left), or 32768 or more gives 0, and
    // Allocate treats that as a bad value.
    if (!std::isfinite(span) || span < 0 || span >= float(kMaxDimension))
        return 0;
    // The span is rounded before the edge pixel is added: a span of 15.0 gives 16, and 14.6 rounds
    // to 15, which also gives 16.
    return int32(std::lround(span)) + 1;
}

// Archives carry the colour space as a plain number; only the ones the kit knows may
// become a color_space.
bool IsKnownColorSpace(int32 space)
{
    switch (space) {
    case B_GRAY1:
    case B_GRAY8:
    case B_CMAP8:
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16:
    case B_RGB24:
    case B_RGB32:
    case B_RGBA32:
    case B_RGB15_BIG:
    case B_RGBA15_BIG:
    case B_RGB16_BIG:
    case B_RGB24_BIG:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        return true;
    default:
        return false;
    }
}

// Byte sizes for the only spaces ConvertFrom can read and write. Any other space gives 0, and
// ConvertFrom then changes nothing.
int32 PixelSize(color_space space)
{
    switch (space) {
    case B_CMAP8:
        return 1;
    case B_RGB32:
    case B_RGBA32:
        return 4;
    default:
        return 0;
    }
}

rgb_color ReadPixel(const uint8* pixel, color_space space)
{
    switch (space) {
    case B_CMAP8:
        // A CMAP8 byte is an index into the system palette.
        return kit_system_palette()[pixel[0]];
    case B_RGB32: {
        rgb_color color { pixel[2], pixel[1], pixel[0], 255 };
        // The magic transparent colour of 32-bit bitmaps without an alpha channel.
        if (color.red == B_TRANSPARENT_32_BIT.red && color.green == B_TRANSPARENT_32_BIT.green
            && color.blue == B_TRANSPARENT_32_BIT.blue)
            color.alpha = 0;
        return color;
    }
    default:
        // Only RGBA32 gets here, because PixelSize lets no other space through. Its bytes lie in
        // memory as blue, green, red, alpha.
        return rgb_color { pixel[2], pixel[1], pixel[0], pixel[3] };
    }
}

void WritePixel(uint8* pixel, color_space space, rgb_color color)
{
    // CMAP8 and RGB32 hold no partial alpha, so any alpha below 128 becomes their magic
    // transparent value and the rest is stored as opaque.
    const bool transparent = color.alpha < 128;
    switch (space) {
    case B_CMAP8:
        pixel[0] = transparent ? B_TRANSPARENT_MAGIC_CMAP8 : kit_index_for_color(color);
        break;
    case B_RGB32:
        if (transparent)
            color = B_TRANSPARENT_32_BIT;
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
        // RGB32 fills its fourth byte with 255, and ReadPixel ignores that byte.
        pixel[3] = 255;
        break;
    default:
        pixel[0] = color.blue;
        pixel[1] = color.green;
        pixel[2] = color.red;
        pixel[3] = color.alpha;
        break;
    }
}

} // namespace

// The destructor calls this hook only while it is set.
void (*BBitmap::sReleaseViews)(BWindow* window) = nullptr;

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
    fFlags = B_BITMAP_CLEAR_TO_WHITE;
    if (acceptsViews)
        fFlags |= B_BITMAP_ACCEPTS_VIEWS;
    if (needsContiguous)
        fFlags |= B_BITMAP_IS_CONTIGUOUS;
    // A row length of 0 asks Allocate for the minimum row of the space.
    fInitStatus = Allocate(bounds, space, 0);
    if (fInitStatus != B_OK)
        return;

    // The buffer is filled with white: the palette index nearest white for CMAP8, zero bits for
    // GRAY1, and every byte 0xff for the other spaces.
    switch (space) {
    case B_CMAP8: {
        const uint8 white = kit_index_for_color(rgb_color { 255, 255, 255, 255 });
        std::memset(fBits, white, size_t(fBitsLength));
        break;
    }
    case B_GRAY1:
        std::memset(fBits, 0, size_t(fBitsLength));
        break;
    default:
        std::memset(fBits, 0xff, size_t(fBitsLength));
        break;
    }
}

BBitmap::BBitmap(BMessage* archive)
    : BArchivable(archive)
{
    // Each early return below leaves the bitmap invalid; only the last line sets B_OK.
    fInitStatus = B_BAD_VALUE;
    if (archive == nullptr)
        return;

    BRect frame;
    int32 space = 0;
    if (archive->FindRect("_frame", &frame) != B_OK || archive->FindInt32("_cspace", &space) != B_OK
        || !IsKnownColorSpace(space))
        return;

    int32 flags = 0;
    if (archive->FindInt32("_bmflags", &flags) == B_OK) {
        fFlags = uint32(flags);
    } else {
        // Older archives describe the bitmap with two booleans instead.
        bool viewsAccepted = false;
        bool contiguous = false;
        fFlags = B_BITMAP_CLEAR_TO_WHITE;
        if (archive->FindBool("_view_ok", &viewsAccepted) == B_OK && viewsAccepted)
            fFlags |= B_BITMAP_ACCEPTS_VIEWS;
        if (archive->FindBool("_contiguous", &contiguous) == B_OK && contiguous)
            fFlags |= B_BITMAP_IS_CONTIGUOUS;
    }

    // The archived row length is the writer's and is kept, so long as a row fits in it.
    int32 bytesPerRow = 0;
    // When _rowbytes is missing, bytesPerRow stays 0 and Allocate picks the minimum row. A value
    // that is present but not positive rejects the archive.
    if (archive->FindInt32("_rowbytes", &bytesPerRow) == B_OK && bytesPerRow <= 0)
        return;

    const void* data = nullptr;
    ssize_t dataSize = 0;
    if (archive->FindData("_data", B_RAW_TYPE, &data, &dataSize) != B_OK)
        return;

    const status_t status = Allocate(frame, color_space(space), bytesPerRow);
    if (status != B_OK) {
        // Every failure other than running out of memory is reported as B_BAD_VALUE.
        fInitStatus = status == B_NO_MEMORY ? B_NO_MEMORY : B_BAD_VALUE;
        return;
    }
    // The data must fill rows times row length exactly. For example, a 16 by 16 RGBA32 bitmap with
    // 64-byte rows needs 1024 bytes; any other size frees the buffer and leaves B_BAD_VALUE.
    if (dataSize != fBitsLength) {
        delete[] fBits;
        fBits = nullptr;
        fBitsLength = 0;
        return;
    }
    std::memcpy(fBits, data, size_t(fBitsLength));
    fInitStatus = B_OK;
}

BBitmap::~BBitmap()
{
    // The views go first: they may still draw into the pixels while they detach.
    if (fWindow != nullptr && sReleaseViews != nullptr)
        sReleaseViews(fWindow);
    fWindow = nullptr;
    delete[] fBits;
}

status_t BBitmap::Archive(BMessage* archive, bool deep) const
{
    if (fInitStatus != B_OK)
        return fInitStatus;
    status_t status = BArchivable::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddRect("_frame", fBounds);
    if (status == B_OK)
        status = archive->AddInt32("_cspace", int32(fColorSpace));
    if (status == B_OK) {
        // A shallow archive carries no child views, so it cannot promise to accept them.
        const uint32 flags = deep ? fFlags : fFlags & ~uint32(B_BITMAP_ACCEPTS_VIEWS);
        status = archive->AddInt32("_bmflags", int32(flags));
    }
    if (status == B_OK)
        status = archive->AddInt32("_rowbytes", fBytesPerRow);
    if (status == B_OK)
        status = archive->AddData("_data", B_RAW_TYPE, fBits, fBitsLength, true);
    return status;
}

BArchivable* BBitmap::Instantiate(BMessage* archive)
{
    if (!validate_instantiation(archive, "BBitmap"))
        return nullptr;
    auto* bitmap = new (std::nothrow) BBitmap(archive);
    // A bitmap that failed to build is deleted, so callers get null instead.
    if (bitmap != nullptr && bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
    // An offset outside the buffer, a null source or an empty length changes nothing.
    if (fBits == nullptr || data == nullptr || length <= 0 || offset < 0 || offset >= fBitsLength)
        return;
    const auto* source = static_cast<const uint8*>(data);
    if (space == fColorSpace) {
        // The copy is clipped at the end of the buffer. An offset of 1000 into 1024 bytes with a
        // length of 100 copies 24 bytes.
        const int32 count = length < fBitsLength - offset ? length : fBitsLength - offset;
        std::memmove(fBits + offset, source, size_t(count));
        return;
    }
    ConvertFrom(source, length, offset, space);
}

int32 BBitmap::BytesPerRowFor(color_space space, int32 width)
{
    if (width <= 0)
        return 0;
    int64 bytes = 0;
    switch (space) {
    case B_GRAY1:
        // One bit per pixel, rounded up to whole 32-bit words: a width of 33 needs two words,
        // which is 8 bytes.
        bytes = (int64(width) + 31) / 32 * 4;
        break;
    case B_GRAY8:
    case B_CMAP8:
        bytes = width;
        break;
    case B_RGB15:
    case B_RGBA15:
    case B_RGB16:
    case B_RGB15_BIG:
    case B_RGBA15_BIG:
    case B_RGB16_BIG:
        bytes = int64(width) * 2;
        break;
    case B_RGB24:
    case B_RGB24_BIG:
        bytes = int64(width) * 3;
        break;
    case B_RGB32:
    case B_RGBA32:
    case B_RGB32_BIG:
    case B_RGBA32_BIG:
        bytes = int64(width) * 4;
        break;
    default:
        return 0;
    }
    // Every row is rounded up to a multiple of 4 bytes: CMAP8 at width 10 gives 12, and RGB24 at
    // width 5 gives 15, then 16.
    bytes = (bytes + 3) & ~int64(3);
    // A row longer than the buffer cap returns 0, which Allocate treats as a bad value.
    return bytes > kMaxBitsLength ? 0 : int32(bytes);
}

status_t BBitmap::Allocate(BRect bounds, color_space space, int32 bytesPerRow)
{
    const int32 width = PixelCount(bounds.left, bounds.right);
    const int32 height = PixelCount(bounds.top, bounds.bottom);
    const int32 minimumRow = BytesPerRowFor(space, width);
    if (width == 0 || height == 0 || minimumRow == 0)
        return B_BAD_VALUE;
    if (bytesPerRow == 0)
        bytesPerRow = minimumRow;
    if (bytesPerRow < minimumRow)
        return B_BAD_VALUE;
    // The product is taken in 64 bits so that it cannot wrap before it is checked against the cap.
    const int64 length = int64(bytesPerRow) * height;
    if (length > kMaxBitsLength)
        return B_BAD_VALUE;

    fBits = new (std::nothrow) uint8[size_t(length)];
    if (fBits == nullptr)
        return B_NO_MEMORY;
    fBitsLength = int32(length);
    fBytesPerRow = bytesPerRow;
    // The stored bounds always start at (0, 0), whatever the left and top of the frame that was
    // given.
    fBounds = BRect(0, 0, float(width - 1), float(height - 1));
    fColorSpace = space;
    return B_OK;
}

void BBitmap::ConvertFrom(const uint8* source, int32 length, int32 offset, color_space space)
{
    const int32 sourcePixel = PixelSize(space);
    const int32 targetPixel = PixelSize(fColorSpace);
    if (sourcePixel == 0 || targetPixel == 0)
        return;

    // The source is read as a bitmap of this width in its own colour space whose bytes
    // begin at the pixel where offset falls.
    const int32 width = int32(fBounds.right) + 1;
    const int32 height = int32(fBounds.bottom) + 1;
    const int32 sourceRow = BytesPerRowFor(space, width);
    // The offset is turned into a target row and column. A column that lands in row padding moves
    // to the start of the next row: for CMAP8 at width 10 with 12-byte rows, offset 35 gives row
    // 2, column 11, which becomes row 3, column 0.
    int32 row = offset / fBytesPerRow;
    int32 column = (offset % fBytesPerRow) / targetPixel;
    if (column >= width) {
        row++;
        column = 0;
    }
    // The byte position of that first pixel within a whole source bitmap. The caller's data starts
    // there, so each read position below is measured from it.
    const int64 sourceStart = int64(row) * sourceRow + int64(column) * sourcePixel;
    for (; row < height; row++, column = 0) {
        for (; column < width; column++) {
            const int64 at = int64(row) * sourceRow + int64(column) * sourcePixel - sourceStart;
            // Conversion stops at the first pixel whose bytes would run past length, so only whole
            // pixels are written.
            if (at + sourcePixel > length)
                return;
            WritePixel(fBits + int64(row) * fBytesPerRow + int64(column) * targetPixel, fColorSpace,
                ReadPixel(source + at, space));
        }
    }
}
