// BMenuField: a label and a pop-up button made of a one-item menu bar.

#include <MenuField.h>

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Window.h>

#include "MenuSession.h"

#include <algorithm>
#include <cmath>

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
    Init(label, menu, false);
}

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
    bool fixedSize, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
{
    Init(label, menu, fixedSize);
}

BMenuField::~BMenuField() = default;

void BMenuField::Init(const char* label, BMenu* menu, bool fixedSize)
{
    fLabel = label != nullptr ? label : "";
    fMenu = menu;
    fFixedSize = fixedSize;
    SetFont(be_plain_font);
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // The divider is the label's width rounded down plus a 5-pixel gap, or 0 with no label, which
    // puts the button at the left edge.
    fDivider = fLabel.empty() ? 0 : std::floor(StringWidth(fLabel.c_str()) + 5);

    fMenuBar = new BMenuBar(
        BRect(0, 0, 10, 10), "_mc_mb_", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, false);
    // Field style is set before AddItem. During AddItem the bar has no parent yet, so
    // InvalidateLayout cannot reach this field; that is why PlaceMenuBar is called explicitly
    // after AddChild.
    fMenuBar->fFieldStyle = true;
    if (menu != nullptr) {
        fMenuBar->AddItem(menu);
        // The button shows the marked item's label from the start.
        if (menu->IsLabelFromMarked())
            menu->SetLabelFromMarked(true);
    }
    AddChild(fMenuBar);
    PlaceMenuBar();
}

void BMenuField::AttachedToWindow()
{
    BView::AttachedToWindow();
    if (Parent() != nullptr) {
        // Taking the parent's colour makes the label area blend with its surroundings. The bar is
        // placed again because the bounds may have changed.
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    PlaceMenuBar();
}

void BMenuField::Draw(BRect)
{
    BRect bar = fMenuBar->Frame();
    if (fLabel.empty()) {
        // With no label to underline, the line goes under the button, so that a field
        // reached by Tab still shows that it has the focus.
        if (IsFocus() && Window() != nullptr && Window()->IsActive()) {
            SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
            StrokeLine(BPoint(bar.left, bar.bottom + 2), BPoint(bar.right, bar.bottom + 2));
        }
        return;
    }
    font_height metrics;
    GetFontHeight(&metrics);
    float textHeight = std::ceil(metrics.ascent + metrics.descent);
    // The text is centred vertically in the bar. For example, a bar whose top is 2 and which is 20
    // pixels tall, with 13-pixel text and an ascent of 10, gives floor(2 + 3.5) + 10 = 15.
    float baseline
        = std::floor(bar.top + (bar.Height() + 1 - textHeight) / 2) + std::ceil(metrics.ascent);
    rgb_color background = ViewColor();
    SetDrawingMode(B_OP_OVER);
    SetHighColor(
        fEnabled ? ui_color(B_PANEL_TEXT_COLOR) : tint_color(background, B_DISABLED_LABEL_TINT));
    DrawString(fLabel.c_str(), BPoint(0, baseline));
    if (IsFocus() && Window() != nullptr && Window()->IsActive()) {
        // Keyboard focus: the label is underlined in the navigation colour.
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        float width = StringWidth(fLabel.c_str());
        StrokeLine(BPoint(0, baseline + 2), BPoint(width, baseline + 2));
    }
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
    // Keys on a disabled or empty field go to BView's handling.
    if (numBytes < 1 || !fEnabled || fMenuBar->CountItems() == 0) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    switch (bytes[0]) {
    case B_SPACE:
    case B_ENTER:
    case B_DOWN_ARROW:
    case B_UP_ARROW: {
        auto session = MenuSession::Current();
        if (session != nullptr)
            session->Cancel();
        // Any running session is cancelled first; the new session then opens the field's one item.
        session = MenuSession::StartFromBar(fMenuBar, false);
        if (session != nullptr)
            session->OpenFromBar(fMenuBar->ItemAt(0));
        break;
    }
    default:
        BView::KeyDown(bytes, numBytes);
        break;
    }
}

void BMenuField::MakeFocus(bool focus)
{
    BView::MakeFocus(focus);
    if (Window() != nullptr)
        Invalidate();
}

void BMenuField::FrameResized(float newWidth, float newHeight)
{
    BView::FrameResized(newWidth, newHeight);
    PlaceMenuBar();
}

BMenuItem* BMenuField::MenuItem() const
{
    return fMenuBar->ItemAt(0);
}

void BMenuField::SetLabel(const char* label)
{
    fLabel = label != nullptr ? label : "";
    if (Window() != nullptr)
        Invalidate();
}

void BMenuField::SetEnabled(bool enabled)
{
    if (fEnabled == enabled)
        return;
    fEnabled = enabled;
    // The bar is disabled as well, which changes how it draws and makes its MouseDown ignore
    // clicks.
    fMenuBar->SetEnabled(enabled);
    if (Window() != nullptr) {
        Invalidate();
        fMenuBar->Invalidate();
    }
}

void BMenuField::SetDivider(float divider)
{
    fDivider = std::floor(divider);
    PlaceMenuBar();
    if (Window() != nullptr)
        Invalidate();
}

void BMenuField::PlaceMenuBar()
{
    BRect bounds = Bounds();
    // A fresh layout provides the content size. The bar runs from the divider to the right edge: a
    // fixed-size field fills that space, otherwise the content width is clipped to it.
    fMenuBar->fLayoutValid = false;
    fMenuBar->LayoutItems();
    float available = std::max(0.0f, bounds.right - fDivider + 1);
    float width = fFixedSize ? available : std::min(fMenuBar->fLayoutWidth, available);
    float height = std::min(fMenuBar->fLayoutHeight, bounds.Height() + 1);
    // For example, with bounds 200 by 24, a divider at 60 and a layout of 90 by 20: available is
    // 140, width is 90 and top is 2, so the bar is placed at (60, 2) with size 89 by 19.
    float top = std::floor((bounds.Height() + 1 - height) / 2);
    fMenuBar->MoveTo(fDivider, top);
    fMenuBar->ResizeTo(std::max(0.0f, width - 1), std::max(0.0f, height - 1));
    // The field-style frames were computed from the bar's bounds before the resize, so they must
    // be computed again.
    fMenuBar->fLayoutValid = false;
}
