/*
 * The row keeps its five text cells in one heap block with an offset for each, and rebuilds the
 * whole block through SetTexts whenever a cell changes. Drawing, comparing, sort keys, filtering
 * and the port all read cells through TextOrNull, where an empty text counts as no text. A tracker
 * row creates and starts its HTrackerConnection in Search, hands it to Discard in StopSearch, and
 * deletes whatever query is left when the row is destroyed. Users sort by the fUsers number, other
 * text columns by case-insensitive text, with empty cells first.
 */
#include <HTrackerItem.h>

#include <HTrackerConnection.h>
#include <ResourceUtils.h>
#include <TrackerMessages.h>

#include <Bitmap.h>
#include <TypeConstants.h>
#include <View.h>

#include <cctype>
#include <cstdio>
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
    // Collapses a difference or a strcasecmp result to -1, 0 or 1.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The two icons, made once from the program's resources and shared by every row: a row
// draws the picture without a copy of its own, and the pictures live as long as the
// program. Null when the resource is missing.
const BBitmap* Icon(bool isTracker)
{
    // Function-local statics: each resource is loaded on the first call only, and C++ makes that
    // first load happen once even if rows are made on several threads at the same time.
    static const BBitmap* const tracker
        = ResourceUtils().GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "BMP:ADDTRACKER");
    static const BBitmap* const server
        = ResourceUtils().GetBitmapResource(B_BITMAP_RESOURCE_TYPE, "BMP:SERVER");
    return isTracker ? tracker : server;
}

char FoldCase(char byte)
{
    // Only ASCII capitals are folded; bytes above 127 pass unchanged, so the match does not depend
    // on the locale.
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
        // The text ended inside a partial match, so any later start has even fewer bytes left and
        // cannot hold the whole needle either.
        if (text[index] == '\0')
            return false;
    }
    return false;
}

bool IsRow(const BListItem* item)
{
    // typeid compares the exact dynamic type, so an object of a class derived from HTrackerItem is
    // not counted as a row.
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
    // Example: "70000" gives 70000 − 65536 = 4464, and "-1" gives 0u − 1 cut to 16 bits, which is
    // 65535.
    return negative ? static_cast<uint16>(0u - value) : value;
}

HTrackerItem::HTrackerItem(const char* name, const char* address, uint16 port, uint16 users,
    const char* desc, bool isTracker, HTrackerItem* parent)
    : CLVEasyItem(0, isTracker, false, kMinHeight)
    , fIsTracker(isTracker)
    , fUsers(isTracker ? 0 : users)
    , fParent(parent)
{
    // Both values are 16-bit, so they need at most five digits and a NUL.
    char portText[8];
    char usersText[8];
    std::snprintf(portText, sizeof(portText), "%u", unsigned(port));
    std::snprintf(usersText, sizeof(usersText), "%u", unsigned(users));
    SetTexts(
        { name, address, portText, isTracker ? nullptr : usersText, isTracker ? nullptr : desc });
}

HTrackerItem::~HTrackerItem()
{
    delete fQuery;
}

void HTrackerItem::DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete)
{
    // The background; the row's cells are its own.
    CLVEasyItem::DrawItemColumn(owner, rect, column, complete);
    // Only the icon column returns a bitmap, so each cell draws either its picture or its text,
    // and an empty cell draws nothing over the background.
    if (const BBitmap* icon = GetColumnContentBitmap(int(column)))
        DrawCellPicture(owner, rect, icon, kIconOffset, false);
    else if (const char* text = TextOrNull(int(column)))
        DrawCellText(owner, rect, text, false, false);
    if (column == 0)
        return;
    owner->SetHighColor(kGridGrey);
    owner->StrokeLine(BPoint(rect.left, rect.top), BPoint(rect.right, rect.top));
    owner->StrokeLine(BPoint(rect.left, rect.bottom), BPoint(rect.right, rect.bottom));
}

void HTrackerItem::Search()
{
    // Unlike StopSearch, this deletes the old query on the calling thread, which waits for that
    // query's thread to end.
    delete fQuery;
    // Cleared before the new query is made, so fQuery never points at the deleted query if the
    // allocation or the constructor throws.
    fQuery = nullptr;
    fQuery = new HTrackerConnection(CellText(kAddressColumn), Port(), this);
    // The constructor leaves the thread suspended; nothing runs until this call.
    fQuery->Start();
}

