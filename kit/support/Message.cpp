// The message's fields and its basic operations: construction, information, printing,
// adding, finding, replacing and removing items by their bytes, and scripting specifiers.
// The typed accessors are in MessageAccessors.cpp, the flattened form in
// MessageFlattening.cpp, the block of fields in MessagePrivate.h.
#include <Message.h>

#include <Point.h>

#include "MessagePrivate.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

using namespace kit_message_format;
using namespace kit_message_private;

namespace {

// Nested message bytes handed in raw are kept in the form this kit writes, which also
// proves them whole. Other bytes pass through untouched.
[[nodiscard]] status_t Canonical(
    type_code type, bool fixedSize, const void** data, size_t* size, std::string& storage)
{
    // Only variable-size message-typed bytes that look flattened are rewritten; fixed-size items
    // and other types keep the caller's pointer and size.
    if (type != B_MESSAGE_TYPE || fixedSize || !LooksFlattened(*data, *size))
        return B_OK;
    BMessage nested;
    // Damaged bytes are rejected here with the unflatten status before anything is stored.
    status_t status = nested.Unflatten(static_cast<const char*>(*data), ssize_t(*size));
    if (status != B_OK)
        return status;
    ssize_t flatSize = nested.FlattenedSize();
    // A negative flattened size is an error status and is passed on as is.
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

// #pragma mark - Construction

BMessage::BMessage() = default;

BMessage::BMessage(uint32 command)
    : what(command)
{
}

// The int is converted to uint32, which keeps the bit pattern of negative commands.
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
    // A null pointer leaves a default, empty message.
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
    // The new block is obtained before the old one is released, so when both messages already
    // share a block it is not released before it is shared again.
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
    // The previous message gets its own copy, since fOriginal is a unique_ptr and cannot be
    // shared.
    fOriginal = other.fOriginal ? std::make_unique<BMessage>(*other.fOriginal) : nullptr;
    fReplyChannel = other.fReplyChannel;
    return *this;
}

// #pragma mark - Information

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
    type_code* typeFound, int32* countFound) const
{
    const char* name = nullptr;
    // Forwards to the const char** overload and only casts the name pointer; nothing is copied
    // here.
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
    // Fields of the requested type are counted in storage order, and index picks the match at that
    // position; with field types A,B,A, type A and index 1, the third field is returned.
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
    // B_BAD_TYPE means that no field has the type, and B_BAD_INDEX means there are matches but not
    // index+1 of them.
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
    // On a miss the type and count outputs are zeroed, while fixedSize is left untouched.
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
    // Any type is answered from the stored field count without a scan.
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
    // The three lower bytes are checked from high to low; each must be a capital or an underscore,
    // so '_AB_' passes and '_Abc' fails.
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
    // Only the new name goes through ValidName; the old one only has to be non-null to be looked
    // up.
    if (oldName == nullptr || !ValidName(newName))
        return B_BAD_VALUE;
    const Fields::Entry* field = Fields::Lookup(fFields, oldName);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Renaming to the same name succeeds without touching storage, before the in-use check, which
    // would otherwise find the field itself.
    if (std::strcmp(oldName, newName) == 0)
        return B_OK;
    if (Fields::Lookup(fFields, newName) != nullptr)
        return B_NAME_IN_USE;
    // Only the entry's position is kept across Prepare, because Prepare can replace fFields, as
    // AddItem shows when it starts from no block.
    uint32 position = uint32(field - fFields->Entries());
    size_t length = std::strlen(newName);
    Fields::Retired retired;
    // No new entry is asked for, only room for the new name and its terminator.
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
    // A source counts as waiting only until a reply has been sent.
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
    // Any reply-related state counts, including having been marked a reply or having sent one.
    return fReplyPort >= 0 || fReplyTarget != B_NULL_TOKEN || fReplyTeam >= 0 || fReplyPreferred
        || fReplyRequired || fReplySent || fIsReply;
}

// #pragma mark - Printing

