// HAboutView: the stripe and the icon.

#include <HAboutView.h>

#include <Bitmap.h>

namespace {

// Icon-stripe grey, drawn by Draw from the view's left edge to x = 32.
constexpr rgb_color kStripeGrey = { 184, 184, 184, 255 };
constexpr float kStripeRight = 32;
// Covers 32 by 32 pixels, matching the 0..31 bitmap that HAboutWindow::LoadIcon makes, and
// straddles the stripe's right edge.
constexpr BRect kIconFrame(20, 5, 51, 36);

} // namespace

HAboutView::HAboutView(BRect frame, BBitmap* icon)
    : BView(frame, "aboutview", B_FOLLOW_ALL, B_WILL_DRAW)
    , fIcon(icon)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

HAboutView::~HAboutView()
{
    delete fIcon;
}

void HAboutView::Draw(BRect)
{
    BRect bounds = Bounds();
    // The high colour is saved and restored so that the view's later drawing keeps its own colour.
    rgb_color high = HighColor();
    SetHighColor(kStripeGrey);
    FillRect(BRect(bounds.left, bounds.top, kStripeRight, bounds.bottom));
    SetHighColor(high);
    if (fIcon != nullptr) {
        drawing_mode mode = DrawingMode();
        // Alpha mode lets the icon's transparent pixels show the stripe and panel beneath.
        SetDrawingMode(B_OP_ALPHA);
        DrawBitmap(fIcon, kIconFrame);
        SetDrawingMode(mode);
    }
}

void HAboutView::SetBitmap(BBitmap* icon)
{
    // Passing the current icon again must not delete the bitmap that is then kept.
    if (icon == fIcon)
        return;
    delete fIcon;
    fIcon = icon;
    Invalidate();
}