void HTrackerItem::SetQueryOutcome(int32 outcome, int32 servers)
{
    const char* description = "";
    // Outcomes not listed here, kQueryStopped among them, leave the description "", which SetTexts
    // stores as an empty cell.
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
    // Example: a time-out after 120 servers shows "120" and "timed out"; servers of -1 (no reply
    // header) or a stop leaves Users empty.
    const bool counted = servers >= 0 && outcome != kQueryStopped;
    fUsers = counted ? static_cast<uint16>(servers) : 0;
    // The temporary string lives until the end of this statement, and SetText copies it into the
    // new block before then.
    SetText(kUsersColumn, counted ? std::to_string(servers).c_str() : nullptr);
    SetText(kDescriptionColumn, description);
}

void HTrackerItem::ClearQueryOutcome()
{
    fUsers = 0;
    SetText(kUsersColumn, nullptr);
    SetText(kDescriptionColumn, nullptr);
}

const char* HTrackerItem::GetColumnContentText(int column) const
{
    return TextOrNull(column);
}

void HTrackerItem::SetColumnContent(int column, const char* text, bool truncate, bool rightJustify)
{
    // Columns 2 to 6 are the row's own texts; the expander and icon columns go to the easy row.
    if (column >= kNameColumn && column <= kDescriptionColumn)
        SetText(column, text);
    else
        CLVEasyItem::SetColumnContent(column, text, truncate, rightJustify);
}

const BBitmap* HTrackerItem::GetColumnContentBitmap(int column) const
{
    const BBitmap* icon = column == kIconColumn ? Icon(fIsTracker) : nullptr;
    // A resource that is missing or failed to load gives null, so the cell draws no picture.
    return icon != nullptr && icon->IsValid() ? icon : nullptr;
}

const char* HTrackerItem::TextOrNull(int column) const
{
    // Without a block every cell reads as empty.
    if (column < kNameColumn || column > kDescriptionColumn || fTexts == nullptr)
        return nullptr;
    const char* text = fTexts.get() + fTextAt[column - kNameColumn];
    return text[0] != '\0' ? text : nullptr;
}

void HTrackerItem::SetText(int column, const char* text)
{
    const char* texts[kTextCells];
    // The new block is made from the old one's texts before the old one goes.
    std::unique_ptr<char[]> old = std::move(fTexts);
    for (int index = 0; index < kTextCells; index++)
        texts[index] = old != nullptr ? old.get() + fTextAt[index] : nullptr;
    // column must be a text column, 2 to 6, or the index falls outside texts.
    texts[column - kNameColumn] = text;
    SetTexts(texts);
}

void HTrackerItem::SetTexts(const char* const (&texts)[kTextCells])
{
    size_t lengths[kTextCells];
    size_t total = 0;
    for (int index = 0; index < kTextCells; index++) {
        lengths[index] = texts[index] != nullptr ? std::strlen(texts[index]) : 0;
        total += lengths[index] + 1;
    }
    auto block = std::make_unique_for_overwrite<char[]>(total);
    size_t at = 0;
    for (int index = 0; index < kTextCells; index++) {
        fTextAt[index] = static_cast<uint32>(at);
        if (lengths[index] > 0)
            std::memcpy(block.get() + at, texts[index], lengths[index]);
        // The NUL is written for a null or empty text as well, so that cell reads back as empty.
        block[at + lengths[index]] = '\0';
        at += lengths[index] + 1;
    }
    fTexts = std::move(block);
}

void HTrackerItem::StopSearch()
{
    HTrackerConnection::Discard(fQuery);
    // Cleared at once, so neither the destructor nor a later Search deletes the discarded query a
    // second time.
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
    // Read from the cell each time, so a port changed through SetColumnContent is the one the next
    // Search uses.
    return PortFromText(CellText(kPortColumn));
}

const char* HTrackerItem::CellText(int column) const
{
    const char* text = TextOrNull(column);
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
    const char* first = a.TextOrNull(key);
    const char* second = b.TextOrNull(key);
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
    const char* text = item.TextOrNull(key);
    if (text == nullptr)
        return false;
    // Users get the number and every other column the text, the same choice CompareRows makes.
    if (key == kUsersColumn)
        *sortKey = { item.fUsers, nullptr };
    else
        *sortKey = { 0, text };
    return true;
}

bool HTrackerItem::IsEmptyCell(const CLVListItem* row, int32 key)
{
    return IsRow(row) && static_cast<const HTrackerItem*>(row)->TextOrNull(key) == nullptr;
}

bool HTrackerItem::Matches(const char* keyword, size_t keywordLength) const
{
    // CellText turns an empty cell into "", which only an empty keyword matches.
    return HoldsIgnoringCase(CellText(kNameColumn), keyword, keywordLength)
        || HoldsIgnoringCase(CellText(kDescriptionColumn), keyword, keywordLength);
}
