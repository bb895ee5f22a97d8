// CLVContainerView: the frame around a ColumnListView holding its column header, its
// scroll bars and the corner between them. The list makes it; the caller adds it to a
// window, and it owns the list, the header and the bars like any view its children.
#pragma once

#include <View.h>

class BScrollBar;
class ColumnListView;
class CLVColumnLabelView;

class CLVContainerView : public BView {
public:
    CLVContainerView(BRect frame, ColumnListView* list, CLVColumnLabelView* labels,
        uint32 resizingMode, bool horizontal, bool vertical, bool corner, border_style border,
        float headerHeight);
    ~CLVContainerView() override;

    void Draw(BRect updateRect) override;
    void FrameResized(float newWidth, float newHeight) override;

    BScrollBar* ScrollBar(orientation direction) const;
    ColumnListView* List() const { return fList; }
    border_style Border() const { return fBorder; }

private:
    ColumnListView* fList;
    BScrollBar* fHorizontal = nullptr;
    BScrollBar* fVertical = nullptr;
    bool fCorner;
    border_style fBorder;
};
