// IconMenuItem: the picture is drawn over the menu background (transparent pixels leave it
// alone), blended into it when the item is disabled.

#include <IconMenuItem.h>

#include <Bitmap.h>
#include <Menu.h>

#include <cmath>

namespace {

constexpr float kPictureSize = 16;
// The picture's width plus the gap before the label.
constexpr float kLabelIndent = 20;

} // namespace

IconMenuItem::IconMenuItem(
    const char* label, BMessage* message, char shortcut, uint32 modifiers, BBitmap* bitmap)
    : BMenuItem(label, message, shortcut, modifiers)
    , fBitmap(bitmap)
{
}

IconMenuItem::~IconMenuItem()
{
    delete fBitmap;
}

void IconMenuItem::GetContentSize(float* width, float* height)
{
    float labelWidth = 0;
    float labelHeight = 0;
    BMenuItem::GetContentSize(&labelWidth, &labelHeight);
    labelWidth += kLabelIndent;
    fLabelOffset = kPictureSize - labelHeight;
    if (labelHeight < kPictureSize)
        labelHeight = kPictureSize;
    if (width != nullptr)
        *width = labelWidth;
    if (height != nullptr)
        *height = labelHeight;
}

void IconMenuItem::DrawContent()
{
    BMenu* menu = Menu();
    if (fBitmap != nullptr && menu != nullptr) {
        BPoint location = ContentLocation();
        menu->SetDrawingMode(B_OP_OVER);
        menu->SetLowColor(B_TRANSPARENT_32_BIT);
        if (IsEnabled()) {
            menu->DrawBitmap(fBitmap, location);
        } else {
            menu->SetDrawingMode(B_OP_BLEND);
            menu->DrawBitmap(fBitmap, location);
            menu->SetDrawingMode(B_OP_OVER);
        }
        menu->MovePenTo(location.x + kLabelIndent, location.y + std::ceil(fLabelOffset * 0.5f));
    }
    BMenuItem::DrawContent();
}
