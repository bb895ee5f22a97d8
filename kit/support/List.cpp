/*
 * Implements BList as a growable array of void* entries: fItems holds fCount entries in a buffer
 * of fCapacity slots. Resize alone sets fCapacity, always to zero or a whole number of fBlockSize
 * blocks. Every insertion and removal goes through Resize, which reallocates only when the rounded
 * capacity changes, so storage grows on add and shrinks on remove. Insertions shift the tail right
 * with memmove before writing, and removals shift it left before giving storage back.
 */
#include <List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A block size of zero or less becomes 1, so the division in Resize can never divide by zero.
BList::BList(int32 blockSize)
    : fBlockSize(blockSize > 0 ? blockSize : 1)
{
}

// Starts empty with the source's block size, then lets operator= size the buffer and copy the
// pointers.
BList::BList(const BList& list)
    : fBlockSize(list.fBlockSize)
{
    *this = list;
}

BList::~BList()
{
    free(fItems);
}

BList& BList::operator=(const BList& list)
{
    if (this == &list)
        return *this;
    // If the buffer cannot be sized, the assignment returns with this list unchanged and reports
    // no error.
    if (!Resize(list.fCount))
        return *this;
    fCount = list.fCount;
    if (fCount > 0)
        memcpy(fItems, list.fItems, sizeof(void*) * static_cast<size_t>(fCount));
    return *this;
}

bool BList::AddItem(void* item)
{
    return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
    // Resize comes before the shift so that the slot at fCount exists; with 20 items and block
    // size 20, Resize(21) grows the capacity to 40.
    if (index < 0 || index > fCount || !Resize(fCount + 1))
        return false;
    memmove(
        fItems + index + 1, fItems + index, sizeof(void*) * static_cast<size_t>(fCount - index));
    fItems[index] = item;
    fCount++;
    return true;
}

bool BList::AddList(const BList* list)
{
    return list != nullptr && AddList(list, fCount);
}

bool BList::AddList(const BList* list, int32 index)
{
    if (list == nullptr || index < 0 || index > fCount)
        return false;
    const int32 added = list->fCount;
    if (added == 0)
        return true;
    // The source may be this list: take the entries before the storage moves.
    void** source = static_cast<void**>(malloc(sizeof(void*) * static_cast<size_t>(added)));
    if (source == nullptr)
        return false;
    memcpy(source, list->fItems, sizeof(void*) * static_cast<size_t>(added));
    bool resized = Resize(fCount + added);
    if (resized) {
        // The tail moves right by added slots, then the saved entries fill the gap; a list a,b,c
        // adding itself at index 1 becomes a,a,b,c,b,c.
        memmove(fItems + index + added, fItems + index,
            sizeof(void*) * static_cast<size_t>(fCount - index));
        memcpy(fItems + index, source, sizeof(void*) * static_cast<size_t>(added));
        fCount += added;
    }
    // The temporary copy is freed on both paths; when Resize fails, the list keeps its old entries
    // and count.
    free(source);
    return resized;
}

bool BList::RemoveItem(void* item)
{
    int32 index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveItem(index);
    return true;
}

void* BList::RemoveItem(int32 index)
{
    if (index < 0 || index >= fCount)
        return nullptr;
    void* item = fItems[index];
    RemoveItems(index, 1);
    return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
    // Index must name an existing item even when count is 0, so a removal at fCount fails.
    if (index < 0 || index >= fCount || count < 0)
        return false;
    // Count is clipped to the items after index: removing 5 from index 8 of a 10-item list removes
    // 2.
    count = std::min(count, fCount - index);
    memmove(fItems + index, fItems + index + count,
        sizeof(void*) * static_cast<size_t>(fCount - index - count));
    fCount -= count;
    // Giving storage back cannot fail in a way that matters: the entries are already in place.
    Resize(fCount);
    return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
    if (index < 0 || index >= fCount)
        return false;
    fItems[index] = item;
    return true;
}

void BList::MakeEmpty()
{
    fCount = 0;
    // Once fCount is zero, capacity rounds to zero and the buffer is freed, so Items() returns
    // null afterwards.
    Resize(0);
}

bool BList::SwapItems(int32 indexA, int32 indexB)
{
    if (indexA < 0 || indexA >= fCount || indexB < 0 || indexB >= fCount)
        return false;
    std::swap(fItems[indexA], fItems[indexB]);
    return true;
}

bool BList::MoveItem(int32 from, int32 to)
{
    if (from < 0 || from >= fCount || to < 0 || to >= fCount)
        return false;
    void* item = fItems[from];
    // Items between the two positions shift one slot toward from, opening the slot at to; moving
    // index 1 to 3 in a,b,c,d,e gives a,c,d,b,e.
    if (from < to)
        memmove(fItems + from, fItems + from + 1, sizeof(void*) * static_cast<size_t>(to - from));
    else if (from > to)
        memmove(fItems + to + 1, fItems + to, sizeof(void*) * static_cast<size_t>(from - to));
    fItems[to] = item;
    return true;
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
    // Fewer than two items are already in order, so qsort is skipped.
    if (compare == nullptr || fCount < 2)
        return;
    qsort(fItems, static_cast<size_t>(fCount), sizeof(void*), compare);
}

void* BList::ItemAt(int32 index) const
{
    if (index < 0 || index >= fCount)
        return nullptr;
    return fItems[index];
}

void* BList::FirstItem() const
{
    return fCount > 0 ? fItems[0] : nullptr;
}

void* BList::LastItem() const
{
    return fCount > 0 ? fItems[fCount - 1] : nullptr;
}

int32 BList::IndexOf(const void* item) const
{
    for (int32 i = 0; i < fCount; i++) {
        if (fItems[i] == item)
            return i;
    }
    return -1;
}

void BList::DoForEach(bool (*function)(void* item))
{
    if (function == nullptr)
        return;
    for (int32 i = 0; i < fCount; i++) {
        // Iteration stops at the first true, and later items are not visited.
        if (function(fItems[i]))
            break;
    }
}

void BList::DoForEach(bool (*function)(void* item, void* argument), void* argument)
{
    if (function == nullptr)
        return;
    for (int32 i = 0; i < fCount; i++) {
        if (function(fItems[i], argument))
            break;
    }
}

bool BList::Resize(int32 count)
{
    if (count < 0)
        return false;
    // Rounds up to whole blocks in 64 bits so counts near INT32_MAX cannot overflow: count 21 with
    // block size 20 gives 2 blocks and capacity 40, while count 0 gives capacity 0.
    const int64 blocks = (int64(count) + fBlockSize - 1) / fBlockSize;
    const int64 capacity = blocks * fBlockSize;
    // An unchanged capacity needs no realloc, so most adds and removes within a block cost no
    // allocation.
    if (capacity == fCapacity)
        return true;
    if (capacity > INT32_MAX)
        return false;
    if (capacity == 0) {
        free(fItems);
        fItems = nullptr;
        fCapacity = 0;
        return true;
    }
    void** items
        = static_cast<void**>(realloc(fItems, sizeof(void*) * static_cast<size_t>(capacity)));
    // On a failed realloc the old buffer stays in place; that still counts as success when the
    // entries already fit, as when shrinking.
    if (items == nullptr)
        return count <= fCapacity;
    fItems = items;
    fCapacity = static_cast<int32>(capacity);
    return true;
}
