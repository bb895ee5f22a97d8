// CLVEasyItem: cells, their drawing, and the text comparison.

#include <CLVEasyItem.h>

#include <Bitmap.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <strings.h>

namespace {

constexpr float kTextMargin = 2.0f;
constexpr size_t kUsualCells = 8;
constexpr const char* kEllipsis = "\xe2\x80\xa6";

// Rows usually carry copies of the same few pictures (one icon per kind of row); the
// copies are kept once and shared, so a list of 65,535 rows does not hold 65,535 icons.
// A shared copy is never changed, so sharing cannot be seen.
class PictureStore {
public:
    // Finds a kept picture with the same hash, then confirms it with a full comparison, since
    // different pictures can share a hash. Dead entries met in the bucket are erased. The lock
    // covers lookup and insert, so concurrent copies of one picture yield a single copy.
    std::shared_ptr<const BBitmap> Copy(const BBitmap* bitmap)
    {
        uint64 key = Hash(bitmap);
        std::lock_guard locker(fLock);
        auto range = fPictures.equal_range(key);
        for (auto entry = range.first; entry != range.second;) {
            std::shared_ptr<const BBitmap> kept = entry->second.lock();
            if (kept == nullptr) {
                entry = fPictures.erase(entry);
                continue;
            }
            if (Same(kept.get(), bitmap))
                return kept;
            ++entry;
        }
        auto* copy = new BBitmap(bitmap->Bounds(), bitmap->ColorSpace());
        if (copy->Bits() != nullptr && copy->BitsLength() == bitmap->BitsLength())
            std::memcpy(copy->Bits(), bitmap->Bits(), static_cast<size_t>(bitmap->BitsLength()));
        // The store holds only weak references, so a copy is deleted once the last row holding it
        // lets go.
        std::shared_ptr<const BBitmap> shared(copy);
        fPictures.emplace(key, shared);
        return shared;
    }

private:
    static uint64 Hash(const BBitmap* bitmap)
    {
        BRect bounds = bitmap->Bounds();
        // The hash mixes colour space, size and a hash of the pixel bytes; Same still decides
        // equality.
        uint64 hash = static_cast<uint64>(bitmap->ColorSpace()) * 31
            + static_cast<uint64>(bounds.IntegerWidth()) * 65537
            + static_cast<uint64>(bounds.IntegerHeight());
        if (bitmap->Bits() != nullptr) {
            std::string_view bits(static_cast<const char*>(bitmap->Bits()),
                static_cast<size_t>(bitmap->BitsLength()));
            hash ^= std::hash<std::string_view> {}(bits);
        }
        return hash;
    }

    static bool Same(const BBitmap* a, const BBitmap* b)
    {
        if (a->Bounds() != b->Bounds() || a->ColorSpace() != b->ColorSpace()
            || a->BitsLength() != b->BitsLength())
            return false;
        // A picture without bits equals only another picture without bits.
        if (a->Bits() == nullptr || b->Bits() == nullptr)
            return a->Bits() == b->Bits();
        return std::memcmp(a->Bits(), b->Bits(), static_cast<size_t>(a->BitsLength())) == 0;
    }

