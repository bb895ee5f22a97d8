// BBox: a frame that groups views, with an optional label (text or a view) on its top
// edge. The box owns its children and a label view given to it.
#pragma once

#include <View.h>

#include <string>

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
        border_style border = B_FANCY_BORDER);
    ~BBox() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void FrameResized(float width, float height) override;
    void GetPreferredSize(float* width, float* height) override;

    virtual void SetBorder(border_style border);
    border_style Border() const { return fBorder; }
    // A text label drawn over the top edge in bold; replaces a label view.
    void SetLabel(const char* label);
    // A view shown over the top edge instead of text; the box owns it from here on.
    status_t SetLabel(BView* viewLabel);
    const char* Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }
    BView* LabelView() const { return fLabelView; }
    // The area inside the border and below the label, in the box's coordinates.
    BRect InnerFrame() const;

private:
    // The distance from the view's top to the line of the border.
    float TopBorderOffset() const;

    std::string fLabel;
    bool fHasLabel = false;
    BView* fLabelView = nullptr;
    border_style fBorder;
};
