// BListItem: the row's state and its default measure.

#include <ListItem.h>

#include <Font.h>
#include <View.h>

#include <cmath>

// outlineLevel and expanded are stored as given; height and width start at zero until Update or
// the setters measure the item.
BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fLevel(outlineLevel)
    , fExpanded(expanded)
{
}

BListItem::~BListItem() = default;

void BListItem::Update(BView* owner, const BFont* font)
{
    // A null owner or font leaves the previous width or height unchanged.
    if (owner != nullptr)
        fWidth = owner->Bounds().Width();
    if (font != nullptr) {
        font_height height;
        font->GetHeight(&height);
        // Rounds the line height up and adds one pixel; for example, ascent 10.2, descent 3.1 and
        // leading 0 give ceil(13.3) + 1 = 15.
        fHeight = std::ceil(height.ascent + height.descent + height.leading) + 1;
    }
}
