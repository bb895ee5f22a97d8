// BBox: draws a plain or etched border and the label that interrupts its top edge.

#include <Box.h>

#include <InterfaceDefs.h>
#include <Window.h>

#include <cmath>

namespace {

constexpr float kLabelInset = 10.0f;

} // namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS)
    , fBorder(border)
{
    // The label in bold, a little larger than the text it heads.
    BFont font(be_bold_font);
    // The label font is two points larger than the plain font, so with a 12-point plain font the
    // label is 14-point bold.
    font.SetSize(be_plain_font->Size() + 2);
    SetFont(&font);
    // A box placed straight on a window is a panel of its own.
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    // The flags given are ORed with B_WILL_DRAW and B_FRAME_EVENTS above, so Draw and FrameResized
    // run whatever the caller passes.
    SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BBox::~BBox() = default;

void BBox::AttachedToWindow()
{
    // Inside a view, the box takes on that view's colour.
    if (Parent() != nullptr && Parent() != Window()->TopView()) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    BView::AttachedToWindow();
}

float BBox::TopBorderOffset() const
{
    // The border line runs through the middle of the label. For text with ascent 10.4 and descent
    // 3.2, ceil(13.6) = 14 gives an offset of 7.
    if (fLabelView != nullptr)
        return std::floor(fLabelView->Bounds().Height() / 2);
    // A null label and an empty string both leave the border at the very top.
    if (!fHasLabel || fLabel.empty())
        return 0;
    font_height height;
    GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent) / 2;
}

BRect BBox::InnerFrame() const
{
    BRect frame = Bounds();
    // Fancy borders are two pixels thick, plain ones one, and B_NO_BORDER none.
    float inset = fBorder == B_FANCY_BORDER ? 2 : (fBorder == B_PLAIN_BORDER ? 1 : 0);
    frame.InsetBy(inset, inset);
    if (fLabelView != nullptr) {
        // The top is pushed below the label only when the label reaches lower than the inset. For
        // a fancy border with a 14-pixel text label, the top becomes max(2, 15) = 15.
        frame.top = std::max(frame.top, fLabelView->Frame().bottom + 1);
    } else if (fHasLabel && !fLabel.empty()) {
        font_height height;
        GetFontHeight(&height);
        frame.top = std::max(frame.top, std::ceil(height.ascent + height.descent) + 1);
    }
    return frame;
}

