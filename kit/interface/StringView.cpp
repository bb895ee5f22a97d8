// BStringView: draws its text in the high colour over the low colour.

#include <StringView.h>

#include "Accessibility.h"

#include <cmath>

BStringView::BStringView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
    // Text set from the constructor goes through SetText, so a null text is kept apart from an
    // empty one and Text() can return null.
    SetText(text);
}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow()
{
    // A view without a parent keeps the colours it already had.
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    BView::AttachedToWindow();
}

void BStringView::Draw(BRect)
{
    BRect bounds = Bounds();
    // Painting the low colour first makes a redraw in another colour replace the old text
    // completely instead of leaving its anti-aliased edges behind.
    PushState();
    SetHighColor(LowColor());
    FillRect(bounds);
    PopState();
    // With no text, only the low colour is painted.
    if (fText.empty())
        return;

    font_height height;
    GetFontHeight(&height);
    float width = StringWidth(fText.c_str());
    float x = bounds.left;
    // Left alignment starts at bounds.left. Right alignment ends the text at bounds.right.
    // Centring is rounded down to a whole pixel.
    if (fAlignment == B_ALIGN_RIGHT)
        x = bounds.right - width;
    else if (fAlignment == B_ALIGN_CENTER)
        x = std::floor(bounds.left + (bounds.Width() - width) / 2);
    // For bounds 0 to 19, an ascent of 11.2 (ceil 12) and a descent of 2.8 (ceil 3), y = floor((0
    // + 19 + 12 - 3) / 2 + 0.5) = 14.
    float y = std::floor(
        (bounds.top + bounds.bottom + std::ceil(height.ascent) - std::ceil(height.descent)) / 2
        + 0.5f);
    DrawString(fText.c_str(), BPoint(x, y));
}

// The preferred size is the text's width and one line's height, each rounded up, with no margins.
void BStringView::GetPreferredSize(float* width, float* height)
{
    font_height metrics;
    GetFontHeight(&metrics);
    if (width != nullptr)
        *width = std::ceil(StringWidth(fText.c_str()));
    if (height != nullptr)
        *height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}

void BStringView::SetText(const char* text)
{
    bool hasText = text != nullptr;
    std::string value = hasText ? text : "";
    // Both null-ness and content are compared, so a change from null to "" still counts as a
    // change, while setting the same text again does nothing.
    if (hasText == fHasText && value == fText)
        return;
    fHasText = hasText;
    fText = value;
    Invalidate();
    // Readers of the accessibility tree are told the name changed, because the shown text is this
    // view's name for them.
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Name);
}

void BStringView::SetAlignment(alignment flag)
{
    if (flag == fAlignment)
        return;
    fAlignment = flag;
    Invalidate();
}
