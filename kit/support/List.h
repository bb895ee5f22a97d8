// BList: an ordered list of untyped pointers. The list owns its storage, never the items:
// whoever adds an item keeps the duty to delete it. Storage grows and shrinks a block of
// entries at a time.
#pragma once

#include <SupportDefs.h>

class BList {
public:
    BList(int32 blockSize = 20);
    BList(const BList& list);
    virtual ~BList();

    // Copies the item pointers (not the items); the block size stays this list's own.
    BList& operator=(const BList& list);

    // Adding fails (false) for an index outside 0..CountItems() or when memory runs out.
    bool AddItem(void* item);
    bool AddItem(void* item, int32 index);
    bool AddList(const BList* list);
    bool AddList(const BList* list, int32 index);

    // Removes the first occurrence of the item; false when it is not in the list.
    bool RemoveItem(void* item);
    // Removes the item at index and returns it; null when the index is out of range.
    void* RemoveItem(int32 index);
    // Removes count items from index, clipped to the end of the list.
    bool RemoveItems(int32 index, int32 count);
    bool ReplaceItem(int32 index, void* item);
    void MakeEmpty();

    bool SwapItems(int32 indexA, int32 indexB);
    // Moves one item so that it ends up at index `to`, shifting the ones between.
    bool MoveItem(int32 from, int32 to);
    // Sorts with qsort: the function receives pointers to two entries of the list (each a
    // `void*` that points to the item), not the items themselves.
    void SortItems(int (*compare)(const void*, const void*));

    // Null when the index is out of range.
    void* ItemAt(int32 index) const;
    // No range check.
    void* ItemAtFast(int32 index) const { return fItems[index]; }
    void* FirstItem() const;
    void* LastItem() const;
    // The list's own array of entries, valid until the list changes; null while empty.
    void** Items() const { return fItems; }

    bool HasItem(const void* item) const { return IndexOf(item) >= 0; }
    // Index of the first occurrence, or -1.
    int32 IndexOf(const void* item) const;
    int32 CountItems() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }

    // Calls the function for each item in order until it returns true.
    void DoForEach(bool (*function)(void* item));
    void DoForEach(bool (*function)(void* item, void* argument), void* argument);

private:
    // Sets the storage to the smallest whole number of blocks that holds `count` entries.
    bool Resize(int32 count);

    void** fItems = nullptr;
    int32 fCount = 0;
    int32 fCapacity = 0;
    int32 fBlockSize = 20;
};
