#include <Message.h>

#include <ByteOrder.h>
#include <DataIO.h>
#include <Entry.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include "MessageFormat.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

using namespace kit_message_format;

namespace {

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

[[nodiscard]] bool ValidName(const char* name)
{
    if (name == nullptr)
        return false;
    size_t length = std::strlen(name);
    return length > 0 && length <= size_t(B_FIELD_NAME_LENGTH);
}

[[nodiscard]] uint32 HashName(const char* name, size_t length)
{
    uint32 hash = 2166136261u;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ uint8(name[i])) * 16777619u;
    return hash;
}

// A message item of B_MESSAGE_TYPE is kept as the nested message flattened by this kit,
// so it is always in the byte order the kit writes.
[[nodiscard]] bool LooksFlattened(const void* data, size_t size)
{
    if (size < 4)
        return false;
    uint32 magic = 0;
    std::memcpy(&magic, data, 4);
    return magic == kMagic || magic == kit_swap_int32(kMagic);
}

// Nested message bytes handed in raw are kept in the form this kit writes, which also
// proves them whole. Other bytes pass through untouched.
[[nodiscard]] status_t Canonical(
    type_code type, bool fixedSize, const void** data, size_t* size, std::string& storage)
{
    if (type != B_MESSAGE_TYPE || fixedSize || !LooksFlattened(*data, *size))
        return B_OK;
    BMessage nested;
    status_t status = nested.Unflatten(static_cast<const char*>(*data), ssize_t(*size));
    if (status != B_OK)
        return status;
    ssize_t flatSize = nested.FlattenedSize();
    if (flatSize < 0)
        return status_t(flatSize);
    storage.resize(size_t(flatSize));
    status = nested.Flatten(storage.data(), flatSize);
    if (status != B_OK)
        return status;
    *data = storage.data();
    *size = storage.size();
    return B_OK;
}

} // namespace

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
            fields = Create(std::max(entries, kInitialFields), std::max(bytes, kInitialRoom));
            return fields != nullptr ? B_OK : B_NO_MEMORY;
        }
        bool moreEntries = fields->capacity - fields->count < entries;
        bool moreBytes = fields->room - fields->used < bytes;
        if (!moreEntries && !moreBytes && fields->references.load(std::memory_order_acquire) == 1)
            return B_OK;

        // Growing goes by half again, so a run of additions costs constant time each.
        size_t live = fields->LiveBytes();
        size_t capacity = fields->capacity;
        if (moreEntries)
            capacity = std::max(size_t(fields->count) + entries, capacity + capacity / 2);
        size_t room = std::max(size_t(fields->room), live + bytes);
        if (moreBytes)
            room = std::max(room, live + bytes + live / 2);
        if (live + bytes > kMaximumRoom || capacity > kMaximumRoom / sizeof(Entry))
            return B_NO_MEMORY;
        room = std::min(room, kMaximumRoom);

        Fields* copy = Create(capacity, room);
        if (copy == nullptr)
            return B_NO_MEMORY;
        copy->CopyFrom(*fields);
        retired.Set(fields);
        fields = copy;
        return B_OK;
    }

    // #pragma mark - Reading

    static size_t EntriesStart() { return AlignUp(sizeof(Fields), alignof(Entry)); }

    static size_t ArenaStart(size_t entryCapacity)
    {
        return AlignUp(EntriesStart() + entryCapacity * sizeof(Entry), kItemAlignment);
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

    // The entry of that name, or -1. Names are compared length first, without copying.
    [[nodiscard]] int32 Find(const char* name, size_t length) const
    {
        if (length == 0 || length > size_t(B_FIELD_NAME_LENGTH))
            return -1;
        const Entry* entries = Entries();
        const char* arena = Arena();
        if (index != nullptr) {
            for (uint32 slot = HashName(name, length) & indexMask; index[slot] != 0;
                 slot = (slot + 1) & indexMask) {
                const Entry& entry = entries[index[slot] - 1];
                if (entry.nameLength == length
                    && std::memcmp(arena + entry.nameOffset, name, length) == 0)
                    return int32(index[slot] - 1);
            }
            return -1;
        }
        for (uint32 i = 0; i < count; i++) {
            const Entry& entry = entries[i];
            if (entry.nameLength == length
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
        return entry.paddedSize - AlignUp(size, kItemAlignment) + size;
    }

    // The bytes of the field's items in the flattened form.
    [[nodiscard]] size_t FlatDataSize(const Entry& entry) const
    {
        if (entry.fixedSize)
            return entry.size;
        if (entry.count == 1)
            return AlignUp(4 + size_t(entry.size), kVariableItemAlignment);
        size_t total = 0;
        for (int32 i = 0; i < entry.count; i++)
            total += AlignUp(4 + size_t(ItemRecord(entry, i).size), kVariableItemAlignment);
        return total;
    }

    // At most the arena bytes a copy of the live fields takes.
    [[nodiscard]] size_t LiveBytes() const
    {
        constexpr size_t kSlack = kItemAlignment - 1;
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
        size_t offset = AlignUp(used, alignment);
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
                entry.offset = Put(other.Arena() + from[i].offset, entry.size, kItemAlignment);
            } else {
                entry.offset = Take(entry.size, kItemAlignment);
                for (int32 item = 0; item < entry.count; item++) {
                    Item record = other.ItemRecord(from[i], item);
                    record.offset = Put(other.Arena() + record.offset, record.size, kItemAlignment);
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
        constexpr size_t kSlack = kItemAlignment - 1;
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
        uint32 offset = Take(room, kItemAlignment);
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
                entry.offset = Take(size, kItemAlignment);
                entry.room = uint32(size);
                entry.itemSize = uint32(size / size_t(items));
            }
            Widen(entry, size);
            offset = entry.offset + entry.size;
            entry.size += uint32(size);
            entry.count += items - 1;
        } else if (entry.count == 0) {
            offset = Take(size, kItemAlignment);
            entry.offset = offset;
            entry.size = uint32(size);
            entry.room = uint32(size);
            entry.paddedSize = uint32(AlignUp(size, kItemAlignment));
        } else {
            if (entry.count == 1) {
                Item first { entry.offset, entry.size };
                entry.room = 4 * sizeof(Item);
                entry.offset = Take(entry.room, kItemAlignment);
                entry.size = sizeof(Item);
                SetItemRecord(entry, 0, first);
            }
            Widen(entry, sizeof(Item));
            offset = Take(size, kItemAlignment);
            SetItemRecord(entry, entry.count, Item { offset, uint32(size) });
            entry.size += sizeof(Item);
            entry.paddedSize += uint32(AlignUp(size, kItemAlignment));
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
        return size <= current ? 0 : size + kItemAlignment - 1;
    }

    void Replace(uint32 position, int32 which, const void* data, size_t size)
    {
        Entry& entry = Entries()[position];
        const void* item = nullptr;
        size_t current = 0;
        ItemAt(entry, which, &item, &current);
        uint32 offset = uint32(static_cast<const char*>(item) - Arena());
        if (size > current)
            offset = Take(size, kItemAlignment);
        if (size > 0)
            std::memmove(Arena() + offset, data, size);
        if (entry.fixedSize)
            return;
        entry.paddedSize -= uint32(AlignUp(current, kItemAlignment));
        entry.paddedSize += uint32(AlignUp(size, kItemAlignment));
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
            entry.paddedSize -= uint32(AlignUp(ItemRecord(entry, which).size, kItemAlignment));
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
        if (count <= kIndexedFields)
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
            if (count > kIndexedFields)
                RebuildIndex();
            return;
        }
        Insert(position);
    }

    void Insert(uint32 position)
    {
        const Entry& entry = Entries()[position];
        uint32 slot = HashName(Name(entry), entry.nameLength) & indexMask;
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

// #pragma mark - Construction

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command)
    : what(command)
{
}

BMessage::BMessage(int command)
    : BMessage(uint32(command))
{
}

BMessage::BMessage(const BMessage& other)
{
    *this = other;
}

BMessage::BMessage(const BMessage* other)
{
    if (other != nullptr)
        *this = *other;
}

BMessage::~BMessage()
{
    Fields::Release(fFields);
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    what = other.what;
    Fields* previous = fFields;
    fFields = Fields::Share(other.fFields);
    Fields::Release(previous);
    fHasSpecifiers = other.fHasSpecifiers;
    fCurrentSpecifier = other.fCurrentSpecifier;
    fTarget = other.fTarget;
    fPreferred = other.fPreferred;
    fReplyPort = other.fReplyPort;
    fReplyTarget = other.fReplyTarget;
    fReplyTeam = other.fReplyTeam;
    fReplyPreferred = other.fReplyPreferred;
    fReplyRequired = other.fReplyRequired;
    fReplySent = other.fReplySent;
    fIsReply = other.fIsReply;
    fWasDelivered = other.fWasDelivered;
    fIsSourceWaiting = other.fIsSourceWaiting;
    fIsSourceRemote = other.fIsSourceRemote;
    fWasDropped = other.fWasDropped;
    fOriginal = other.fOriginal ? std::make_unique<BMessage>(*other.fOriginal) : nullptr;
    fReplyChannel = other.fReplyChannel;
    return *this;
}

// #pragma mark - Information

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
    type_code* typeFound, int32* countFound) const
{
    const char* name = nullptr;
    status_t status = GetInfo(typeRequested, index, &name, typeFound, countFound);
    if (nameFound != nullptr)
        *nameFound = const_cast<char*>(name);
    return status;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
    type_code* typeFound, int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    int32 seen = 0;
    uint32 count = fFields != nullptr ? fFields->count : 0;
    for (uint32 i = 0; i < count; i++) {
        const Fields::Entry& field = fFields->Entries()[i];
        if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
            continue;
        if (seen++ != index)
            continue;
        if (nameFound != nullptr)
            *nameFound = fFields->Name(field);
        if (typeFound != nullptr)
            *typeFound = field.type;
        if (countFound != nullptr)
            *countFound = field.count;
        return B_OK;
    }
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    return GetInfo(name, typeFound, countFound, nullptr);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
    return GetInfo(name, typeFound, nullptr, fixedSize);
}

status_t BMessage::GetInfo(
    const char* name, type_code* typeFound, int32* countFound, bool* fixedSize) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, name);
    if (field == nullptr) {
        if (typeFound != nullptr)
            *typeFound = 0;
        if (countFound != nullptr)
            *countFound = 0;
        return B_NAME_NOT_FOUND;
    }
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = field->count;
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
    if (fFields == nullptr)
        return 0;
    if (type == B_ANY_TYPE)
        return int32(fFields->count);
    int32 count = 0;
    for (uint32 i = 0; i < fFields->count; i++)
        count += fFields->Entries()[i].type == type ? 1 : 0;
    return count;
}

