// Private to the message code: the block that holds a message's fields, and what the
// message's files (fields, typed accessors, flattening) share.
#pragma once

#include <ByteOrder.h>
#include <Message.h>

#include "MessageFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace kit_message_private {

// Items sit at offsets aligned to this, so FindData hands out pointers a caller may read
// any scalar through.
constexpr size_t kItemAlignment = 8;

// A new block has room for this many fields and bytes of names and items, which holds a
// typical message whole, so building one takes a single allocation.
constexpr size_t kInitialFields = 8;
constexpr size_t kInitialRoom = 256;

// Messages with more fields than this keep a hash index of their names. Below it, a scan
// that compares lengths first is quicker than hashing the name looked up.
constexpr uint32 kIndexedFields = 16;

// Names and items are addressed by 32-bit offsets.
constexpr size_t kMaximumRoom = std::numeric_limits<uint32>::max();

constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

[[nodiscard]] inline bool ValidName(const char* name)
{
    if (name == nullptr)
        return false;
    size_t length = std::strlen(name);
    return length > 0 && length <= size_t(B_FIELD_NAME_LENGTH);
}

[[nodiscard]] inline uint32 HashName(const char* name, size_t length)
{
    uint32 hash = 2166136261u;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ uint8(name[i])) * 16777619u;
    return hash;
}

// A message item of B_MESSAGE_TYPE is kept as the nested message flattened by this kit,
// so it is always in the byte order the kit writes.
[[nodiscard]] inline bool LooksFlattened(const void* data, size_t size)
{
    if (size < 4)
        return false;
    uint32 magic = 0;
    std::memcpy(&magic, data, 4);
    return magic == kit_message_format::kMagic
        || magic == kit_swap_int32(kit_message_format::kMagic);
}

} // namespace kit_message_private

// The fields of a message, in insertion order, kept in one block: this header, an array
// of entries, then an arena of names and items that the entries point into by offset.
//
// Copies of a message share the block and count references to it; the block never
// changes while it is shared. A write first makes the block the writer's own (copying it
// when shared) and large enough for what it adds, so messages handed to other threads
// may be read there while the sender goes on with its own copy.
//
// Space in the arena is taken from its end; what a change leaves behind (an item replaced
// by a longer one, a removed field) is dropped when the block is next copied.
struct BMessage::Fields {
    struct Entry {
        type_code type;
        int32 count;
        uint32 nameOffset;
        // Fixed-size fields: the items, back to back. Variable-size fields: the item
        // itself while there is only one, else a table of Item records.
        uint32 offset;
        // Bytes used at `offset`, and bytes reserved there.
        uint32 size;
        uint32 room;
        union {
            // Fixed-size fields: the size of each item.
            uint32 itemSize;
            // Variable-size fields: the sizes of the items, each rounded up to
            // kItemAlignment.
            uint32 paddedSize;
        };
        uint8 nameLength;
        bool fixedSize;
    };

    struct Item {
        uint32 offset;
        uint32 size;
    };

    Fields(uint32 entryCapacity, uint32 arenaRoom)
        : capacity(entryCapacity)
        , room(arenaRoom)
    {
    }

    ~Fields() { delete[] index; }

    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // #pragma mark - Sharing

    [[nodiscard]] static Fields* Create(size_t entryCapacity, size_t arenaRoom)
    {
        void* memory = ::operator new(ArenaStart(entryCapacity) + arenaRoom, std::nothrow);
        if (memory == nullptr)
            return nullptr;
        return new (memory) Fields(uint32(entryCapacity), uint32(arenaRoom));
    }

    static Fields* Share(Fields* fields)
    {
        if (fields != nullptr)
            fields->references.fetch_add(1, std::memory_order_relaxed);
        return fields;
    }

