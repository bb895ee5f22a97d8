// CLVColumn: what a column is; the list does the rest.

#include <CLVColumn.h>

#include <ColumnListView.h>

#include <algorithm>

namespace {

constexpr float kExpanderWidth = 20.0f;

} // namespace

CLVColumn::CLVColumn(const char* label, float width, uint32 flags, float minWidth)
    : fWidth(width)
    , fMinWidth(std::max(0.0f, minWidth))
    , fFlags(flags)
{
    // An expander overrides what the caller passed. It is fixed at 20 wide with a minimum of 20,
    // cannot be resized, merges with the next column and has no label, so the header cell it
    // shares shows the neighbour's label.
    if ((flags & CLV_EXPANDER) != 0) {
        fFlags |= CLV_NOT_RESIZABLE | CLV_MERGE_WITH_RIGHT;
        fWidth = kExpanderWidth;
        fMinWidth = kExpanderWidth;
        label = nullptr;
    }
    if (label != nullptr) {
        fLabel = label;
        fHasLabel = true;
    }
    // The width never starts below the minimum: width 10 with minWidth 20 gives 20. A negative
    // minWidth was already raised to 0 above.
    fWidth = std::max(fWidth, fMinWidth);
}

CLVColumn::~CLVColumn() = default;

void CLVColumn::SetWidth(float width)
{
    // An expander's width is fixed, so any request is ignored.
    if ((fFlags & CLV_EXPANDER) != 0)
        return;
    width = std::max(width, fMinWidth);
    // ColumnsChanged is called only when the clamped width really differs, so repeated equal drags
    // cause no redraw.
    if (width == fWidth)
        return;
    fWidth = width;
    if (fParent != nullptr)
        fParent->ColumnsChanged();
}

void CLVColumn::SetShown(bool shown)
{
    if (shown == IsShown())
        return;
    fFlags = shown ? fFlags & ~static_cast<uint32>(CLV_HIDDEN) : fFlags | CLV_HIDDEN;
    if (fParent != nullptr)
        fParent->ColumnsChanged();
}
