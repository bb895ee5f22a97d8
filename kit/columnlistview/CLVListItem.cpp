// CLVListItem: measuring and drawing a row cell by cell.

#include <CLVListItem.h>

#include <ColumnListView.h>
#include <Font.h>

#include <algorithm>
#include <cmath>

CLVListItem::CLVListItem(uint32 level, bool superItem, bool expanded, float minHeight)
    : BListItem(level, expanded)
    , fSuperItem(superItem)
    , fMinHeight(minHeight)
{
}

CLVListItem::~CLVListItem()
{
    // A row deleted while still in a list would leave the list pointing at it.
    if (fOwner != nullptr)
        fOwner->RemoveItem(this);
}

void CLVListItem::Update(BView* owner, const BFont* font)
{
    float height = 0;
    if (auto* list = dynamic_cast<ColumnListView*>(owner))
        height = list->FontLineHeight();
    else if (font != nullptr) {
        font_height metrics;
        font->GetHeight(&metrics);
        height = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + 2;
    }
    SetHeight(std::max(height, fMinHeight));
    if (owner != nullptr)
        SetWidth(owner->Bounds().Width());
}

void CLVListItem::DrawItem(BView* owner, BRect frame, bool complete)
{
    if (auto* list = dynamic_cast<ColumnListView*>(owner))
        list->DrawRow(this, frame, complete);
}