void BBox::Draw(BRect)
{
    BRect frame = Bounds();
    // Only the border moves down by the offset; the label is still drawn from the view's top.
    frame.top += TopBorderOffset();
    rgb_color base = ViewColor();
    rgb_color shadow = tint_color(base, B_DARKEN_3_TINT);
    rgb_color light = tint_color(base, B_LIGHTEN_MAX_TINT);

    // The colours changed for the label are put back by PopState.
    PushState();
    switch (fBorder) {
    case B_FANCY_BORDER:
        // An etched groove: a dark line with a light line just inside and below it.
        BeginLineArray(8);
        AddLine(BPoint(frame.left, frame.top), BPoint(frame.right - 1, frame.top), shadow);
        AddLine(BPoint(frame.left, frame.top), BPoint(frame.left, frame.bottom - 1), shadow);
        AddLine(
            BPoint(frame.right - 1, frame.top), BPoint(frame.right - 1, frame.bottom - 1), shadow);
        AddLine(BPoint(frame.left, frame.bottom - 1), BPoint(frame.right - 1, frame.bottom - 1),
            shadow);
        AddLine(
            BPoint(frame.left + 1, frame.top + 1), BPoint(frame.right - 2, frame.top + 1), light);
        AddLine(
            BPoint(frame.left + 1, frame.top + 1), BPoint(frame.left + 1, frame.bottom - 2), light);
        // The outer light lines on the right and bottom sit one pixel outside the dark rectangle,
        // which stops one pixel short of those edges, and this forms the groove.
        AddLine(BPoint(frame.right, frame.top), BPoint(frame.right, frame.bottom), light);
        AddLine(BPoint(frame.left, frame.bottom), BPoint(frame.right, frame.bottom), light);
        EndLineArray();
        break;
    case B_PLAIN_BORDER:
        // A raised edge: light above and left, shadow below and right.
        BeginLineArray(4);
        AddLine(BPoint(frame.left, frame.top), BPoint(frame.right, frame.top), light);
        AddLine(BPoint(frame.left, frame.top), BPoint(frame.left, frame.bottom), light);
        AddLine(BPoint(frame.right, frame.top + 1), BPoint(frame.right, frame.bottom),
            tint_color(base, B_DARKEN_2_TINT));
        AddLine(BPoint(frame.left + 1, frame.bottom), BPoint(frame.right, frame.bottom),
            tint_color(base, B_DARKEN_2_TINT));
        EndLineArray();
        break;
    case B_NO_BORDER:
        break;
    }

    if (fLabelView == nullptr && fHasLabel && !fLabel.empty()) {
        font_height height;
        GetFontHeight(&height);
        float width = StringWidth(fLabel.c_str());
        SetHighColor(base);
        // Painting the view colour two pixels either side of the text breaks the border line where
        // the label crosses it.
        FillRect(BRect(kLabelInset - 2, 0, kLabelInset + width + 2,
            std::ceil(height.ascent + height.descent)));
        SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
        SetLowColor(base);
        // The baseline at ceil(ascent) puts the top of the glyphs at the view's top.
        DrawString(fLabel.c_str(), BPoint(kLabelInset, std::ceil(height.ascent)));
    }
    PopState();
}

void BBox::FrameResized(float width, float height)
{
    // The border follows the edges: redraw all of it, not only the uncovered strip.
    Invalidate();
    // Invalidate comes before the base class call so the whole box is redrawn, not only the newly
    // exposed area.
    BView::FrameResized(width, height);
}

void BBox::GetPreferredSize(float* width, float* height)
{
    // With no label the preferred size is 20 wide and 4 high.
    float labelWidth = 0;
    float labelHeight = 0;
    if (fLabelView != nullptr) {
        labelWidth = fLabelView->Bounds().Width();
        labelHeight = fLabelView->Bounds().Height();
    } else if (fHasLabel) {
        font_height metrics;
        GetFontHeight(&metrics);
        labelWidth = std::ceil(StringWidth(fLabel.c_str()));
        labelHeight = std::ceil(metrics.ascent + metrics.descent);
    }
    if (width != nullptr)
        *width = labelWidth + 2 * kLabelInset;
    if (height != nullptr)
        *height = labelHeight + 4;
}

void BBox::SetBorder(border_style border)
{
    if (border == fBorder)
        return;
    fBorder = border;
    Invalidate();
}

void BBox::SetLabel(const char* label)
{
    if (fLabelView != nullptr) {
        // fLabelView is cleared before the view is removed and deleted, so nothing reaches the
        // deleted view through the box.
        BView* old = fLabelView;
        fLabelView = nullptr;
        RemoveChild(old);
        delete old;
    }
    // A null pointer makes Label() return null. An empty string keeps fHasLabel true but draws
    // nothing.
    fHasLabel = label != nullptr;
    fLabel = label != nullptr ? label : "";
    Invalidate();
}

status_t BBox::SetLabel(BView* viewLabel)
{
    // Passing null through the text overload removes and deletes any earlier label view and clears
    // the text, before the new view is taken on.
    SetLabel(static_cast<const char*>(nullptr));
    // A null view just leaves the box without a label, and still reports B_OK.
    if (viewLabel == nullptr)
        return B_OK;
    fLabelView = viewLabel;
    fLabelView->MoveTo(kLabelInset, 0);
    // Inserting before the current first child makes the label view the first child.
    AddChild(fLabelView, ChildAt(0));
    Invalidate();
    return B_OK;
}
