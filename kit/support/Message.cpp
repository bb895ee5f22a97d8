#include <Message.h>

#include <ByteOrder.h>
#include <DataIO.h>
#include <Entry.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include "MessageFormat.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace kit_message_format;

namespace {

// Variable-size items sit at offsets aligned to this, so FindData hands out pointers a
// caller may read any scalar through.
constexpr size_t kItemAlignment = 8;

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

// The fields of a message, in insertion order, with an index by name.
struct BMessage::Fields {
    struct Field {
        std::string name;
        type_code type = 0;
        bool fixedSize = false;
        size_t itemSize = 0; // fixed-size fields only
        int32 count = 0;
        std::string data;
        // Variable-size fields only: offset and size of each item in `data`.
        std::vector<std::pair<size_t, size_t>> items;

        void ItemAt(int32 index, const void** item, size_t* size) const
        {
            if (fixedSize) {
                *item = data.data() + size_t(index) * itemSize;
                *size = itemSize;
            } else {
                *item = data.data() + items[size_t(index)].first;
                *size = items[size_t(index)].second;
            }
        }

        void Append(const void* item, size_t size)
        {
            if (fixedSize) {
                data.append(static_cast<const char*>(item), size);
            } else {
                size_t offset = AlignUp(data.size(), kItemAlignment);
                data.resize(offset);
                data.append(static_cast<const char*>(item), size);
                items.emplace_back(offset, size);
            }
            count++;
        }

        // Replaces (or, with a null item, removes) one variable-size item, moving the
        // items after it.
        void Splice(int32 index, const void* item, size_t size)
        {
            std::string rebuilt;
            std::vector<std::pair<size_t, size_t>> offsets;
            rebuilt.reserve(data.size() + size);
            for (int32 i = 0; i < count; i++) {
                const char* bytes = data.data() + items[size_t(i)].first;
                size_t length = items[size_t(i)].second;
                if (i == index) {
                    if (item == nullptr)
                        continue;
                    bytes = static_cast<const char*>(item);
                    length = size;
                }
                size_t offset = AlignUp(rebuilt.size(), kItemAlignment);
                rebuilt.resize(offset);
                rebuilt.append(bytes, length);
                offsets.emplace_back(offset, length);
            }
            data = std::move(rebuilt);
            items = std::move(offsets);
            count = int32(items.size());
        }
    };

    Field* Find(const char* name)
    {
        auto found = index.find(name);
        return found == index.end() ? nullptr : &list[found->second];
    }

    const Field* Find(const char* name) const
    {
        auto found = index.find(name);
        return found == index.end() ? nullptr : &list[found->second];
    }

    Field& Add(const char* name, type_code type, bool fixedSize)
    {
        index.emplace(name, list.size());
        Field& field = list.emplace_back();
        field.name = name;
        field.type = type;
        field.fixedSize = fixedSize;
        return field;
    }

    void Remove(const char* name)
    {
        auto found = index.find(name);
        if (found == index.end())
            return;
        list.erase(list.begin() + std::ptrdiff_t(found->second));
        index.clear();
        for (size_t i = 0; i < list.size(); i++)
            index.emplace(list[i].name, i);
    }