    std::mutex fLock;
    std::multimap<uint64, std::weak_ptr<const BBitmap>> fPictures;
};

PictureStore& Pictures()
{
    static PictureStore store;
    return store;
}

// The longest start of text that fits width with an ellipsis after it, cut between
// characters.
std::string Truncated(const BView* owner, const std::string& text, float width)
{
    // Binary search over the byte length of the prefix. Each probe steps back to the start of a
    // UTF-8 character (bytes 10xxxxxx continue one), so no half character is measured. If stepping
    // back reaches low, no longer boundary is left to try and low is kept.
    float ellipsis = owner->StringWidth(kEllipsis);
    size_t low = 0, high = text.size();
    while (low < high) {
        size_t middle = (low + high + 1) / 2;
        while (middle > 0 && (static_cast<uint8>(text[middle]) & 0xc0) == 0x80)
            middle--;
        if (middle <= low) {
            high = low;
            break;
        }
        if (owner->StringWidth(text.c_str(), static_cast<int32>(middle)) + ellipsis <= width)
            low = middle;
        else
            high = middle - 1;
    }
    // When nothing fits, low is 0 and only the ellipsis is returned.
    while (low > 0 && low < text.size() && (static_cast<uint8>(text[low]) & 0xc0) == 0x80)
        low--;
    return text.substr(0, low) + kEllipsis;
}

// The text as a cell shows it, on one line: each line end or tab is a space.
std::string OneLine(std::string text)
{
    // Bytes are replaced in place; UTF-8 multibyte characters never contain these byte values, so
    // other text is untouched.
    for (char& byte : text) {
        if (byte == '\n' || byte == '\r' || byte == '\t')
            byte = ' ';
    }
    return text;
}

} // namespace

CLVEasyItem::CLVEasyItem(uint32 level, bool superItem, bool expanded, float minHeight)
    : CLVListItem(level, superItem, expanded, minHeight)
{
}

CLVEasyItem::~CLVEasyItem() = default;

void CLVEasyItem::DrawItemColumn(BView* owner, BRect rect, int32 column, bool)
{
    // The whole cell is filled first, even for columns with no content, so empty cells still show
    // the selection shade.
    owner->SetDrawingMode(B_OP_COPY);
    owner->SetHighColor(Background());
    owner->FillRect(rect);
    if (column < 0 || column >= static_cast<int32>(fCells.size()))
        return;
    const Cell& cell = fCells[static_cast<size_t>(column)];
    switch (cell.kind) {
    case Cell::Kind::Text:
        DrawCellText(owner, rect, cell.text.c_str(), cell.truncate, cell.rightJustify);
        break;
    case Cell::Kind::Picture:
        DrawCellPicture(owner, rect, cell.bitmap.get(), cell.offset, cell.rightJustify);
        break;
    case Cell::Kind::Empty:
        break;
    }
}

rgb_color CLVEasyItem::Background() const
{
    rgb_color white = { 255, 255, 255, 255 };
    return IsSelected() ? tint_color(white, B_DARKEN_2_TINT) : white;
}

