// CLVColumnLabelView: drawing the header and what the pointer does on it.

#include <CLVColumnLabelView.h>

#include <CLVColumn.h>
#include <ColumnListView.h>
#include <Message.h>
#include <Window.h>

#include <algorithm>
#include <cmath>

namespace {

// How close to a column's right edge a press starts a resize.
constexpr float kEdgeSlop = 3.0f;
// How far the pointer moves before a press becomes a move.
constexpr float kMoveDistance = 4.0f;
constexpr float kLabelMargin = 4.0f;

} // namespace

// The initial frame is only 10 wide and HeightFor(font) tall; the container moves it and sizes it
// to the list's width.
CLVColumnLabelView::CLVColumnLabelView(ColumnListView* list, const BFont* font)
    : BView(BRect(0, 0, 10, HeightFor(font) - 1), "_CLV_labels_",
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW)
    , fList(list)
{
    SetFont(font);
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

// Tells the list its header is gone so it stops using it. Detach is the opposite path, when the
// list goes away first.
CLVColumnLabelView::~CLVColumnLabelView()
{
    if (fList != nullptr)
        fList->LabelsDeleted();
}

float CLVColumnLabelView::HeightFor(const BFont* font)
{
    font_height metrics;
    font->GetHeight(&metrics);
    // Text height rounded up plus 6 pixels: ascent 10.2 and descent 2.5 give ceil(12.7) + 6 = 19.
    return std::ceil(metrics.ascent + metrics.descent) + 6;
}

void CLVColumnLabelView::GetAccessibleInfo(accessible_info* info) const
{
    info->role = B_ACCESSIBLE_HIDDEN;
}

void CLVColumnLabelView::Draw(BRect)
{
    if (fList == nullptr)
        return;
    BRect bounds = Bounds();
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
    rgb_color edge = tint_color(panel, B_DARKEN_4_TINT);
    font_height metrics;
    GetFontHeight(&metrics);
    // Centres the text line vertically. For a 19-pixel header and 12.7-pixel text: (19 - 12.7) / 2
    // + 10.2 = 13.35, floored to a baseline 13 below the top.
    float baseline = bounds.top
        + std::floor(
            (bounds.Height() + 1 - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent);
    int32 sortKey = -1;
    CLVSortMode sortMode = Ascending;
    {
        int32 keys[64];
        CLVSortMode modes[64];
        // GetSorting writes into these 64-entry arrays, so a sort key is looked up only for lists
        // of at most 64 columns. Only the first key is marked.
        if (fList->CountColumns() <= 64 && fList->GetSorting(keys, modes) > 0) {
            sortKey = keys[0];
            sortMode = modes[0];
        }
    }
    float end = bounds.left;
    for (const Group& group : Groups()) {
        BRect cell = group.frame;
        cell.top = bounds.top;
        cell.bottom = bounds.bottom;
        // end keeps one past the right edge of the last group, so the strip beyond all columns can
        // be drawn after the loop.
        end = cell.right + 1;
        SetHighColor(light);
        StrokeLine(cell.LeftBottom() - BPoint(0, 1), cell.LeftTop());
        StrokeLine(cell.RightTop() - BPoint(1, 0));
        SetHighColor(shadow);
        StrokeLine(BPoint(cell.right - 1, cell.top + 1), BPoint(cell.right - 1, cell.bottom - 1));
        SetHighColor(edge);
        StrokeLine(cell.RightTop(), cell.RightBottom());
        StrokeLine(cell.LeftBottom());

        int32 column = GroupColumn(group);
        const char* label = fList->ColumnAt(column)->GetLabel();
        bool isKey = false;
        // keys hold column numbers while the group spans display positions, so each position is
        // mapped through DisplayOrder. A merged cell is marked if any of its columns is the key.
        for (int32 index = group.first; index <= group.last; index++)
            isKey |= fList->DisplayOrder()[static_cast<size_t>(index)] == sortKey;
        float textLeft = cell.left + kLabelMargin;
        // When the cell is the key, 10 pixels are kept free at its right for the triangle.
        float textRight = cell.right - kLabelMargin - (isKey ? 10 : 0);
        if (label != nullptr && textRight > textLeft) {
            SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
            SetLowColor(panel);
            SetDrawingMode(B_OP_OVER);
            // The label is cut off at the cell's edge.
            std::string text = label;
            while (!text.empty() && StringWidth(text.c_str()) > textRight - textLeft)
                text.pop_back();
            DrawString(text.c_str(), BPoint(textLeft, baseline));
            SetDrawingMode(B_OP_COPY);
        }
        // The triangle is drawn only in cells wider than 14 pixels; it points down for Descending
        // and up otherwise.
        if (isKey && cell.Width() > 14) {
            // A small triangle at the right tells the sort key and its direction.
            float x = cell.right - kLabelMargin - 4;
            float y = (cell.top + cell.bottom) / 2;
            SetHighColor(edge);
            if (sortMode == Descending)
                FillTriangle(BPoint(x - 3, y - 2), BPoint(x + 3, y - 2), BPoint(x, y + 2));
            else
                FillTriangle(BPoint(x - 3, y + 2), BPoint(x + 3, y + 2), BPoint(x, y - 2));
        }
    }
    // Past the last column only a light top line and a dark bottom line are drawn, with no cell
    // borders.
    if (end <= bounds.right) {
        BRect rest(end, bounds.top, bounds.right, bounds.bottom);
        SetHighColor(light);
        StrokeLine(rest.LeftTop(), rest.RightTop());
        SetHighColor(edge);
        StrokeLine(rest.LeftBottom(), rest.RightBottom());
    }
}

void CLVColumnLabelView::MouseDown(BPoint where)
{
    if (fList == nullptr)
        return;
    // Any drag state left from an earlier press is dropped before the press is classified.
    fMode = Mode::None;
    std::vector<Group> groups = Groups();
    // An edge first: a press near a group's right edge resizes.
    for (const Group& group : groups) {
        // Edges are tested across all groups before any cell, so a press within 3 pixels of a
        // group's right edge resizes, even from inside the next group's left side. When nothing
        // can take the resize, the search goes on and the press may become a plain press.
        if (std::fabs(where.x - group.frame.right) <= kEdgeSlop) {
            int32 column = ResizeTarget(group);
            if (column >= 0) {
                fMode = Mode::Resize;
                fColumn = column;
                fPressX = where.x;
                // The press position and starting width are kept, so each move sets the width from
                // the total pointer offset rather than adding up steps.
                fStartWidth = fList->ColumnAt(column)->Width();
                // Keeps moves and the release coming to this view even after the pointer leaves
                // the header.
                SetMouseEventMask(B_POINTER_EVENTS);
                return;
            }
        }
    }
    for (const Group& group : groups) {
        if (where.x >= group.frame.left && where.x <= group.frame.right) {
            fMode = Mode::Press;
            fColumn = GroupColumn(group);
            fPressX = where.x;
            SetMouseEventMask(B_POINTER_EVENTS);
            return;
        }
    }
}

void CLVColumnLabelView::MouseUp(BPoint)
{
    Mode mode = fMode;
    fMode = Mode::None;
    // Only a press that never turned into a resize or move counts as a header click.
    if (fList != nullptr && mode == Mode::Press)
        fList->HeaderClicked(fColumn);
}

void CLVColumnLabelView::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (fList == nullptr || fMode == Mode::None)
        return;
    BWindow* window = Window();
    BMessage* message = window != nullptr ? window->CurrentMessage() : nullptr;
    int32 buttons = 0;
    if (message != nullptr)
        message->FindInt32("buttons", &buttons);
    // No button held means the release was missed, so the drag ends without a click.
    if (buttons == 0) {
        fMode = Mode::None;
        return;
    }
    switch (fMode) {
    case Mode::Resize: {
        CLVColumn* column = fList->ColumnAt(fColumn);
        // Width is the start width plus the pointer offset, rounded, and not below the minimum.
        // Start 80, press at 200, pointer at 173.6: round(53.6) = 54. The list is told the width
        // the column actually took, which SetWidth may have changed.
        float width = std::max(column->MinWidth(), std::round(fStartWidth + where.x - fPressX));
        if (width != column->Width()) {
            column->SetWidth(width);
            fList->ColumnWidthChanged(fColumn, column->Width());
        }
        break;
    }
    case Mode::Press:
        // A press becomes a move only after 4 pixels and only for a movable column. Otherwise it
        // stays a press, so a release after any distance still clicks.
        if (std::fabs(where.x - fPressX) < kMoveDistance || !CanMove(fColumn))
            break;
        fMode = Mode::Move;
        MoveColumn(fColumn, where.x);
        break;
    case Mode::Move:
        MoveColumn(fColumn, where.x);
        break;
    case Mode::None:
        break;
    }
}

std::vector<CLVColumnLabelView::Group> CLVColumnLabelView::Groups() const
{
    std::vector<Group> groups;
    const std::vector<int32>& order = fList->DisplayOrder();
    bool merging = false;
    // Walks the display order, skipping hidden columns. Each shown column joins the previous group
    // when the previous shown column had CLV_MERGE_WITH_RIGHT. first and last are display
    // positions, not column numbers.
    for (size_t index = 0; index < order.size(); index++) {
        CLVColumn* column = fList->ColumnAt(order[index]);
        if (!column->IsShown())
            continue;
        BRect frame = fList->ColumnFrame(order[index]);
        if (merging && !groups.empty()) {
            groups.back().last = static_cast<int32>(index);
            groups.back().frame.right = frame.right;
        } else {
            groups.push_back({ static_cast<int32>(index), static_cast<int32>(index), frame });
        }
        merging = (column->Flags() & CLV_MERGE_WITH_RIGHT) != 0;
    }
    return groups;
}

int32 CLVColumnLabelView::GroupColumn(const Group& group) const
{
    const std::vector<int32>& order = fList->DisplayOrder();
    for (int32 index = group.first; index <= group.last; index++) {
        int32 column = order[static_cast<size_t>(index)];
        if (fList->ColumnAt(column)->IsShown() && fList->ColumnAt(column)->GetLabel() != nullptr)
            return column;
    }
    // A group's last position is always a shown column, so the fallback is the last shown column
    // of an unlabelled group.
    return order[static_cast<size_t>(group.last)];
}

int32 CLVColumnLabelView::ResizeTarget(const Group& group) const
{
    const std::vector<int32>& order = fList->DisplayOrder();
    // The group's last shown column owns its right edge.
    for (int32 index = group.last; index < static_cast<int32>(order.size()); index++) {
        CLVColumn* column = fList->ColumnAt(order[static_cast<size_t>(index)]);
        if (!column->IsShown())
            continue;
        if ((column->Flags() & CLV_NOT_RESIZABLE) == 0)
            return order[static_cast<size_t>(index)];
        // A column that cannot take the drag passes it on only when it says so.
        if ((column->Flags() & CLV_PUSH_PASS) == 0)
            return -1;
    }
    return -1;
}

bool CLVColumnLabelView::CanMove(int32 column) const
{
    uint32 flags = fList->ColumnAt(column)->Flags();
    // Expanders and columns locked at either end are never moved by a drag.
    return (flags & (CLV_NOT_MOVABLE | CLV_LOCK_AT_BEGINNING | CLV_LOCK_AT_END | CLV_EXPANDER))
        == 0;
}

void CLVColumnLabelView::MoveColumn(int32 column, float x)
{
    std::vector<int32> order = fList->DisplayOrder();
    auto current = std::find(order.begin(), order.end(), column);
    if (current == order.end())
        return;
    // The place under the pointer, kept out of the columns locked at either end.
    int32 first = 0;
    int32 last = static_cast<int32>(order.size()) - 1;
    // first and last bound the positions not locked at either end. With two CLV_LOCK_AT_BEGINNING
    // columns followed by three others, first is 2 and last is 4.
    while (first < last
        && (fList->ColumnAt(order[static_cast<size_t>(first)])->Flags() & CLV_LOCK_AT_BEGINNING)
            != 0)
        first++;
    while (last > first
        && (fList->ColumnAt(order[static_cast<size_t>(last)])->Flags() & CLV_LOCK_AT_END) != 0)
        last--;
    int32 target = -1;
    // Target is the last display position whose valid frame contains x; invalid frames are
    // skipped.
    for (size_t index = 0; index < order.size(); index++) {
        BRect frame = fList->ColumnFrame(order[index]);
        if (frame.IsValid() && x >= frame.left && x <= frame.right)
            target = static_cast<int32>(index);
    }
    // clamped is set when the pointer is over no column or over a locked one. A clamped move is
    // made without the under-the-pointer check below.
    bool clamped = target < 0 || target < first || target > last;
    if (target < 0)
        target = x < 0 ? first : last;
    target = std::clamp(target, first, last);
    int32 from = static_cast<int32>(current - order.begin());
    if (target == from)
        return;
    order.erase(current);
    order.insert(order.begin() + target, column);
    // Only a move that leaves the column under the pointer, or a wide neighbour would
    // swap it back and forth; past the locked columns it goes as far as it may.
    float left = 0;
    for (int32 other : order) {
        if (other == column)
            break;
        if (fList->ColumnAt(other)->IsShown())
            left += fList->ColumnAt(other)->Width();
    }
    if (!clamped && (x < left || x >= left + fList->ColumnAt(column)->Width()))
        return;
    // The new order, as column numbers by display position, is applied to the list first and then
    // reported.
    fList->SetDisplayOrder(order.data());
    fList->DisplayOrderChanged(order.data());
}