bool BMessage::IsEmpty() const
{
    return fFields == nullptr || fFields->count == 0;
}

bool BMessage::IsSystem() const
{
    // System commands are spelled '_' followed by capitals, like '_QRQ'.
    if (char(what >> 24) != '_')
        return false;
    for (int shift = 16; shift >= 0; shift -= 8) {
        char letter = char((what >> shift) & 0xff);
        if (!(std::isupper(static_cast<unsigned char>(letter)) || letter == '_'))
            return false;
    }
    return true;
}

bool BMessage::IsReply() const
{
    return fIsReply;
}

status_t BMessage::Rename(const char* oldName, const char* newName)
{
    if (oldName == nullptr || !ValidName(newName))
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, oldName);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (std::strcmp(oldName, newName) == 0)
        return B_OK;
    if (Fields::Lookup(fFields, newName) != nullptr)
        return B_NAME_IN_USE;
    uint32 position = uint32(field - fFields->Entries());
    size_t length = std::strlen(newName);
    Fields::Retired retired;
    status_t status = Fields::Prepare(fFields, 0, length + 1, retired);
    if (status != B_OK)
        return status;
    fFields->RenameEntry(position, newName, length);
    return B_OK;
}

// #pragma mark - Delivery information

bool BMessage::WasDelivered() const
{
    return fWasDelivered;
}

bool BMessage::IsSourceWaiting() const
{
    return fIsSourceWaiting && !fReplySent;
}

bool BMessage::IsSourceRemote() const
{
    return fIsSourceRemote;
}

const BMessage* BMessage::Previous() const
{
    return fOriginal.get();
}

bool BMessage::WasDropped() const
{
    return fWasDropped;
}

BPoint BMessage::DropPoint(BPoint* offset) const
{
    if (offset != nullptr)
        *offset = FindPoint("_drop_offset_");
    return FindPoint("_drop_point_");
}

bool BMessage::HasReplyInfo() const
{
    return fReplyPort >= 0 || fReplyTarget != B_NULL_TOKEN || fReplyTeam >= 0 || fReplyPreferred
        || fReplyRequired || fReplySent || fIsReply;
}

// #pragma mark - Printing