void CLVEasyItem::DrawCellText(
    BView* owner, BRect rect, const char* text, bool truncate, bool rightJustify) const
{
    font_height metrics;
    owner->GetFontHeight(&metrics);
    float baseline = rect.top
        + std::floor((rect.Height() + 1 - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent);
    // room is the cell's pixel width less a margin on each side: a rect from 0 to 99 gives 100 - 4
    // = 96.
    float room = rect.Width() + 1 - 2 * kTextMargin;
    std::string shown = OneLine(text);
    float width = owner->StringWidth(shown.c_str());
    // Without truncate, text wider than room is drawn whole and runs past the margin.
    if (truncate && width > room) {
        shown = Truncated(owner, shown, room);
        width = owner->StringWidth(shown.c_str());
    }
    // Right-justified text ends kTextMargin inside the right edge; otherwise it starts kTextMargin
    // from the left.
    float x = rightJustify ? rect.right - kTextMargin - width + 1 : rect.left + kTextMargin;
    owner->SetHighColor(0, 0, 0);
    owner->SetLowColor(Background());
    owner->SetDrawingMode(B_OP_OVER);
    owner->DrawString(shown.c_str(), BPoint(x, baseline));
}

void CLVEasyItem::DrawCellPicture(
    BView* owner, BRect rect, const BBitmap* bitmap, float offset, bool rightJustify) const
{
    BRect bounds = bitmap->Bounds();
    float x = rightJustify ? rect.right - offset - bounds.Width() : rect.left + offset;
    // The picture is centred vertically. offset is measured from the left edge, or from the right
    // edge when right-justified.
    float y = rect.top + std::floor((rect.Height() - bounds.Height()) / 2);
    owner->SetDrawingMode(B_OP_ALPHA);
    owner->DrawBitmap(bitmap, BPoint(x, y));
    owner->SetDrawingMode(B_OP_COPY);
}

void CLVEasyItem::SetColumnContent(int column, const char* text, bool truncate, bool rightJustify)
{
    if (column < 0)
        return;
    Cell& cell = CellAt(column);
    // Setting text drops any picture the cell held; null or empty text leaves an Empty cell.
    cell.bitmap.reset();
    cell.truncate = truncate;
    cell.rightJustify = rightJustify;
    if (text == nullptr || text[0] == '\0') {
        cell.kind = Cell::Kind::Empty;
        cell.text.clear();
        return;
    }
    cell.kind = Cell::Kind::Text;
    cell.text = text;
}

void CLVEasyItem::SetColumnContent(
    int column, const BBitmap* bitmap, float horizontalOffset, bool copy, bool rightJustify)
{
    if (column < 0)
        return;
    Cell& cell = CellAt(column);
    cell.text.clear();
    cell.truncate = false;
    cell.rightJustify = rightJustify;
    cell.offset = horizontalOffset;
    // A null or invalid bitmap leaves an Empty cell with no picture.
    if (bitmap == nullptr || !bitmap->IsValid()) {
        cell.kind = Cell::Kind::Empty;
        cell.bitmap.reset();
        return;
    }
    cell.kind = Cell::Kind::Picture;
    // With copy, the row holds a shared copy and the caller may free its bitmap. Without copy, the
    // caller must keep the bitmap alive as long as the row uses it.
    if (copy)
        cell.bitmap = Pictures().Copy(bitmap);
    else
        // Borrowed: a pointer with no owner, so a row costs no control block (the same
        // icon is lent to thousands of rows).
        cell.bitmap = std::shared_ptr<const BBitmap>(std::shared_ptr<const BBitmap>(), bitmap);
}

const char* CLVEasyItem::GetColumnContentText(int column) const
{
    if (column < 0 || column >= static_cast<int>(fCells.size()))
        return nullptr;
    const Cell& cell = fCells[static_cast<size_t>(column)];
    return cell.kind == Cell::Kind::Text ? cell.text.c_str() : nullptr;
}

const BBitmap* CLVEasyItem::GetColumnContentBitmap(int column) const
{
    if (column < 0 || column >= static_cast<int>(fCells.size()))
        return nullptr;
    return fCells[static_cast<size_t>(column)].bitmap.get();
}

int CLVEasyItem::CompareItems(const CLVListItem* a, const CLVListItem* b, int32 key)
{
    auto* first = dynamic_cast<const CLVEasyItem*>(a);
    auto* second = dynamic_cast<const CLVEasyItem*>(b);
    // Items of other kinds, or cells without text in the key column, compare equal.
    if (first == nullptr || second == nullptr)
        return 0;
    const char* textA = first->GetColumnContentText(static_cast<int>(key));
    const char* textB = second->GetColumnContentText(static_cast<int>(key));
    if (textA == nullptr || textB == nullptr)
        return 0;
    int result = strcasecmp(textA, textB);
    // Reduces strcasecmp's result to -1, 0 or 1: a result of 7 gives 1.
    return (result > 0) - (result < 0);
}

CLVEasyItem::Cell& CLVEasyItem::CellAt(int column)
{
    // Grows the row with Empty cells up to column. Setting column 10 on an empty row reserves 11
    // cells and creates 11; setting column 2 reserves 8 and creates 3.
    if (column >= static_cast<int>(fCells.size())) {
        // Rows are filled cell by cell: one allocation for the usual number of columns.
        fCells.reserve(std::max<size_t>(static_cast<size_t>(column) + 1, kUsualCells));
        fCells.resize(static_cast<size_t>(column) + 1);
    }
    return fCells[static_cast<size_t>(column)];
}