    static void Release(Fields* fields)
    {
        if (fields == nullptr || fields->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        fields->~Fields();
        ::operator delete(fields);
    }

    // Releases a block at the end of a write, so that data handed to the write may point
    // into the block the write replaced.
    class Retired {
    public:
        Retired() = default;
        ~Retired() { Release(fFields); }
        Retired(const Retired&) = delete;
        Retired& operator=(const Retired&) = delete;
        void Set(Fields* fields)
        {
            Release(fFields);
            fFields = fields;
        }

    private:
        Fields* fFields = nullptr;
    };

    // Makes `fields` a block of the caller's own with room for `entries` more fields and
    // `bytes` more bytes of names and items. The block it replaces goes to `retired`.
    [[nodiscard]] static status_t Prepare(
        Fields*& fields, size_t entries, size_t bytes, Retired& retired)
    {
        if (fields == nullptr) {
            if (bytes > kit_message_private::kMaximumRoom
                || entries > kit_message_private::kMaximumRoom / sizeof(Entry))
                return B_NO_MEMORY;
            fields = Create(std::max(entries, kit_message_private::kInitialFields),
                std::max(bytes, kit_message_private::kInitialRoom));
            return fields != nullptr ? B_OK : B_NO_MEMORY;
        }
        bool moreEntries = fields->capacity - fields->count < entries;
        bool moreBytes = fields->room - fields->used < bytes;
        if (!moreEntries && !moreBytes && fields->references.load(std::memory_order_acquire) == 1)
            return B_OK;

        // Growing doubles, so a run of additions costs constant time each.
        size_t live = fields->LiveBytes();
        size_t capacity = fields->capacity;
        if (moreEntries)
            capacity = std::max(size_t(fields->count) + entries, capacity * 2);
        size_t room = std::max(size_t(fields->room), live + bytes);
        if (moreBytes)
            room = std::max(room, 2 * (live + bytes));
        if (live + bytes > kit_message_private::kMaximumRoom
            || capacity > kit_message_private::kMaximumRoom / sizeof(Entry))
            return B_NO_MEMORY;
        room = std::min(room, kit_message_private::kMaximumRoom);

        Fields* copy = Create(capacity, room);
        if (copy == nullptr)
            return B_NO_MEMORY;
        copy->CopyFrom(*fields);
        retired.Set(fields);
        fields = copy;
        return B_OK;
    }

    // #pragma mark - Reading

    static size_t EntriesStart()
    {
        return kit_message_private::AlignUp(sizeof(Fields), alignof(Entry));
    }

    static size_t ArenaStart(size_t entryCapacity)
    {
        return kit_message_private::AlignUp(
            EntriesStart() + entryCapacity * sizeof(Entry), kit_message_private::kItemAlignment);
    }

    Entry* Entries()
    {
        return reinterpret_cast<Entry*>(reinterpret_cast<char*>(this) + EntriesStart());
    }

    const Entry* Entries() const
    {
        return reinterpret_cast<const Entry*>(reinterpret_cast<const char*>(this) + EntriesStart());
    }

    char* Arena() { return reinterpret_cast<char*>(this) + ArenaStart(capacity); }
    const char* Arena() const { return reinterpret_cast<const char*>(this) + ArenaStart(capacity); }

    const char* Name(const Entry& entry) const { return Arena() + entry.nameOffset; }

    // The entry of that name, or -1. Names are compared length and first letter first,
    // without copying.
    [[nodiscard]] int32 Find(const char* name, size_t length) const
    {
        if (length == 0 || length > size_t(B_FIELD_NAME_LENGTH))
            return -1;
        const Entry* entries = Entries();
        const char* arena = Arena();
        if (index != nullptr) {
            for (uint32 slot = kit_message_private::HashName(name, length) & indexMask;
                 index[slot] != 0; slot = (slot + 1) & indexMask) {
                const Entry& entry = entries[index[slot] - 1];
                if (entry.nameLength == length && arena[entry.nameOffset] == name[0]
                    && std::memcmp(arena + entry.nameOffset, name, length) == 0)
                    return int32(index[slot] - 1);
            }
            return -1;
        }
        for (uint32 i = 0; i < count; i++) {
            const Entry& entry = entries[i];
            if (entry.nameLength == length && arena[entry.nameOffset] == name[0]
                && std::memcmp(arena + entry.nameOffset, name, length) == 0)
                return int32(i);
        }
        return -1;
    }

    [[nodiscard]] static const Entry* Lookup(const Fields* fields, const char* name)
    {
        if (fields == nullptr)
            return nullptr;
        int32 found = fields->Find(name, std::strlen(name));
        return found < 0 ? nullptr : &fields->Entries()[found];
    }

    [[nodiscard]] Item ItemRecord(const Entry& entry, int32 which) const
    {
        Item item;
        std::memcpy(&item, Arena() + entry.offset + size_t(which) * sizeof(Item), sizeof(Item));
        return item;
    }

    void SetItemRecord(const Entry& entry, int32 which, Item item)
    {
        std::memcpy(Arena() + entry.offset + size_t(which) * sizeof(Item), &item, sizeof(Item));
    }

    void ItemAt(const Entry& entry, int32 which, const void** item, size_t* size) const
    {
        if (entry.fixedSize) {
            *item = Arena() + entry.offset + size_t(which) * entry.itemSize;
            *size = entry.itemSize;
        } else if (entry.count == 1) {
            *item = Arena() + entry.offset;
            *size = entry.size;
        } else {
            Item record = ItemRecord(entry, which);
            *item = Arena() + record.offset;
            *size = record.size;
        }
    }

    // The bytes the field's items take laid out one after another at aligned offsets.
    [[nodiscard]] size_t DataBytes(const Entry& entry) const
    {
        if (entry.fixedSize)
            return entry.size;
        const void* last = nullptr;
        size_t size = 0;
        ItemAt(entry, entry.count - 1, &last, &size);
        return entry.paddedSize
            - kit_message_private::AlignUp(size, kit_message_private::kItemAlignment) + size;
    }

    // The bytes of the field's items in the flattened form.
    [[nodiscard]] size_t FlatDataSize(const Entry& entry) const
    {
        if (entry.fixedSize)
            return entry.size;
        if (entry.count == 1)
            return kit_message_private::AlignUp(
                4 + size_t(entry.size), kit_message_format::kVariableItemAlignment);
        size_t total = 0;
        for (int32 i = 0; i < entry.count; i++)
            total += kit_message_private::AlignUp(
                4 + size_t(ItemRecord(entry, i).size), kit_message_format::kVariableItemAlignment);
        return total;
    }

    // At most the arena bytes a copy of the live fields takes.
    [[nodiscard]] size_t LiveBytes() const
    {
        constexpr size_t kSlack = kit_message_private::kItemAlignment - 1;
        size_t total = 0;
        const Entry* entries = Entries();
        for (uint32 i = 0; i < count; i++) {
            const Entry& entry = entries[i];
            total += entry.nameLength + 1 + entry.size + kSlack;
            if (!entry.fixedSize && entry.count > 1) {
                for (int32 item = 0; item < entry.count; item++)
                    total += ItemRecord(entry, item).size + kSlack;
            }
        }
        return total;
    }

    // #pragma mark - Writing, on a block prepared for it

    // Takes `size` bytes at the end of the arena.
    uint32 Take(size_t size, size_t alignment)
    {
        size_t offset = kit_message_private::AlignUp(used, alignment);
        used = uint32(offset + size);
        return uint32(offset);
    }

    uint32 Put(const void* data, size_t size, size_t alignment)
    {
        uint32 offset = Take(size, alignment);
        if (size > 0)
            std::memcpy(Arena() + offset, data, size);
        return offset;
    }

    // The live fields of `other`, packed, into this empty block.
    void CopyFrom(const Fields& other)
    {
        const Entry* from = other.Entries();
        Entry* to = Entries();
        for (uint32 i = 0; i < other.count; i++) {
            Entry entry = from[i];
            entry.nameOffset = Put(other.Name(from[i]), entry.nameLength + 1u, 1);
            if (entry.fixedSize || entry.count == 1) {
                entry.offset = Put(other.Arena() + from[i].offset, entry.size,
                    kit_message_private::kItemAlignment);
            } else {
                entry.offset = Take(entry.size, kit_message_private::kItemAlignment);
                for (int32 item = 0; item < entry.count; item++) {
                    Item record = other.ItemRecord(from[i], item);
                    record.offset = Put(other.Arena() + record.offset, record.size,
                        kit_message_private::kItemAlignment);
                    SetItemRecord(entry, item, record);
                }
            }
            entry.room = entry.size;
            to[i] = entry;
        }
        count = other.count;
        RebuildIndex();
    }

    // Needs room for one entry and the name with its NUL.
    uint32 AddEntry(const char* name, size_t length, type_code type, bool fixedSize)
    {
        uint32 position = count;
        Entry& entry = Entries()[position];
        entry = Entry {};
        entry.type = type;
        entry.fixedSize = fixedSize;
        entry.nameLength = uint8(length);
        entry.nameOffset = Take(length + 1, 1);
        std::memcpy(Arena() + entry.nameOffset, name, length);
        Arena()[entry.nameOffset + length] = '\0';
        count++;
        IndexEntry(position);
        return position;
    }

    // The arena bytes Append needs at most.
    [[nodiscard]] static size_t AppendRoom(const Entry* entry, size_t size)
    {
        constexpr size_t kSlack = kit_message_private::kItemAlignment - 1;
        if (entry == nullptr || entry->count == 0)
            return size + kSlack;
        if (entry->fixedSize)
            return std::max(size_t(entry->size) * 2, size_t(entry->size) + size) + kSlack;
        if (entry->count == 1)
            return 4 * sizeof(Item) + kSlack + size + kSlack;
        size_t table = size_t(entry->count) * sizeof(Item);
        return std::max(table * 2, table + sizeof(Item)) + kSlack + size + kSlack;
    }

    // Makes room for `extra` more bytes in the entry's region: in place when the region
    // ends the arena, else by moving it to the end with room to spare.
    void Widen(Entry& entry, size_t extra)
    {
        if (entry.size + extra <= entry.room)
            return;
        if (entry.offset + entry.room == used) {
            entry.room = uint32(entry.size + extra);
            used = entry.offset + entry.room;
            return;
        }
        size_t room = std::max(size_t(entry.size) * 2, entry.size + extra);
        uint32 offset = Take(room, kit_message_private::kItemAlignment);
        std::memcpy(Arena() + offset, Arena() + entry.offset, entry.size);
        entry.offset = offset;
        entry.room = uint32(room);
    }

    // Appends an item (or, to a fixed-size field, `items` of them back to back) and
    // returns where its bytes go; copies them there unless `data` is null. Needs
    // AppendRoom bytes.
    char* Append(uint32 position, const void* data, size_t size, int32 items = 1)
    {
        Entry& entry = Entries()[position];
        uint32 offset = 0;
        if (entry.fixedSize) {
            if (entry.count == 0) {
                entry.offset = Take(size, kit_message_private::kItemAlignment);
                entry.room = uint32(size);
                entry.itemSize = uint32(size / size_t(items));
            }
            Widen(entry, size);
            offset = entry.offset + entry.size;
            entry.size += uint32(size);
            entry.count += items - 1;
        } else if (entry.count == 0) {
            offset = Take(size, kit_message_private::kItemAlignment);
            entry.offset = offset;
            entry.size = uint32(size);
            entry.room = uint32(size);
            entry.paddedSize
                = uint32(kit_message_private::AlignUp(size, kit_message_private::kItemAlignment));
        } else {
            if (entry.count == 1) {
                Item first { entry.offset, entry.size };
                entry.room = 4 * sizeof(Item);
                entry.offset = Take(entry.room, kit_message_private::kItemAlignment);
                entry.size = sizeof(Item);
                SetItemRecord(entry, 0, first);
            }
            Widen(entry, sizeof(Item));
            offset = Take(size, kit_message_private::kItemAlignment);
            SetItemRecord(entry, entry.count, Item { offset, uint32(size) });
            entry.size += sizeof(Item);
            entry.paddedSize
                += uint32(kit_message_private::AlignUp(size, kit_message_private::kItemAlignment));
        }
        entry.count++;
        char* destination = Arena() + offset;
        if (data != nullptr && size > 0)
            std::memmove(destination, data, size);
        return destination;
    }

    // Replaces one variable-size item; needs ReplaceRoom bytes.
    [[nodiscard]] size_t ReplaceRoom(const Entry& entry, int32 which, size_t size) const
    {
        const void* item = nullptr;
        size_t current = 0;
        ItemAt(entry, which, &item, &current);
        return size <= current ? 0 : size + kit_message_private::kItemAlignment - 1;
    }

    void Replace(uint32 position, int32 which, const void* data, size_t size)
    {
        Entry& entry = Entries()[position];
        const void* item = nullptr;
        size_t current = 0;
        ItemAt(entry, which, &item, &current);
        uint32 offset = uint32(static_cast<const char*>(item) - Arena());
        if (size > current)
            offset = Take(size, kit_message_private::kItemAlignment);
        if (size > 0)
            std::memmove(Arena() + offset, data, size);
        if (entry.fixedSize)
            return;
        entry.paddedSize
            -= uint32(kit_message_private::AlignUp(current, kit_message_private::kItemAlignment));
        entry.paddedSize
            += uint32(kit_message_private::AlignUp(size, kit_message_private::kItemAlignment));
        if (entry.count == 1) {
            entry.offset = offset;
            entry.size = uint32(size);
            entry.room = uint32(size);
        } else {
            SetItemRecord(entry, which, Item { offset, uint32(size) });
        }
    }

    // Removes one item of a field that has more than one.
    void RemoveItem(uint32 position, int32 which)
    {
        Entry& entry = Entries()[position];
        size_t width = entry.fixedSize ? entry.itemSize : sizeof(Item);
        if (!entry.fixedSize)
            entry.paddedSize -= uint32(kit_message_private::AlignUp(
                ItemRecord(entry, which).size, kit_message_private::kItemAlignment));
        if (!entry.fixedSize && entry.count == 2) {
            Item remaining = ItemRecord(entry, 1 - which);
            entry.offset = remaining.offset;
            entry.size = remaining.size;
            entry.room = remaining.size;
            entry.count = 1;
            return;
        }
        char* region = Arena() + entry.offset;
        size_t start = size_t(which) * width;
        std::memmove(region + start, region + start + width, entry.size - start - width);
        entry.size -= uint32(width);
        entry.count--;
    }

    void RemoveEntry(uint32 position)
    {
        Entry* entries = Entries();
        std::memmove(
            entries + position, entries + position + 1, (count - position - 1) * sizeof(Entry));
        count--;
        RebuildIndex();
    }

    // Needs room for the new name with its NUL.
    void RenameEntry(uint32 position, const char* name, size_t length)
    {
        Entry& entry = Entries()[position];
        entry.nameOffset = Put(name, length, 1);
        Take(1, 1);
        Arena()[entry.nameOffset + length] = '\0';
        entry.nameLength = uint8(length);
        RebuildIndex();
    }

    void Clear()
    {
        count = 0;
        used = 0;
        RebuildIndex();
    }

    // #pragma mark - The index of a large message

    void RebuildIndex()
    {
        delete[] index;
        index = nullptr;
        indexMask = 0;
        if (count <= kit_message_private::kIndexedFields)
            return;
        size_t slots = 64;
        while (slots < size_t(count) * 4)
            slots *= 2;
        // Without an index the fields are still found, by the scan.
        index = new (std::nothrow) uint32[slots]();
        if (index == nullptr)
            return;
        indexMask = uint32(slots - 1);
        for (uint32 i = 0; i < count; i++)
            Insert(i);
    }

    void IndexEntry(uint32 position)
    {
        if (index == nullptr || size_t(count) * 2 > size_t(indexMask) + 1) {
            if (count > kit_message_private::kIndexedFields)
                RebuildIndex();
            return;
        }
        Insert(position);
    }

    void Insert(uint32 position)
    {
        const Entry& entry = Entries()[position];
        uint32 slot = kit_message_private::HashName(Name(entry), entry.nameLength) & indexMask;
        while (index[slot] != 0)
            slot = (slot + 1) & indexMask;
        index[slot] = position + 1;
    }

    std::atomic<int32> references { 1 };
    uint32 count = 0;
    uint32 capacity;
    uint32 used = 0;
    uint32 room;
    // Slots of the hash index (a power of two, less one), each an entry's position plus
    // one, or zero when free; none for small messages.
    uint32 indexMask = 0;
    uint32* index = nullptr;
};