namespace {

void PrintItem(type_code type, const void* data, size_t size)
{
    auto read = [&](auto value) {
        if (size == sizeof(value))
            std::memcpy(&value, data, sizeof(value));
        return value;
    };
    switch (type) {
    case B_STRING_TYPE: {
        const char* text = static_cast<const char*>(data);
        if (size > 0 && text[size - 1] == '\0')
            std::printf("string(\"%s\", %zu bytes)\n", text, size);
        else
            std::printf("string(%zu damaged bytes)\n", size);
        break;
    }
    case B_INT8_TYPE:
        std::printf("int8(0x%x or %d)\n", unsigned(uint8(read(int8(0)))), int(read(int8(0))));
        break;
    case B_INT16_TYPE:
        std::printf("int16(0x%x or %d)\n", unsigned(uint16(read(int16(0)))), int(read(int16(0))));
        break;
    case B_INT32_TYPE:
        std::printf(
            "int32(0x%" PRIx32 " or %" PRId32 ")\n", uint32(read(int32(0))), read(int32(0)));
        break;
    case B_INT64_TYPE:
        std::printf(
            "int64(0x%" PRIx64 " or %" PRId64 ")\n", uint64(read(int64(0))), read(int64(0)));
        break;
    case B_BOOL_TYPE:
        std::printf("bool(%s)\n", size > 0 && *static_cast<const char*>(data) ? "true" : "false");
        break;
    case B_FLOAT_TYPE:
        std::printf("float(%.4f)\n", double(read(0.0f)));
        break;
    case B_DOUBLE_TYPE:
        std::printf("double(%.8f)\n", read(0.0));
        break;
    case B_RECT_TYPE:
    case B_POINT_TYPE: {
        float values[4] = {};
        size_t count = type == B_RECT_TYPE ? 4 : 2;
        if (size == count * sizeof(float))
            std::memcpy(values, data, size);
        if (type == B_RECT_TYPE)
            std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", double(values[0]),
                double(values[1]), double(values[2]), double(values[3]));
        else
            std::printf("BPoint(x:%.1f, y:%.1f)\n", double(values[0]), double(values[1]));
        break;
    }
    case B_MESSAGE_TYPE: {
        BMessage nested;
        if (nested.Unflatten(static_cast<const char*>(data), ssize_t(size)) == B_OK) {
            std::printf("BMessage(%zu bytes)\n", size);
            nested.PrintToStream();
        } else {
            std::printf("BMessage(%zu unreadable bytes)\n", size);
        }
        break;
    }
    default: {
        char code[5] = {};
        for (int i = 0; i < 4; i++) {
            char letter = char(type >> (24 - 8 * i));
            code[i] = std::isprint(static_cast<unsigned char>(letter)) ? letter : '.';
        }
        std::printf("'%s'(%zu bytes)\n", code, size);
        break;
    }
    }
}

} // namespace

void BMessage::PrintToStream() const
{
    char code[5] = {};
    bool printable = true;
    for (int i = 0; i < 4; i++) {
        code[i] = char(what >> (24 - 8 * i));
        printable = printable && std::isprint(static_cast<unsigned char>(code[i]));
    }
    if (printable)
        std::printf("BMessage('%s') {\n", code);
    else
        std::printf("BMessage(0x%" PRIx32 ") {\n", what);
    uint32 count = fFields != nullptr ? fFields->count : 0;
    for (uint32 position = 0; position < count; position++) {
        const Fields::Entry& field = fFields->Entries()[position];
        for (int32 i = 0; i < field.count; i++) {
            const void* data = nullptr;
            size_t size = 0;
            fFields->ItemAt(field, i, &data, &size);
            if (field.count > 1)
                std::printf("        %s[%" PRId32 "] = ", fFields->Name(field), i);
            else
                std::printf("        %s = ", fFields->Name(field));
            PrintItem(field.type, data, size);
        }
    }
    std::printf("}\n");
}

// #pragma mark - Adding, removing, replacing and finding items

status_t BMessage::AddItem(
    const char* name, type_code type, const void* data, size_t size, bool fixedSize)
{
    if (!ValidName(name) || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    // The flattened form counts items and bytes in 32 bits.
    constexpr size_t kLimit = size_t(std::numeric_limits<int32>::max()) / 2;
    if (size > kLimit)
        return B_NO_MEMORY;

    size_t length = std::strlen(name);
    int32 found = fFields != nullptr ? fFields->Find(name, length) : -1;
    const Fields::Entry* field = found >= 0 ? &fFields->Entries()[found] : nullptr;
    if (field == nullptr) {
        if (fixedSize && size == 0)
            return B_BAD_VALUE;
    } else {
        if (field->type != type)
            return B_BAD_TYPE;
        if (field->fixedSize && size != field->itemSize)
            return B_BAD_VALUE;
        if (fFields->DataBytes(*field) + size > kLimit
            || field->count == std::numeric_limits<int32>::max())
            return B_NO_MEMORY;
    }

    Fields::Retired retired;
    size_t room = Fields::AppendRoom(field, size) + (field == nullptr ? length + 1 : 0);
    status_t status = Fields::Prepare(fFields, field == nullptr ? 1 : 0, room, retired);
    if (status != B_OK)
        return status;
    uint32 position = found >= 0 ? uint32(found) : fFields->AddEntry(name, length, type, fixedSize);
    fFields->Append(position, data, size);
    return B_OK;
}

status_t BMessage::FindItem(
    const char* name, type_code type, int32 index, const void** data, size_t* size) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    fFields->ItemAt(*field, index, data, size);
    return B_OK;
}