    std::vector<Field> list;
    std::unordered_map<std::string, size_t> index;
};

// #pragma mark - Construction

BMessage::BMessage()
    : fFields(std::make_unique<Fields>())
{
}

BMessage::BMessage(uint32 command)
    : what(command)
    , fFields(std::make_unique<Fields>())
{
}

BMessage::BMessage(int command)
    : BMessage(uint32(command))
{
}

BMessage::BMessage(const BMessage& other)
    : fFields(std::make_unique<Fields>())
{
    *this = other;
}

BMessage::BMessage(const BMessage* other)
    : fFields(std::make_unique<Fields>())
{
    if (other != nullptr)
        *this = *other;
}

BMessage::~BMessage() = default;

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    what = other.what;
    *fFields = *other.fFields;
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
    for (const Fields::Field& field : fFields->list) {
        if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
            continue;
        if (seen++ != index)
            continue;
        if (nameFound != nullptr)
            *nameFound = field.name.c_str();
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
    const Fields::Field* field = fFields->Find(name);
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
    if (type == B_ANY_TYPE)
        return int32(fFields->list.size());
    int32 count = 0;
    for (const Fields::Field& field : fFields->list)
        count += field.type == type ? 1 : 0;
    return count;
}

bool BMessage::IsEmpty() const
{
    return fFields->list.empty();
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
    Fields::Field* field = fFields->Find(oldName);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (std::strcmp(oldName, newName) == 0)
        return B_OK;
    if (fFields->Find(newName) != nullptr)
        return B_NAME_IN_USE;
    size_t position = fFields->index[oldName];
    fFields->index.erase(oldName);
    field->name = newName;
    fFields->index.emplace(newName, position);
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
    for (const Fields::Field& field : fFields->list) {
        for (int32 i = 0; i < field.count; i++) {
            const void* data = nullptr;
            size_t size = 0;
            field.ItemAt(i, &data, &size);
            if (field.count > 1)
                std::printf("        %s[%" PRId32 "] = ", field.name.c_str(), i);
            else
                std::printf("        %s = ", field.name.c_str());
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

    Fields::Field* field = fFields->Find(name);
    if (field == nullptr) {
        if (fixedSize && size == 0)
            return B_BAD_VALUE;
        field = &fFields->Add(name, type, fixedSize);
        field->itemSize = size;
    } else {
        if (field->type != type)
            return B_BAD_TYPE;
        if (field->fixedSize && size != field->itemSize)
            return B_BAD_VALUE;
        if (field->data.size() + size > kLimit || field->count == std::numeric_limits<int32>::max())
            return B_NO_MEMORY;
    }
    field->Append(data, size);
    return B_OK;
}

status_t BMessage::FindItem(
    const char* name, type_code type, int32 index, const void** data, size_t* size) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const Fields::Field* field = fFields->Find(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    field->ItemAt(index, data, size);
    return B_OK;
}

status_t BMessage::ReplaceItem(
    const char* name, type_code type, int32 index, const void* data, size_t size)
{
    if (name == nullptr || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    Fields::Field* field = fFields->Find(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    if (field->fixedSize) {
        if (size != field->itemSize)
            return B_BAD_VALUE;
        std::memcpy(field->data.data() + size_t(index) * size, data, size);
        return B_OK;
    }
    field->Splice(index, data != nullptr ? data : "", size);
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
    Fields::Field* field = fFields->Find(name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    if (field->count == 1) {
        fFields->Remove(name);
        return B_OK;
    }
    if (field->fixedSize) {
        field->data.erase(size_t(index) * field->itemSize, field->itemSize);
        field->count--;
    } else {
        field->Splice(index, nullptr, 0);
    }
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    if (fFields->Find(name) == nullptr)
        return B_NAME_NOT_FOUND;
    fFields->Remove(name);
    return B_OK;
}

status_t BMessage::MakeEmpty()
{
    fFields->list.clear();
    fFields->index.clear();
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

// Appends numbers in the order the kit writes (little-endian) and bytes as they are.
class Writer {
public:
    explicit Writer(std::string& out)
        : fOut(out)
    {
    }

    void Byte(uint8 value) { fOut.push_back(char(value)); }
    void Int32(uint32 value)
    {
        value = B_HOST_TO_LENDIAN_INT32(value);
        fOut.append(reinterpret_cast<const char*>(&value), 4);
    }
    void Bytes(const void* data, size_t size) { fOut.append(static_cast<const char*>(data), size); }
    void Zeros(size_t count) { fOut.append(count, '\0'); }
    size_t Size() const { return fOut.size(); }
    char* At(size_t offset) { return fOut.data() + offset; }

private:
    std::string& fOut;
};

size_t FieldDataSize(const std::pair<size_t, size_t>* items, int32 count)
{
    size_t total = 0;
    for (int32 i = 0; i < count; i++)
        total += AlignUp(4 + items[i].second, kVariableItemAlignment);
    return total;
}

} // namespace

// In a scripting message the current specifier's field is the kit's own; a field of that
// name added by hand would clash with it when read back, so it does not travel.
bool BMessage::IsHiddenField(const std::string& name) const
{
    return fHasSpecifiers && name == kCurrentSpecifierField;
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
    for (const Fields::Field& field : fFields->list) {
        if (IsHiddenField(field.name))
            continue;
        size_t dataSize
            = field.fixedSize ? field.data.size() : FieldDataSize(field.items.data(), field.count);
        bool mini = field.count <= 255 && dataSize <= 255;
        size += 1 + 4;
        if (field.count != 1)
            size += mini ? 1 : 4;
        size += mini ? 1 : 4;
        size += 1 + field.name.size() + dataSize;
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

    std::string flat;
    flat.reserve(size_t(needed));
    Writer writer(flat);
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

    std::string item;
    for (const Fields::Field& field : fFields->list) {
        if (IsHiddenField(field.name))
            continue;
        size_t dataSize
            = field.fixedSize ? field.data.size() : FieldDataSize(field.items.data(), field.count);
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
        writer.Byte(uint8(field.name.size()));
        writer.Bytes(field.name.data(), field.name.size());
        for (int32 i = 0; i < field.count; i++) {
            const void* data = nullptr;
            size_t itemSize = 0;
            field.ItemAt(i, &data, &itemSize);
            item.assign(static_cast<const char*>(data), itemSize);
            if (B_HOST_IS_BENDIAN)
                SwapItem(field.type, item.data(), item.size());
            if (field.fixedSize) {
                writer.Bytes(item.data(), item.size());
            } else {
                writer.Int32(uint32(itemSize));
                writer.Bytes(item.data(), item.size());
                writer.Zeros(AlignUp(4 + itemSize, kVariableItemAlignment) - 4 - itemSize);
            }
        }
    }
    writer.Byte(0);

    if (writer.Size() != size_t(needed))
        return B_ERROR;
    std::memcpy(buffer, flat.data(), flat.size());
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

    std::string item;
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
        std::string name(reinterpret_cast<const char*>(nameBytes), nameLength);
        // A name is looked up as a C string, so it cannot hold a NUL.
        if (name.find('\0') != std::string::npos)
            return B_BAD_DATA;
        if (!reader.Bytes(dataSize, &block))
            return B_BAD_DATA;

        // A second record of a name appends to the first, as adding would.
        Fields::Field* field = fFields->Find(name.c_str());
        size_t itemSize = fixedSize ? dataSize / count : 0;
        if (field == nullptr) {
            field = &fFields->Add(name.c_str(), type, fixedSize);
            field->itemSize = itemSize;
        } else if (field->type != type || field->fixedSize != fixedSize
            || field->itemSize != itemSize
            || field->count > std::numeric_limits<int32>::max() - int32(count)) {
            return B_BAD_DATA;
        }

        if (fixedSize) {
            for (uint32 i = 0; i < count; i++) {
                item.assign(reinterpret_cast<const char*>(block) + size_t(i) * itemSize, itemSize);
                if (swap)
                    SwapItem(type, item.data(), item.size());
                field->Append(item.data(), item.size());
            }
            continue;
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
            item.assign(reinterpret_cast<const char*>(bytes), itemLength);
            if (type == B_MESSAGE_TYPE && LooksFlattened(item.data(), item.size())) {
                // Kept in this kit's own form; a damaged nested message damages this one.
                BMessage nested;
                status_t status = nested.ParseFlattened(
                    reinterpret_cast<const uint8*>(item.data()), item.size(), depth + 1);
                if (status != B_OK)
                    return status == B_NOT_A_MESSAGE ? B_BAD_DATA : status;
                ssize_t nestedSize = nested.FlattenedSize();
                if (nestedSize < 0)
                    return status_t(nestedSize);
                item.resize(size_t(nestedSize));
                status = nested.Flatten(item.data(), nestedSize);
                if (status != B_OK)
                    return status;
            } else if (swap) {
                SwapItem(type, item.data(), item.size());
            }
            field->Append(item.data(), item.size());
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
