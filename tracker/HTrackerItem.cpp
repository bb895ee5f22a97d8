#include <HTrackerItem.h>

#include <HTrackerConnection.h>
#include <ResourceUtils.h>
#include <TrackerMessages.h>

#include <Bitmap.h>
#include <TypeConstants.h>
#include <View.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <typeinfo>

namespace {

constexpr rgb_color kGridGrey = { 216, 216, 216, 255 };
constexpr float kMinHeight = 16;
constexpr float kIconOffset = 2;

int Sign(long value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The two icons, made once from the program's resources and shared by every row: a row
// draws the picture without a copy of its own, and the pictures live as long as the
// program. Null when the resource is missing.
const BBitmap* Icon(bool isTracker)
{
    static const BBitmap* const tracker
        = ResourceUtils().GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "BMP:ADDTRACKER");
    static const BBitmap* const server
        = ResourceUtils().GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "BMP:SERVER");
    return isTracker ? tracker : server;
}

char FoldCase(char byte)
{
    return byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte;
}

// Whether text holds needle, ASCII letters compared without regard to case.
bool HoldsIgnoringCase(const char* text, const char* needle, size_t needleLength)
{
    if (needleLength == 0)
        return true;
    // One pass over the text: a candidate that meets the text's end ends the search.
    const char first = FoldCase(needle[0]);
    for (; *text != '\0'; text++) {
        if (FoldCase(*text) != first)
            continue;
        size_t index = 1;
        while (index < needleLength && text[index] != '\0'
            && FoldCase(text[index]) == FoldCase(needle[index]))
            index++;
        if (index == needleLength)
            return true;
        if (text[index] == '\0')
            return false;
    }
    return false;
}

bool IsRow(const BListItem* item)
{
    return item != nullptr && typeid(*item) == typeid(HTrackerItem);
}

} // namespace

uint16 PortFromText(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* next = text;
    while (isspace(static_cast<unsigned char>(*next)))
        next++;
    bool negative = false;
    if (*next == '+' || *next == '-') {
        negative = *next == '-';
        next++;
    }
    // Arithmetic modulo 2^16 keeps exactly the low 16 bits of the number, however long.
    uint16 value = 0;
    for (; isdigit(static_cast<unsigned char>(*next)); next++)
        value = static_cast<uint16>(value * 10u + static_cast<unsigned>(*next - '0'));
    return negative ? static_cast<uint16>(0u - value) : value;
}

HTrackerItem::HTrackerItem(const char* name, const char* address, uint16 port, uint16 users,
    const char* desc, bool isTracker, HTrackerItem* parent)
    : CLVEasyItem(0, isTracker, false, kMinHeight)
    , fIsTracker(isTracker)
    , fUsers(isTracker ? 0 : users)
    , fParent(parent)
{
    if (const BBitmap* icon = Icon(isTracker))
        SetColumnContent(kIconColumn, icon, kIconOffset, false);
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
    fQuery = new HTrackerConnection(CellText(kAddressColumn), Port(), this);
    fQuery->Start();
}

void HTrackerItem::SetQueryOutcome(int32 outcome, int32 servers)
{
    const char* description = "";
    switch (outcome) {
    case kQueryNoServers:
        description = "no servers";
        break;
    case kQueryRefused:
        description = "connection refused";
        break;
    case kQueryTimedOut:
        description = "timed out";
        break;
    case kQueryClosedEarly:
        description = "closed early";
        break;
    case kQueryNotConnected:
        description = "could not connect";
        break;
    default:
        break;
    }
    const bool counted = servers >= 0 && outcome != kQueryStopped;
    fUsers = counted ? static_cast<uint16>(servers) : 0;
    SetColumnContent(kUsersColumn, counted ? std::to_string(servers).c_str() : "");
    SetColumnContent(kDescriptionColumn, description);
}

void HTrackerItem::ClearQueryOutcome()
{
    fUsers = 0;
    SetColumnContent(kUsersColumn, "");
    SetColumnContent(kDescriptionColumn, "");
}

void HTrackerItem::StopSearch()
{
    HTrackerConnection::Discard(fQuery);
    fQuery = nullptr;
}

HTrackerItem* HTrackerItem::From(BListItem* item)
{
    return IsRow(item) ? static_cast<HTrackerItem*>(item) : nullptr;
}

const HTrackerItem* HTrackerItem::From(const BListItem* item)
{
    return IsRow(item) ? static_cast<const HTrackerItem*>(item) : nullptr;
}

uint16 HTrackerItem::Port() const
{
    return PortFromText(CellText(kPortColumn));
}

const char* HTrackerItem::CellText(int column) const
{
    const char* text = GetColumnContentText(column);
    return text != nullptr ? text : "";
}

int HTrackerItem::CompareItems(const CLVListItem* a, const CLVListItem* b, int32 key)
{
    // The exact type, compared without a walk of the class tree.
    if (!IsRow(a) || !IsRow(b))
        return 0;
    return CompareRows(
        static_cast<const HTrackerItem&>(*a), static_cast<const HTrackerItem&>(*b), key);
}

int HTrackerItem::CompareRows(const HTrackerItem& a, const HTrackerItem& b, int32 key)
{
    const char* first = a.GetColumnContentText(key);
    const char* second = b.GetColumnContentText(key);
    // An empty cell, or one with a picture, holds no text: null.
    if (first == nullptr || second == nullptr)
        return first == second ? 0 : (first == nullptr ? -1 : 1);
    if (key == kUsersColumn)
        return Sign(long(a.fUsers) - long(b.fUsers));
    return Sign(strcasecmp(first, second));
}

bool HTrackerItem::SortKeyOfRow(const CLVListItem* row, int32 key, CLVSortKey* sortKey)
{
    const auto& item = *static_cast<const HTrackerItem*>(row);
    const char* text = item.GetColumnContentText(key);
    if (text == nullptr)
        return false;
    if (key == kUsersColumn)
        *sortKey = { item.fUsers, nullptr };
    else
        *sortKey = { 0, text };
    return true;
}

bool HTrackerItem::IsEmptyCell(const CLVListItem* row, int32 key)
{
    return IsRow(row)
        && static_cast<const HTrackerItem*>(row)->GetColumnContentText(key) == nullptr;
}

bool HTrackerItem::Matches(const char* keyword, size_t keywordLength) const
{
    return HoldsIgnoringCase(CellText(kNameColumn), keyword, keywordLength)
        || HoldsIgnoringCase(CellText(kDescriptionColumn), keyword, keywordLength);
}
