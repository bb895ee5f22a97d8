// CLVContainerView: placing the header, the list and the bars, and the border.

#include <CLVContainerView.h>

#include <CLVColumnLabelView.h>
#include <ColumnListView.h>
#include <ScrollBar.h>

CLVContainerView::CLVContainerView(BRect frame, ColumnListView* list, CLVColumnLabelView* labels,
    uint32 resizingMode, bool horizontal, bool vertical, bool corner, border_style border,
    float headerHeight)
    : BView(frame, nullptr, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS)
    , fList(list)
    , fCorner(corner)
    , fBorder(border)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // The children sit inside the border: 2 pixels for a fancy border, 1 for a plain one, none
    // otherwise.
    float inset = border == B_FANCY_BORDER ? 2 : border == B_PLAIN_BORDER ? 1 : 0;
    BRect bounds = Bounds();
    // right and bottom are the last pixel column and row for the header and list, after the border
    // and any bars. With bounds.right 299 and a plain border, right is 298 minus the bar width.
    float right = bounds.right - inset - (vertical ? B_V_SCROLL_BAR_WIDTH : 0);
    float bottom = bounds.bottom - inset - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0);
    labels->MoveTo(inset, inset);
    // The header spans the list's width and headerHeight rows; the list starts directly under it
    // and runs to bottom.
    labels->ResizeTo(right - inset, headerHeight - 1);
    list->MoveTo(inset, inset + headerHeight);
    list->ResizeTo(right - inset, bottom - inset - headerHeight);
    AddChild(labels);
    AddChild(list);
    if (vertical) {
        // The vertical bar starts below the header, so it spans only the list, and it scrolls the
        // list.
        fVertical = new BScrollBar(
            BRect(right + 1, inset + headerHeight, right + B_V_SCROLL_BAR_WIDTH, bottom), "_VSB_",
            list, 0, 0, B_VERTICAL);
        AddChild(fVertical);
    }
    if (horizontal) {
        // The horizontal bar runs under the list across the same width as the header and list.
        fHorizontal
            = new BScrollBar(BRect(inset, bottom + 1, right, bottom + B_H_SCROLL_BAR_HEIGHT),
                "_HSB_", list, 0, 0, B_HORIZONTAL);
        AddChild(fHorizontal);
    }
}

CLVContainerView::~CLVContainerView() = default;

void CLVContainerView::Draw(BRect)
{
    BRect bounds = Bounds();
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    if (fBorder == B_PLAIN_BORDER) {
        SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
        StrokeRect(bounds);
    } else if (fBorder == B_FANCY_BORDER) {
        SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
        // Fancy border: dark top and left, light bottom and right on the outer ring, then a darker
        // inner ring, which uses both inset pixels.
        StrokeLine(bounds.LeftBottom(), bounds.LeftTop());
        StrokeLine(bounds.RightTop());
        SetHighColor(tint_color(panel, B_LIGHTEN_2_TINT));
        StrokeLine(bounds.RightBottom());
        StrokeLine(bounds.LeftBottom());
        SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
        StrokeRect(bounds.InsetByCopy(1, 1));
    }
    // The corner is filled only when it was asked for and both bars exist; it takes the vertical
    // bar's columns and the horizontal bar's rows.
    if (fCorner && fVertical != nullptr && fHorizontal != nullptr) {
        BRect corner(fVertical->Frame().left, fHorizontal->Frame().top, fVertical->Frame().right,
            fHorizontal->Frame().bottom);
        SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
        FillRect(corner);
    }
}

void CLVContainerView::FrameResized(float newWidth, float newHeight)
{
    BView::FrameResized(newWidth, newHeight);
    // After the container's own resize handling, the list recomputes its layout for the new size.
    fList->LayoutChanged();
}

BScrollBar* CLVContainerView::ScrollBar(orientation direction) const
{
    return direction == B_VERTICAL ? fVertical : fHorizontal;
}