status_t BMessage::ReplaceItem(
    const char* name, type_code type, int32 index, const void* data, size_t size)
{
    if (name == nullptr || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    if (field->fixedSize && size != field->itemSize)
        return B_BAD_VALUE;
    uint32 position = uint32(field - fFields->Entries());
    Fields::Retired retired;
    status_t status
        = Fields::Prepare(fFields, 0, fFields->ReplaceRoom(*field, index, size), retired);
    if (status != B_OK)
        return status;
    fFields->Replace(position, index, data, size);
    return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
    bool isFixedSize, int32 count)
{
    if (numBytes < 0 || count < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    size_t size = size_t(numBytes);
    std::string storage;
    status_t status = Canonical(type, isFixedSize, &data, &size, storage);
    if (status != B_OK)
        return status;
    return AddItem(name, type, data, size, isFixedSize);
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    uint32 position = uint32(field - fFields->Entries());
    bool last = field->count == 1;
    Fields::Retired retired;
    status_t status = Fields::Prepare(fFields, 0, 0, retired);
    if (status != B_OK)
        return status;
    if (last)
        fFields->RemoveEntry(position);
    else
        fFields->RemoveItem(position, index);
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    uint32 position = uint32(field - fFields->Entries());
    Fields::Retired retired;
    status_t status = Fields::Prepare(fFields, 0, 0, retired);
    if (status != B_OK)
        return status;
    fFields->RemoveEntry(position);
    return B_OK;
}

status_t BMessage::MakeEmpty()
{
    if (fFields != nullptr && fFields->references.load(std::memory_order_acquire) == 1) {
        fFields->Clear();
    } else {
        Fields::Release(fFields);
        fFields = nullptr;
    }
    fHasSpecifiers = false;
    fCurrentSpecifier = -1;
    return B_OK;
}

status_t BMessage::FindData(
    const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(
    const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
    if (data == nullptr || numBytes == nullptr)
        return B_BAD_VALUE;
    size_t size = 0;
    status_t status = FindItem(name, type, index, data, &size);
    if (status != B_OK) {
        *data = nullptr;
        return status;
    }
    *numBytes = ssize_t(size);
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(
    const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    if (numBytes < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    bool fixedSize = false;
    if (name != nullptr && GetInfo(name, nullptr, nullptr, &fixedSize) != B_OK)
        fixedSize = false;
    size_t size = size_t(numBytes);
    std::string storage;
    status_t status = Canonical(type, fixedSize, &data, &size, storage);
    if (status != B_OK)
        return status;
    return ReplaceItem(name, type, index, data, size);
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const void* data = nullptr;
    size_t size = 0;
    return FindItem(name, type, index, &data, &size) == B_OK;
}

// #pragma mark - Typed items

namespace {

template <typename T>
[[nodiscard]] status_t ReadValue(status_t found, const void* data, size_t size, T* value)
{
    if (found != B_OK)
        return found;
    if (size != sizeof(T))
        return B_BAD_DATA;
    std::memcpy(value, data, sizeof(T));
    return B_OK;
}

} // namespace

#define KIT_MESSAGE_SCALAR(Name, Type, typeCode)                                                   \
    status_t BMessage::Add##Name(const char* name, Type value)                                     \
    {                                                                                              \
        return AddItem(name, typeCode, &value, sizeof(value), true);                               \
    }                                                                                              \
    status_t BMessage::Find##Name(const char* name, Type* value) const                             \
    {                                                                                              \
        return Find##Name(name, 0, value);                                                         \
    }                                                                                              \
    status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
    {                                                                                              \
        if (value == nullptr)                                                                      \
            return B_BAD_VALUE;                                                                    \
        const void* data = nullptr;                                                                \
        size_t size = 0;                                                                           \
        status_t status = FindItem(name, typeCode, index, &data, &size);                           \
        return ReadValue(status, data, size, value);                                               \
    }                                                                                              \
    Type BMessage::Find##Name(const char* name, int32 index) const                                 \
    {                                                                                              \
        Type value {};                                                                             \
        if (Find##Name(name, index, &value) != B_OK)                                               \
            return Type {};                                                                        \
        return value;                                                                              \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, Type value)                                 \
    {                                                                                              \
        return Replace##Name(name, 0, value);                                                      \
    }                                                                                              \
    status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                    \
    {                                                                                              \
        return ReplaceItem(name, typeCode, index, &value, sizeof(value));                          \
    }                                                                                              \
    bool BMessage::Has##Name(const char* name, int32 index) const                                  \
    {                                                                                              \
        return HasData(name, typeCode, index);                                                     \
    }

KIT_MESSAGE_SCALAR(Int8, int8, B_INT8_TYPE)
KIT_MESSAGE_SCALAR(Int16, int16, B_INT16_TYPE)
KIT_MESSAGE_SCALAR(Int32, int32, B_INT32_TYPE)
KIT_MESSAGE_SCALAR(Int64, int64, B_INT64_TYPE)
KIT_MESSAGE_SCALAR(Float, float, B_FLOAT_TYPE)
KIT_MESSAGE_SCALAR(Double, double, B_DOUBLE_TYPE)

#undef KIT_MESSAGE_SCALAR

// A bool is one byte in the flattened form whatever the compiler's bool is.
status_t BMessage::AddBool(const char* name, bool value)
{
    uint8 byte = value ? 1 : 0;
    return AddItem(name, B_BOOL_TYPE, &byte, 1, true);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    if (value == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_BOOL_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    if (size < 1)
        return B_BAD_DATA;
    // Any non-zero byte reads as true.
    bool result = false;
    for (size_t i = 0; i < size; i++)
        result = result || static_cast<const uint8*>(data)[i] != 0;
    *value = result;
    return B_OK;
}

bool BMessage::FindBool(const char* name, int32 index) const
{
    bool value = false;
    return FindBool(name, index, &value) == B_OK && value;
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    uint8 byte = value ? 1 : 0;
    return ReplaceItem(name, B_BOOL_TYPE, index, &byte, 1);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
    return HasData(name, B_BOOL_TYPE, index);
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    return AddItem(name, B_POINTER_TYPE, &pointer, sizeof(pointer), true);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
    if (pointer == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_POINTER_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // Messages from a 32-bit writer carry 4-byte pointers.
    uintptr_t value = 0;
    if (size == 4) {
        uint32 narrow = 0;
        std::memcpy(&narrow, data, 4);
        value = narrow;
    } else if (size == 8) {
        uint64 wide = 0;
        std::memcpy(&wide, data, 8);
        value = uintptr_t(wide);
    } else {
        return B_BAD_DATA;
    }
    *pointer = reinterpret_cast<void*>(value);
    return B_OK;
}

void* BMessage::FindPointer(const char* name, int32 index) const
{
    void* pointer = nullptr;
    return FindPointer(name, index, &pointer) == B_OK ? pointer : nullptr;
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
    return ReplaceItem(name, B_POINTER_TYPE, index, &pointer, sizeof(pointer));
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
    return HasData(name, B_POINTER_TYPE, index);
}

// Rectangles and points travel as their floats, left, top, right, bottom and x, y.
status_t BMessage::FindFloats(
    const char* name, type_code type, int32 index, float* values, size_t count) const
{
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, type, index, &data, &size);
    if (status == B_OK && size != count * sizeof(float))
        status = B_BAD_DATA;
    if (status != B_OK)
        return status;
    std::memcpy(values, data, size);
    return B_OK;
}

status_t BMessage::AddRect(const char* name, BRect rect)
{
    float values[4] = { rect.left, rect.top, rect.right, rect.bottom };
    return AddItem(name, B_RECT_TYPE, values, sizeof(values), true);
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
    return FindRect(name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
    if (rect == nullptr)
        return B_BAD_VALUE;
    float values[4] = {};
    status_t status = FindFloats(name, B_RECT_TYPE, index, values, 4);
    if (status == B_OK)
        rect->Set(values[0], values[1], values[2], values[3]);
    return status;
}

BRect BMessage::FindRect(const char* name, int32 index) const
{
    BRect rect;
    if (FindRect(name, index, &rect) != B_OK)
        return BRect();
    return rect;
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
    return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
    float values[4] = { rect.left, rect.top, rect.right, rect.bottom };
    return ReplaceItem(name, B_RECT_TYPE, index, values, sizeof(values));
}

bool BMessage::HasRect(const char* name, int32 index) const
{
    return HasData(name, B_RECT_TYPE, index);
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
    float values[2] = { point.x, point.y };
    return AddItem(name, B_POINT_TYPE, values, sizeof(values), true);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
    return FindPoint(name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
    if (point == nullptr)
        return B_BAD_VALUE;
    float values[2] = {};
    status_t status = FindFloats(name, B_POINT_TYPE, index, values, 2);
    if (status == B_OK)
        point->Set(values[0], values[1]);
    return status;
}

BPoint BMessage::FindPoint(const char* name, int32 index) const
{
    BPoint point;
    if (FindPoint(name, index, &point) != B_OK)
        return BPoint();
    return point;
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
    return ReplacePoint(name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
    float values[2] = { point.x, point.y };
    return ReplaceItem(name, B_POINT_TYPE, index, values, sizeof(values));
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
    return HasData(name, B_POINT_TYPE, index);
}

// Strings are stored with their terminating NUL, as the flattened form has them.
status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return AddItem(name, B_STRING_TYPE, string, std::strlen(string) + 1, false);
}

status_t BMessage::AddString(const char* name, const BString& string)
{
    return AddString(name, string.String());
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_STRING_TYPE, index, &data, &size);
    // An item from outside may lack its NUL; handing it out would let readers run off it.
    if (status == B_OK && (size == 0 || static_cast<const char*>(data)[size - 1] != '\0'))
        status = B_BAD_DATA;
    if (status != B_OK) {
        *string = nullptr;
        return status;
    }
    *string = static_cast<const char*>(data);
    return B_OK;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const char* text = nullptr;
    status_t status = FindString(name, index, &text);
    if (status != B_OK)
        return status;
    string->SetTo(text);
    return B_OK;
}

const char* BMessage::FindString(const char* name, int32 index) const
{
    const char* text = nullptr;
    return FindString(name, index, &text) == B_OK ? text : nullptr;
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return ReplaceItem(name, B_STRING_TYPE, index, string, std::strlen(string) + 1);
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
    return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
    return ReplaceString(name, index, string.String());
}

bool BMessage::HasString(const char* name, int32 index) const
{
    return HasData(name, B_STRING_TYPE, index);
}

// An entry_ref is its device (int32), folder (int64) and leaf name with its NUL.
status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::string item(kRefHeaderSize, '\0');
    std::memcpy(item.data(), &ref->device, 4);
    std::memcpy(item.data() + 4, &ref->directory, 8);
    if (ref->name != nullptr)
        item.append(ref->name, std::strlen(ref->name) + 1);
    return AddItem(name, B_REF_TYPE, item.data(), item.size(), false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_REF_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    const char* bytes = static_cast<const char*>(data);
    if (size < kRefHeaderSize || (size > kRefHeaderSize && bytes[size - 1] != '\0'))
        return B_BAD_DATA;
    int32 device = 0;
    int64 directory = 0;
    std::memcpy(&device, bytes, 4);
    std::memcpy(&directory, bytes + 4, 8);
    status = ref->set_name(size > kRefHeaderSize ? bytes + kRefHeaderSize : nullptr);
    if (status != B_OK)
        return status;
    ref->device = device;
    ref->directory = directory;
    return B_OK;
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
    return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::string item(kRefHeaderSize, '\0');
    std::memcpy(item.data(), &ref->device, 4);
    std::memcpy(item.data() + 4, &ref->directory, 8);
    if (ref->name != nullptr)
        item.append(ref->name, std::strlen(ref->name) + 1);
    return ReplaceItem(name, B_REF_TYPE, index, item.data(), item.size());
}

bool BMessage::HasRef(const char* name, int32 index) const
{
    return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    std::string flat(size_t(message->FlattenedSize()), '\0');
    status_t status = message->Flatten(flat.data(), ssize_t(flat.size()));
    if (status != B_OK)
        return status;
    return AddItem(name, B_MESSAGE_TYPE, flat.data(), flat.size(), false);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_MESSAGE_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    return message->Unflatten(static_cast<const char*>(data), ssize_t(size));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    std::string flat(size_t(message->FlattenedSize()), '\0');
    status_t status = message->Flatten(flat.data(), ssize_t(flat.size()));
    if (status != B_OK)
        return status;
    return ReplaceItem(name, B_MESSAGE_TYPE, index, flat.data(), flat.size());
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
    return HasData(name, B_MESSAGE_TYPE, index);
}

bool BMessage::HasMessenger(const char* name, int32 index) const
{
    return HasData(name, B_MESSENGER_TYPE, index);
}

// #pragma mark - Scripting specifiers

status_t BMessage::AddSpecifier(const char* property)
{
    BMessage specifier(B_DIRECT_SPECIFIER);
    status_t status = specifier.AddString("property", property);
    return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index)
{
    BMessage specifier(B_INDEX_SPECIFIER);
    status_t status = specifier.AddString("property", property);
    if (status == B_OK)
        status = specifier.AddInt32("index", index);
    return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index, int32 range)
{
    if (range < 0)
        return B_BAD_VALUE;
    BMessage specifier(B_RANGE_SPECIFIER);
    status_t status = specifier.AddString("property", property);
    if (status == B_OK)
        status = specifier.AddInt32("index", index);
    if (status == B_OK)
        status = specifier.AddInt32("range", range);
    return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, const char* name)
{
    BMessage specifier(B_NAME_SPECIFIER);
    status_t status = specifier.AddString("property", property);
    if (status == B_OK)
        status = specifier.AddString("name", name);
    return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
    status_t status = AddMessage(kSpecifiersField, specifier);
    if (status != B_OK)
        return status;
    int32 count = 0;
    GetInfo(kSpecifiersField, nullptr, &count);
    fHasSpecifiers = true;
    fCurrentSpecifier = count - 1;
    return B_OK;
}

status_t BMessage::SetCurrentSpecifier(int32 index)
{
    int32 count = 0;
    if (GetInfo(kSpecifiersField, nullptr, &count) != B_OK || index < 0 || index >= count)
        return B_BAD_INDEX;
    fHasSpecifiers = true;
    fCurrentSpecifier = index;
    return B_OK;
}

status_t BMessage::GetCurrentSpecifier(
    int32* index, BMessage* specifier, int32* specifierWhat, const char** property) const
{
    if (index != nullptr)
        *index = fCurrentSpecifier;
    if (!fHasSpecifiers || fCurrentSpecifier < 0)
        return B_BAD_SCRIPT_SYNTAX;
    if (property != nullptr && specifier == nullptr)
        return B_BAD_VALUE;
    if (specifier == nullptr && specifierWhat == nullptr)
        return B_OK;
    BMessage local;
    BMessage* target = specifier != nullptr ? specifier : &local;
    status_t status = FindMessage(kSpecifiersField, fCurrentSpecifier, target);
    if (status != B_OK)
        return B_BAD_SCRIPT_SYNTAX;
    if (specifierWhat != nullptr)
        *specifierWhat = int32(target->what);
    if (property != nullptr)
        return target->FindString("property", property);
    return B_OK;
}

bool BMessage::HasSpecifiers() const
{
    return fHasSpecifiers;
}

status_t BMessage::PopSpecifier()
{
    if (!fHasSpecifiers || fCurrentSpecifier < 0)
        return B_BAD_VALUE;
    fCurrentSpecifier--;
    return B_OK;
}

// #pragma mark - Flattening

namespace {

// Writes numbers in the order the kit writes (little-endian) and bytes as they are, into a
// buffer of known size; a write past its end is dropped and remembered.
class Writer {
public:
    Writer(char* buffer, size_t size)
        : fBuffer(buffer)
        , fSize(size)
    {
    }

    // Where the next `count` bytes go, or null when they do not fit.
    char* Reserve(size_t count)
    {
        if (fSize - fPosition < count) {
            fOverflow = true;
            return nullptr;
        }
        char* at = fBuffer + fPosition;
        fPosition += count;
        return at;
    }

    void Byte(uint8 value) { Bytes(&value, 1); }
    void Int32(uint32 value)
    {
        value = B_HOST_TO_LENDIAN_INT32(value);
        Bytes(&value, 4);
    }
    void Bytes(const void* data, size_t count)
    {
        if (char* at = Reserve(count); at != nullptr && count > 0)
            std::memcpy(at, data, count);
    }
    void Zeros(size_t count)
    {
        if (char* at = Reserve(count); at != nullptr && count > 0)
            std::memset(at, 0, count);
    }
    size_t Size() const { return fPosition; }
    bool Overflowed() const { return fOverflow; }
    char* At(size_t offset) { return fBuffer + offset; }

private:
    char* fBuffer;
    size_t fSize;
    size_t fPosition = 0;
    bool fOverflow = false;
};

} // namespace

// In a scripting message the current specifier's field is the kit's own; a field of that
// name added by hand would clash with it when read back, so it does not travel.
bool BMessage::IsHiddenField(const char* name, size_t length) const
{
    return fHasSpecifiers && length == std::strlen(kCurrentSpecifierField)
        && std::memcmp(name, kCurrentSpecifierField, length) == 0;
}

ssize_t BMessage::FlattenedSize() const
{
    size_t size = kHeaderSize + 1;
    if (fTarget != B_NULL_TOKEN || fPreferred)
        size += 4;
    if (HasReplyInfo())
        size += 16;
    if (fHasSpecifiers)
        size += 1 + 4 + 1 + 1 + std::strlen(kCurrentSpecifierField) + 4;
    uint32 count = fFields != nullptr ? fFields->count : 0;
    for (uint32 position = 0; position < count; position++) {
        const Fields::Entry& field = fFields->Entries()[position];
        if (IsHiddenField(fFields->Name(field), field.nameLength))
            continue;
        size_t dataSize = fFields->FlatDataSize(field);
        bool mini = field.count <= 255 && dataSize <= 255;
        size += 1 + 4;
        if (field.count != 1)
            size += mini ? 1 : 4;
        size += mini ? 1 : 4;
        size += 1 + field.nameLength + dataSize;
    }
    if (size > size_t(std::numeric_limits<int32>::max()))
        return B_NO_MEMORY;
    return ssize_t(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    if (buffer == nullptr || size < 0)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    if (size < needed)
        return B_BUFFER_OVERFLOW;

    Writer writer(buffer, size_t(needed));
    writer.Int32(kMagic);
    writer.Int32(0); // checksum, filled in below
    writer.Int32(uint32(needed));
    writer.Int32(what);
    bool hasTarget = fTarget != B_NULL_TOKEN || fPreferred;
    bool hasReply = HasReplyInfo();
    uint8 flags = kHeaderValid;
    flags |= hasTarget ? kHeaderHasTarget : 0;
    flags |= hasReply ? kHeaderHasReply : 0;
    flags |= fHasSpecifiers ? kHeaderScripting : 0;
    writer.Byte(flags);
    if (hasTarget)
        writer.Int32(uint32(fPreferred ? B_PREFERRED_TOKEN : fTarget));
    if (hasReply) {
        writer.Int32(uint32(fReplyPort));
        writer.Int32(uint32(fReplyTarget));
        writer.Int32(uint32(fReplyTeam));
        writer.Byte(fReplyPreferred ? 1 : 0);
        writer.Byte(fReplyRequired ? 1 : 0);
        writer.Byte(fReplySent ? 1 : 0);
        writer.Byte(fIsReply ? 1 : 0);
    }
    uint32 checksum
        = HeaderChecksum(reinterpret_cast<const uint8*>(writer.At(8)), writer.Size() - 8);
    checksum = B_HOST_TO_LENDIAN_INT32(checksum);
    std::memcpy(writer.At(4), &checksum, 4);

    // The current specifier travels as a field of its own, written first.
    if (fHasSpecifiers) {
        writer.Byte(kFieldValid | kFieldMini | kFieldFixed | kFieldSingle);
        writer.Int32(B_INT32_TYPE);
        writer.Byte(4);
        writer.Byte(uint8(std::strlen(kCurrentSpecifierField)));
        writer.Bytes(kCurrentSpecifierField, std::strlen(kCurrentSpecifierField));
        writer.Int32(uint32(fCurrentSpecifier));
    }

    uint32 count = fFields != nullptr ? fFields->count : 0;
    for (uint32 position = 0; position < count; position++) {
        const Fields::Entry& field = fFields->Entries()[position];
        const char* name = fFields->Name(field);
        if (IsHiddenField(name, field.nameLength))
            continue;
        size_t dataSize = fFields->FlatDataSize(field);
        bool mini = field.count <= 255 && dataSize <= 255;
        uint8 fieldFlags = kFieldValid;
        fieldFlags |= mini ? kFieldMini : 0;
        fieldFlags |= field.fixedSize ? kFieldFixed : 0;
        fieldFlags |= field.count == 1 ? kFieldSingle : 0;
        writer.Byte(fieldFlags);
        writer.Int32(field.type);
        if (field.count != 1) {
            if (mini)
                writer.Byte(uint8(field.count));
            else
                writer.Int32(uint32(field.count));
        }
        if (mini)
            writer.Byte(uint8(dataSize));
        else
            writer.Int32(uint32(dataSize));
        writer.Byte(field.nameLength);
        writer.Bytes(name, field.nameLength);
        if (field.fixedSize) {
            // The items lie back to back, as the flattened form has them.
            const void* data = nullptr;
            size_t itemSize = 0;
            fFields->ItemAt(field, 0, &data, &itemSize);
            char* out = writer.Reserve(field.size);
            if (out == nullptr)
                break;
            std::memcpy(out, data, field.size);
            if (B_HOST_IS_BENDIAN) {
                for (int32 i = 0; i < field.count; i++)
                    SwapItem(field.type, out + size_t(i) * itemSize, itemSize);
            }
            continue;
        }
        for (int32 i = 0; i < field.count; i++) {
            const void* data = nullptr;
            size_t itemSize = 0;
            fFields->ItemAt(field, i, &data, &itemSize);
            writer.Int32(uint32(itemSize));
            char* out = writer.Reserve(itemSize);
            if (out == nullptr)
                break;
            if (itemSize > 0)
                std::memcpy(out, data, itemSize);
            if (B_HOST_IS_BENDIAN)
                SwapItem(field.type, out, itemSize);
            writer.Zeros(AlignUp(4 + itemSize, kVariableItemAlignment) - 4 - itemSize);
        }
    }
    writer.Byte(0);

    if (writer.Overflowed() || writer.Size() != size_t(needed))
        return B_ERROR;
    return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    ssize_t needed = FlattenedSize();
    if (needed < 0)
        return status_t(needed);
    std::string flat(size_t(needed), '\0');
    status_t status = Flatten(flat.data(), needed);
    if (status != B_OK)
        return status;
    size_t written = 0;
    status = stream->WriteExactly(flat.data(), flat.size(), &written);
    if (size != nullptr)
        *size = ssize_t(written);
    return status;
}

status_t BMessage::Unflatten(const char* flatBuffer)
{
    if (flatBuffer == nullptr)
        return B_BAD_VALUE;
    // The caller vouches that the buffer holds the whole message its header describes.
    uint32 magic = 0;
    int32 size = 0;
    std::memcpy(&magic, flatBuffer, 4);
    if (magic != kMagic && magic != kit_swap_int32(kMagic)) {
        MakeEmpty();
        return B_NOT_A_MESSAGE;
    }
    std::memcpy(&size, flatBuffer + 8, 4);
    if (magic != kMagic)
        size = int32(kit_swap_int32(uint32(size)));
    if (size < kMinimumSize) {
        MakeEmpty();
        return B_BAD_DATA;
    }
    return Unflatten(flatBuffer, size);
}

status_t BMessage::Unflatten(const char* flatBuffer, ssize_t size)
{
    if (flatBuffer == nullptr || size < 0)
        return B_BAD_VALUE;
    return UnflattenFrom(flatBuffer, size_t(size), 0);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    // Read the fixed part of the header first, so that the stated size can be checked
    // before any of the rest is read.
    std::string flat(12, '\0');
    status_t status = stream->ReadExactly(flat.data(), flat.size());
    if (status != B_OK) {
        MakeEmpty();
        return status == B_PARTIAL_READ ? B_NOT_A_MESSAGE : status;
    }
    uint32 magic = 0;
    uint32 size = 0;
    std::memcpy(&magic, flat.data(), 4);
    std::memcpy(&size, flat.data() + 8, 4);
    if (magic != kMagic && magic != kit_swap_int32(kMagic)) {
        MakeEmpty();
        return B_NOT_A_MESSAGE;
    }
    if (magic != kMagic)
        size = kit_swap_int32(size);
    if (int32(size) < kMinimumSize || size > kMaximumStreamSize) {
        MakeEmpty();
        return B_BAD_DATA;
    }
    // Grow as the data actually arrives, so a size that lies costs no more memory than
    // the bytes the stream really holds.
    while (flat.size() < size) {
        size_t chunk = std::min<size_t>(size - flat.size(), kStreamChunk);
        size_t offset = flat.size();
        flat.resize(offset + chunk);
        status = stream->ReadExactly(flat.data() + offset, chunk);
        if (status != B_OK) {
            MakeEmpty();
            return status == B_PARTIAL_READ ? B_BAD_DATA : status;
        }
    }
    return UnflattenFrom(flat.data(), flat.size(), 0);
}

namespace {

// Reads numbers in the writer's byte order and bytes as they are, never past the end.
class Reader {
public:
    Reader(const uint8* data, size_t length, bool swap)
        : fData(data)
        , fLength(length)
        , fSwap(swap)
    {
    }

    [[nodiscard]] bool Byte(uint8* value)
    {
        if (fLength - fPosition < 1)
            return false;
        *value = fData[fPosition++];
        return true;
    }

    [[nodiscard]] bool Int32(uint32* value)
    {
        if (fLength - fPosition < 4)
            return false;
        std::memcpy(value, fData + fPosition, 4);
        if (fSwap)
            *value = kit_swap_int32(*value);
        fPosition += 4;
        return true;
    }

    [[nodiscard]] bool Bytes(size_t size, const uint8** bytes)
    {
        if (fLength - fPosition < size)
            return false;
        *bytes = fData + fPosition;
        fPosition += size;
        return true;
    }

    size_t Position() const { return fPosition; }

private:
    const uint8* fData;
    size_t fLength;
    size_t fPosition = 0;
    bool fSwap;
};

} // namespace

status_t BMessage::UnflattenFrom(const char* data, size_t length, int depth)
{
    BMessage result;
    status_t status = result.ParseFlattened(reinterpret_cast<const uint8*>(data), length, depth);
    if (status != B_OK) {
        MakeEmpty();
        what = 0;
        return status;
    }
    // Only the message and what travels with it come from the data; the delivery state
    // the application kit keeps stays as it is.
    what = result.what;
    std::swap(fFields, result.fFields);
    fHasSpecifiers = result.fHasSpecifiers;
    fCurrentSpecifier = result.fCurrentSpecifier;
    fTarget = result.fTarget;
    fPreferred = result.fPreferred;
    fReplyPort = result.fReplyPort;
    fReplyTarget = result.fReplyTarget;
    fReplyTeam = result.fReplyTeam;
    fReplyPreferred = result.fReplyPreferred;
    fReplyRequired = result.fReplyRequired;
    fReplySent = result.fReplySent;
    fIsReply = result.fIsReply;
    return B_OK;
}

status_t BMessage::ParseFlattened(const uint8* data, size_t length, int depth)
{
    if (depth > kMaximumDepth)
        return B_BAD_DATA;
    if (length < 4)
        return B_NOT_A_MESSAGE;
    uint32 magic = 0;
    std::memcpy(&magic, data, 4);
    if (magic != kMagic && magic != kit_swap_int32(kMagic))
        return B_NOT_A_MESSAGE;
    bool swap = magic != kMagic;

    Reader header(data, length, swap);
    uint32 checksum = 0;
    uint32 size = 0;
    uint8 flags = 0;
    if (!header.Int32(&magic) || !header.Int32(&checksum) || !header.Int32(&size))
        return B_BAD_DATA;
    // Everything below reads within the stated size only; bytes after it are not ours.
    if (int32(size) < kMinimumSize || size > length)
        return B_BAD_DATA;
    Reader reader(data, size, swap);
    uint32 skipped = 0;
    if (!reader.Int32(&skipped) || !reader.Int32(&skipped) || !reader.Int32(&skipped)
        || !reader.Int32(&what) || !reader.Byte(&flags))
        return B_BAD_DATA;
    if ((flags & kHeaderHasTarget) != 0) {
        uint32 target = 0;
        if (!reader.Int32(&target))
            return B_BAD_DATA;
        fTarget = int32(target);
        if (fTarget == B_PREFERRED_TOKEN) {
            fPreferred = true;
            fTarget = B_NULL_TOKEN;
        }
    }
    if ((flags & kHeaderHasReply) != 0) {
        uint32 port = 0;
        uint32 target = 0;
        uint32 team = 0;
        uint8 states[4] = {};
        if (!reader.Int32(&port) || !reader.Int32(&target) || !reader.Int32(&team))
            return B_BAD_DATA;
        for (uint8& state : states) {
            if (!reader.Byte(&state))
                return B_BAD_DATA;
        }
        fReplyPort = port_id(port);
        fReplyTarget = int32(target);
        fReplyTeam = team_id(team);
        fReplyPreferred = states[0] != 0;
        fReplyRequired = states[1] != 0;
        fReplySent = states[2] != 0;
        fIsReply = states[3] != 0;
    }
    if (HeaderChecksum(data + 8, reader.Position() - 8) != checksum)
        return B_NOT_A_MESSAGE;

    // The names and items take about as much room as the flattened fields.
    Fields::Retired retired;
    if (size - reader.Position() > 1
        && Fields::Prepare(fFields, 0, size - reader.Position(), retired) != B_OK)
        return B_NO_MEMORY;

    while (true) {
        uint8 fieldFlags = 0;
        if (!reader.Byte(&fieldFlags))
            return B_BAD_DATA;
        if (fieldFlags == 0)
            break;
        if ((fieldFlags & kFieldValid) == 0)
            return B_BAD_DATA;
        bool mini = (fieldFlags & kFieldMini) != 0;
        bool fixedSize = (fieldFlags & kFieldFixed) != 0;
        type_code type = 0;
        uint32 count = 1;
        uint32 dataSize = 0;
        uint8 small = 0;
        if (!reader.Int32(&type))
            return B_BAD_DATA;
        if ((fieldFlags & kFieldSingle) == 0) {
            if (mini) {
                if (!reader.Byte(&small))
                    return B_BAD_DATA;
                count = small;
            } else if (!reader.Int32(&count)) {
                return B_BAD_DATA;
            }
        }
        if (mini) {
            if (!reader.Byte(&small))
                return B_BAD_DATA;
            dataSize = small;
        } else if (!reader.Int32(&dataSize)) {
            return B_BAD_DATA;
        }
        if (int32(count) <= 0 || int32(dataSize) < 0 || dataSize < count)
            return B_BAD_DATA;
        if (fixedSize && dataSize % count != 0)
            return B_BAD_DATA;
        uint8 nameLength = 0;
        const uint8* nameBytes = nullptr;
        const uint8* block = nullptr;
        if (!reader.Byte(&nameLength) || nameLength == 0 || !reader.Bytes(nameLength, &nameBytes))
            return B_BAD_DATA;
        const char* name = reinterpret_cast<const char*>(nameBytes);
        // A name is looked up as a C string, so it cannot hold a NUL.
        if (std::memchr(name, '\0', nameLength) != nullptr)
            return B_BAD_DATA;
        if (!reader.Bytes(dataSize, &block))
            return B_BAD_DATA;

        // A second record of a name appends to the first, as adding would.
        int32 found = fFields->Find(name, nameLength);
        size_t itemSize = fixedSize ? dataSize / count : 0;
        if (found >= 0) {
            const Fields::Entry& field = fFields->Entries()[found];
            if (field.type != type || field.fixedSize != fixedSize
                || (fixedSize && field.itemSize != itemSize)
                || field.count > std::numeric_limits<int32>::max() - int32(count))
                return B_BAD_DATA;
        }

        if (fixedSize) {
            const Fields::Entry* field = found >= 0 ? &fFields->Entries()[found] : nullptr;
            size_t room = Fields::AppendRoom(field, dataSize) + nameLength + 1;
            if (Fields::Prepare(fFields, found >= 0 ? 0 : 1, room, retired) != B_OK)
                return B_NO_MEMORY;
            uint32 position
                = found >= 0 ? uint32(found) : fFields->AddEntry(name, nameLength, type, true);
            char* items = fFields->Append(position, block, dataSize, int32(count));
            if (swap) {
                for (uint32 i = 0; i < count; i++)
                    SwapItem(type, items + size_t(i) * itemSize, itemSize);
            }
            continue;
        }

        if (found < 0) {
            if (Fields::Prepare(fFields, 1, nameLength + 1u, retired) != B_OK)
                return B_NO_MEMORY;
            found = int32(fFields->AddEntry(name, nameLength, type, false));
        }
        Reader items(block, dataSize, swap);
        for (uint32 i = 0; i < count; i++) {
            uint32 itemLength = 0;
            const uint8* bytes = nullptr;
            if (!items.Int32(&itemLength) || int32(itemLength) < 0
                || !items.Bytes(itemLength, &bytes))
                return B_BAD_DATA;
            size_t padding = AlignUp(4 + itemLength, kVariableItemAlignment) - 4 - itemLength;
            const uint8* unused = nullptr;
            // The last item's padding may be cut short.
            if (!items.Bytes(padding, &unused)) {
                if (i + 1 != count)
                    return B_BAD_DATA;
                (void)items.Bytes(dataSize - items.Position(), &unused);
            }
            if (type == B_MESSAGE_TYPE && LooksFlattened(bytes, itemLength)) {
                // Kept in this kit's own form; a damaged nested message damages this one.
                BMessage nested;
                status_t status = nested.ParseFlattened(bytes, itemLength, depth + 1);
                if (status != B_OK)
                    return status == B_NOT_A_MESSAGE ? B_BAD_DATA : status;
                ssize_t nestedSize = nested.FlattenedSize();
                if (nestedSize < 0)
                    return status_t(nestedSize);
                const Fields::Entry& field = fFields->Entries()[found];
                if (Fields::Prepare(
                        fFields, 0, Fields::AppendRoom(&field, size_t(nestedSize)), retired)
                    != B_OK)
                    return B_NO_MEMORY;
                char* item = fFields->Append(uint32(found), nullptr, size_t(nestedSize));
                status = nested.Flatten(item, nestedSize);
                if (status != B_OK)
                    return status;
                continue;
            }
            const Fields::Entry& field = fFields->Entries()[found];
            if (Fields::Prepare(fFields, 0, Fields::AppendRoom(&field, itemLength), retired)
                != B_OK)
                return B_NO_MEMORY;
            char* item = fFields->Append(uint32(found), bytes, itemLength);
            if (swap)
                SwapItem(type, item, itemLength);
        }
        if (items.Position() != dataSize)
            return B_BAD_DATA;
    }
    // The end marker is the message's last byte.
    if (reader.Position() != size)
        return B_BAD_DATA;

    if ((flags & kHeaderScripting) != 0) {
        fHasSpecifiers = true;
        int32 current = -1;
        status_t found = FindInt32(kCurrentSpecifierField, &current);
        if (found == B_OK)
            RemoveName(kCurrentSpecifierField);
        else if (found != B_NAME_NOT_FOUND)
            return B_BAD_DATA;
        fCurrentSpecifier = current;
    }
    return B_OK;
}
