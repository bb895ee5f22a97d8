// HToolbarSpace: 4 by 28 palette indices; the view is shorter, so only the top rows show.

#include <HToolbarSpace.h>

#include <Bitmap.h>

namespace {

// 27 is the toolbar's gray (216, 216, 216), 14 a dark gray (112, 112, 112), 63 white.
constexpr uint8 G = 27;
constexpr uint8 D = 14;
constexpr uint8 W = 63;

// clang-format off
constexpr uint8 spaceBits[] = {
    G, G, G, G,
    G, G, G, G,
    G, G, G, G,
    G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G,
    G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G,
    G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G,
    G, D, W, G, G, D, W, G, G, D, W, G, G, D, W, G,
    G, G, G, G,
    G, G, G, G,
    G, G, G, G,
};
// clang-format on
static_assert(sizeof(spaceBits) == 28 * 4, "28 rows of 4 pixels");

} // namespace

HToolbarSpace::HToolbarSpace(BRect frame)
    : BView(frame, "", 0, B_WILL_DRAW)
    , fBitmap(new BBitmap(BRect(0, 0, 3, 27), B_CMAP8))
{
    fBitmap->SetBits(spaceBits, sizeof(spaceBits), 0, B_CMAP8);
}

HToolbarSpace::~HToolbarSpace()
{
    delete fBitmap;
}

void HToolbarSpace::GetAccessibleInfo(accessible_info* info) const
{
    info->role = B_ACCESSIBLE_SEPARATOR;
}

void HToolbarSpace::Draw(BRect updateRect)
{
    BView::Draw(updateRect);
    DrawBitmap(fBitmap, BPoint(0, 0));
}
