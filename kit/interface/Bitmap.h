// BBitmap: a rectangle of pixels in one colour space, held in memory the bitmap owns.
#pragma once

#include <Archivable.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BMessage;
class BView;
class BWindow;

// Creation flags, as stored in an archive's "_bmflags".
enum {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
    B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
};

// A bitmap owns its pixel memory. Rows are BytesPerRow() apart: the bytes of one row of
// pixels rounded up to a multiple of four. Bounds() always starts at (0, 0); the width
// in pixels is Bounds().IntegerWidth() + 1. Pixel layouts: B_CMAP8 one index into the
// system colour map per pixel (255 transparent); B_RGB32 and B_RGBA32 four bytes per
// pixel in the order blue, green, red, alpha (alpha unused for B_RGB32).
//
// A bitmap made to accept views keeps a window of its own that is never shown: views
// added to the bitmap belong to that window (Window() is not null, their attachment hooks
// run) and draw into the bitmap's pixels. Lock the bitmap around drawing; the pixels are
// in Bits() once a view's Sync returns. The bitmap owns the views added to it.
class BBitmap : public BArchivable {
public:
    // The pixels start white (B_BITMAP_CLEAR_TO_WHITE); InitCheck() reports whether the
    // bounds and colour space made a usable bitmap.
    BBitmap(
        BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    // Rebuilds a bitmap from an archive made by Archive(). The archive stays the
    // caller's. An archive with a missing or absurd frame, an unknown colour space, a
    // row length too short for the width, or pixel data of the wrong size leaves the
    // bitmap with InitCheck() B_BAD_VALUE.
    explicit BBitmap(BMessage* archive);
    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;
    ~BBitmap() override;

    // Stores "class", "_frame", "_cspace", "_bmflags", "_rowbytes" and "_data" in that
    // order; "_data" is one fixed-size raw item of BitsLength() bytes.
    status_t Archive(BMessage* archive, bool deep = true) const override;
    // A new bitmap (the caller's) from an archive of class "BBitmap", else null.
    static BArchivable* Instantiate(BMessage* archive);

    status_t InitCheck() const { return fInitStatus; }
    bool IsValid() const { return fInitStatus == B_OK; }

    BRect Bounds() const { return fBounds; }
    // The pixel memory, BitsLength() bytes; null when the bitmap is not valid.
    void* Bits() const { return fBits; }
    int32 BitsLength() const { return fBitsLength; }
    int32 BytesPerRow() const { return fBytesPerRow; }
    color_space ColorSpace() const { return fColorSpace; }
    uint32 Flags() const { return fFlags; }

    // Copies length bytes of pixels given in colour space space into the bitmap,
    // starting offset bytes into Bits(). In the bitmap's own colour space the bytes are
    // copied as they are. From another colour space the source holds whole rows laid
    // out as a bitmap of this width in that space would hold them, and each pixel is
    // converted: B_CMAP8 to and from B_RGB32 and B_RGBA32 (index 255 and alpha below
    // 128 mean transparent), and between B_RGB32 and B_RGBA32. Conversions the kit does
    // not know change nothing. Writing never goes past the bitmap's memory.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);

    // The bytes one row of width pixels needs in space, rounded up to four; 0 for a
    // colour space the kit does not know.
    static int32 BytesPerRowFor(color_space space, int32 width);

    // The views of a bitmap that accepts them; the calls do nothing (AddChild deletes
    // nothing and keeps nothing) on one that does not.
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* name) const;
    BView* FindView(BPoint point) const;
    // Locks the bitmap's window, as drawing by its views needs. A bitmap without views
    // has nothing to lock and reports success.
    bool Lock();
    void Unlock();
    bool IsLocked() const;

private:
    status_t Allocate(BRect bounds, color_space space, int32 bytesPerRow);
    void ConvertFrom(const uint8* source, int32 length, int32 offset, color_space space);

    // Deletes the window of the views; set when there first is one.
    static void (*sReleaseViews)(BWindow* window);

    // The window of the views, made when the first view is added; owned.
    BWindow* fWindow = nullptr;
    int32 fEarlyLocks = 0;
    uint8* fBits = nullptr;
    int32 fBitsLength = 0;
    int32 fBytesPerRow = 0;
    BRect fBounds;
    color_space fColorSpace = B_NO_COLOR_SPACE;
    uint32 fFlags = 0;
    status_t fInitStatus = B_NO_INIT;
};
