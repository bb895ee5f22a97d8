#include <HTrackerItem.h>

#include <HTrackerConnection.h>
#include <ResourceUtils.h>

#include <Bitmap.h>
#include <TypeConstants.h>
#include <View.h>

#include <cstdlib>
#include <string>
#include <strings.h>

namespace {

constexpr rgb_color kGridGrey = { 216, 216, 216, 255 };
constexpr float kMinHeight = 16;
constexpr float kIconOffset = 2;

int Sign(long value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

HTrackerItem::HTrackerItem(const char* name, const char* address, uint16 port, uint16 users,
    const char* desc, bool isTracker, HTrackerItem* parent)
    : CLVEasyItem(0, isTracker, false, kMinHeight)
    , fIsTracker(isTracker)
    , fParent(parent)
{
    ResourceUtils utils;
    if (BBitmap* icon = utils.GetBitmapResource(
            B_BITMAP_RESOURCE_TYPE, isTracker ? "BMP:ADDTRACKER" : "BMP:SERVER")) {
        SetColumnContent(kIconColumn, icon, kIconOffset, true);
        delete icon;
    }
    SetColumnContent(kNameColumn, name);
    SetColumnContent(kAddressColumn, address);
    SetColumnContent(kPortColumn, std::to_string(port).c_str());
    SetColumnContent(kUsersColumn, isTracker ? "" : std::to_string(users).c_str());
    SetColumnContent(kDescriptionColumn, isTracker ? "" : desc);
}

HTrackerItem::~HTrackerItem()
{
    delete fQuery;
}

void HTrackerItem::DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete)
{
    CLVEasyItem::DrawItemColumn(owner, rect, column, complete);
    if (column == 0)
        return;
    owner->SetHighColor(kGridGrey);
    owner->StrokeLine(BPoint(rect.left, rect.top), BPoint(rect.right, rect.top));
    owner->StrokeLine(BPoint(rect.left, rect.bottom), BPoint(rect.right, rect.bottom));
}

void HTrackerItem::Search()
{
    delete fQuery;
    fQuery = nullptr;
    // A port that is not a number is port 0; a larger one keeps its low 16 bits.
    const auto port = static_cast<uint16>(std::strtol(CellText(kPortColumn), nullptr, 10));
    fQuery = new HTrackerConnection(CellText(kAddressColumn), port, this);
    fQuery->Start();
}

void HTrackerItem::StopSearch()
{
    HTrackerConnection::Discard(fQuery);
    fQuery = nullptr;
}

const char* HTrackerItem::CellText(int column) const
{
    const char* text = GetColumnContentText(column);
    return text != nullptr ? text : "";
}

int HTrackerItem::CompareItems(const CLVListItem* a, const CLVListItem* b, int32 key)
{
    const auto* first = dynamic_cast<const CLVEasyItem*>(a);
    const auto* second = dynamic_cast<const CLVEasyItem*>(b);
    if (first == nullptr || second == nullptr)
        return 0;
    const char* firstText = first->GetColumnContentText(key);
    const char* secondText = second->GetColumnContentText(key);
    if (firstText == nullptr || secondText == nullptr || firstText[0] == '\0'
        || secondText[0] == '\0')
        return 0;
    if (key == kUsersColumn)
        return Sign(std::strtol(firstText, nullptr, 10) - std::strtol(secondText, nullptr, 10));
    return Sign(strcasecmp(firstText, secondText));
}
