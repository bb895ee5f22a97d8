// CLVColumnLabelView: the header of a ColumnListView. It draws the column labels (merged
// columns share one cell) and marks the sort key; a click on a sortable column sorts by
// it, a drag on a column's right edge resizes it, and a drag on a movable column moves
// it. It scrolls sideways with the list. The container owns it; it never owns the list.
#pragma once

#include <View.h>

class ColumnListView;

class CLVColumnLabelView : public BView {
public:
    CLVColumnLabelView(ColumnListView* list, const BFont* font);
    ~CLVColumnLabelView() override;

    void Draw(BRect updateRect) override;
    // The list shows its columns' names to screen readers itself.
    void GetAccessibleInfo(accessible_info* info) const override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    // The height a header needs for font.
    static float HeightFor(const BFont* font);
    // Kit-private: the list is going away.
    void Detach() { fList = nullptr; }

private:
    struct Group {
        int32 first;
        int32 last;
        BRect frame;
    };

    std::vector<Group> Groups() const;
    // The column of a group that stands for it: its labelled column, else its last.
    int32 GroupColumn(const Group& group) const;
    // The column a drag on the right edge of group resizes, or -1.
    int32 ResizeTarget(const Group& group) const;
    bool CanMove(int32 column) const;
    void MoveColumn(int32 column, float x);

    enum class Mode {
        None,
        Press,
        Resize,
        Move
    };

    ColumnListView* fList;
    Mode fMode = Mode::None;
    int32 fColumn = -1;
    float fPressX = 0;
    float fStartWidth = 0;
};