namespace {

void PrintItem(type_code type, const void* data, size_t size)
{
    // Copies the bytes into a value of the argument's type only when the size matches exactly, and
    // otherwise returns the zero that was passed in, so odd-sized items never read past their
    // data.
    auto read = [&](auto value) {
        if (size == sizeof(value))
            std::memcpy(&value, data, sizeof(value));
        return value;
    };
    switch (type) {
    case B_STRING_TYPE: {
        const char* text = static_cast<const char*>(data);
        // Prints the text only when its last byte is a terminator, so printf cannot run past the
        // item.
        if (size > 0 && text[size - 1] == '\0')
            std::printf("string(\"%s\", %zu bytes)\n", text, size);
        else
            std::printf("string(%zu damaged bytes)\n", size);
        break;
    }
    case B_INT8_TYPE:
        // Integers show twice, as unsigned hex and signed decimal; an int8 of -1 prints as 0xff or
        // -1.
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
        // Any nonzero first byte is true, and an empty item is false.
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
        // Coordinates stay zero unless the size is exactly 4 floats for a rect or 2 for a point.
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
        // A readable nested message prints in full, with its own header and closing brace.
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
        // Other types print their four code bytes from high to low, with unprintable bytes shown
        // as dots.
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
    // The command prints as four characters only if all are printable, otherwise as hex, so
    // 0x00000001 prints as BMessage(0x1).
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
            // Fields with several items add the index after the name.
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
    // Data may be null only for an empty item.
    if (!ValidName(name) || (data == nullptr && size > 0))
        return B_BAD_VALUE;
    // The flattened form counts items and bytes in 32 bits.
    constexpr size_t kLimit = size_t(std::numeric_limits<int32>::max()) / 2;
    // Oversized items fail as out of memory before any storage is touched.
    if (size > kLimit)
        return B_NO_MEMORY;

    size_t length = std::strlen(name);
    int32 found = fFields != nullptr ? fFields->Find(name, length) : -1;
    const Fields::Entry* field = found >= 0 ? &fFields->Entries()[found] : nullptr;
    if (field == nullptr) {
        // A new fixed-size field refuses an empty first item.
        if (fixedSize && size == 0)
            return B_BAD_VALUE;
    } else {
        // An existing field keeps its type and, when fixed-size, its item size; the fixedSize
        // argument is used only to create a field.
        if (field->type != type)
            return B_BAD_TYPE;
        if (field->fixedSize && size != field->itemSize)
            return B_BAD_VALUE;
        // Growth is refused when the field's bytes would pass the limit or its item count would
        // overflow int32.
        if (fFields->DataBytes(*field) + size > kLimit
            || field->count == std::numeric_limits<int32>::max())
            return B_NO_MEMORY;
    }

    Fields::Retired retired;
    // The room is the append cost plus, for a new field, its name and terminator, and Prepare also
    // reserves one new entry in that case.
    size_t room = Fields::AppendRoom(field, size) + (field == nullptr ? length + 1 : 0);
    status_t status = Fields::Prepare(fFields, field == nullptr ? 1 : 0, room, retired);
    if (status != B_OK)
        return status;
    // An existing field is reached by its index, because the entry pointer may be stale after
    // Prepare.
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
    // The index must name an existing item, from 0 to count-1.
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
    // ReplaceRoom is computed from the entry while it is still valid, and Replace then works by
    // position.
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
    // A negative byte count is rejected before the cast to size_t, where it would become a huge
    // size.
    if (numBytes < 0 || count < 0 || (data == nullptr && numBytes > 0))
        return B_BAD_VALUE;
    size_t size = size_t(numBytes);
    std::string storage;
    // storage has to outlive the AddItem call, since Canonical may point data into it.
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
    // Removing the only item removes the whole field, so no field is left with zero items.
    bool last = field->count == 1;
    Fields::Retired retired;
    // Removal also goes through Prepare, and any failure is returned before the block changes.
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
    // A block held by one reference is cleared in place; a shared one is released so other holders
    // keep their fields, and this message starts with none.
    if (fFields != nullptr && fFields->references.load(std::memory_order_acquire) == 1) {
        fFields->Clear();
    } else {
        Fields::Release(fFields);
        fFields = nullptr;
    }
    // Specifiers live in the fields, so their state is reset with them.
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
    // Both outputs are required; on failure *data becomes null and *numBytes is left as it was.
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
    // The field's fixedSize flag decides whether Canonical rewrites the bytes; for a missing name
    // it stays false, and ReplaceItem then reports the name as missing.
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
    // The bytes found are discarded, and only the status matters.
    return FindItem(name, type, index, &data, &size) == B_OK;
}

// #pragma mark - Scripting specifiers

status_t BMessage::AddSpecifier(const char* property)
{
    // Each specifier is its own message with a "property" string, stored by AddSpecifier(const
    // BMessage*).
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
    // A negative range is refused before anything is built.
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
    // Specifiers are appended under kSpecifiersField and the newest becomes current, so with three
    // stored, fCurrentSpecifier becomes 2.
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
    // The index must fall in 0..count-1 of the stored specifiers.
    if (GetInfo(kSpecifiersField, nullptr, &count) != B_OK || index < 0 || index >= count)
        return B_BAD_INDEX;
    fHasSpecifiers = true;
    fCurrentSpecifier = index;
    return B_OK;
}

status_t BMessage::GetCurrentSpecifier(
    int32* index, BMessage* specifier, int32* specifierWhat, const char** property) const
{
    // The index is written even when the call then fails, so callers see -1 once every specifier
    // has been popped.
    if (index != nullptr)
        *index = fCurrentSpecifier;
    if (!fHasSpecifiers || fCurrentSpecifier < 0)
        return B_BAD_SCRIPT_SYNTAX;
    // The property string would point into the found specifier message, so it is refused unless
    // the caller supplies that message to keep it alive.
    if (property != nullptr && specifier == nullptr)
        return B_BAD_VALUE;
    // When neither the specifier nor its what is wanted, only validity is reported.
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
    // Popping moves toward earlier specifiers without removing any; once the index reaches -1,
    // further pops fail.
    fCurrentSpecifier--;
    return B_OK;
}
