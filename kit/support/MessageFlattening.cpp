// The flattened form: its size, the writer (Flatten) and the reader (Unflatten and
// ParseFlattened, which reads the header, then each field, then each field's items).
#include <Message.h>

#include <DataIO.h>

#include "MessagePrivate.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

using namespace kit_message_format;
using namespace kit_message_private;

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

// Writes the parts of the flattened form; Flatten puts them together.
struct BMessage::Flattener {
    static void WriteHeader(const BMessage& message, Writer& writer, size_t size)
    {
        writer.Int32(kMagic);
        writer.Int32(0); // checksum, filled in below
        writer.Int32(uint32(size));
        writer.Int32(message.what);
        bool hasTarget = message.fTarget != B_NULL_TOKEN || message.fPreferred;
        bool hasReply = message.HasReplyInfo();
        uint8 flags = kHeaderValid;
        flags |= hasTarget ? kHeaderHasTarget : 0;
        flags |= hasReply ? kHeaderHasReply : 0;
        flags |= message.fHasSpecifiers ? kHeaderScripting : 0;
        writer.Byte(flags);
        if (hasTarget)
            writer.Int32(uint32(message.fPreferred ? B_PREFERRED_TOKEN : message.fTarget));
        if (hasReply) {
            writer.Int32(uint32(message.fReplyPort));
            writer.Int32(uint32(message.fReplyTarget));
            writer.Int32(uint32(message.fReplyTeam));
            writer.Byte(message.fReplyPreferred ? 1 : 0);
            writer.Byte(message.fReplyRequired ? 1 : 0);
            writer.Byte(message.fReplySent ? 1 : 0);
            writer.Byte(message.fIsReply ? 1 : 0);
        }
        uint32 checksum
            = HeaderChecksum(reinterpret_cast<const uint8*>(writer.At(8)), writer.Size() - 8);
        checksum = B_HOST_TO_LENDIAN_INT32(checksum);
        std::memcpy(writer.At(4), &checksum, 4);
    }

    // The current specifier travels as a field of its own, written first.
    static void WriteCurrentSpecifier(const BMessage& message, Writer& writer)
    {
        writer.Byte(kFieldValid | kFieldMini | kFieldFixed | kFieldSingle);
        writer.Int32(B_INT32_TYPE);
        writer.Byte(4);
        writer.Byte(uint8(std::strlen(kCurrentSpecifierField)));
        writer.Bytes(kCurrentSpecifierField, std::strlen(kCurrentSpecifierField));
        writer.Int32(uint32(message.fCurrentSpecifier));
    }

    // Writes one field: its flags, type, count and size, name, then its items. Returns
    // false when fixed-size items no longer fit, which ends the writing.
    static bool WriteField(const Fields& fields, const Fields::Entry& field, Writer& writer)
    {
        size_t dataSize = fields.FlatDataSize(field);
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
        writer.Bytes(fields.Name(field), field.nameLength);
        if (field.fixedSize)
            return WriteFixedItems(fields, field, writer);
        WriteVariableItems(fields, field, writer);
        return true;
    }

    // The items lie back to back, as the flattened form has them.
    static bool WriteFixedItems(const Fields& fields, const Fields::Entry& field, Writer& writer)
    {
        const void* data = nullptr;
        size_t itemSize = 0;
        fields.ItemAt(field, 0, &data, &itemSize);
        char* out = writer.Reserve(field.size);
        if (out == nullptr)
            return false;
        std::memcpy(out, data, field.size);
        if (B_HOST_IS_BENDIAN) {
            for (int32 i = 0; i < field.count; i++)
                SwapItem(field.type, out + size_t(i) * itemSize, itemSize);
        }
        return true;
    }

    // Each item is its size, its bytes, and padding up to kVariableItemAlignment.
    static void WriteVariableItems(const Fields& fields, const Fields::Entry& field, Writer& writer)
    {
        for (int32 i = 0; i < field.count; i++) {
            const void* data = nullptr;
            size_t itemSize = 0;
            fields.ItemAt(field, i, &data, &itemSize);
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
};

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
    Flattener::WriteHeader(*this, writer, size_t(needed));
    if (fHasSpecifiers)
        Flattener::WriteCurrentSpecifier(*this, writer);
    uint32 count = fFields != nullptr ? fFields->count : 0;
    for (uint32 position = 0; position < count; position++) {
        const Fields::Entry& field = fFields->Entries()[position];
        if (IsHiddenField(fFields->Name(field), field.nameLength))
            continue;
        if (!Flattener::WriteField(*fFields, field, writer))
            break;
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

// Reads a flattened message into an empty one: the header first, then each field, each
// field's items, and last the current specifier of a scripting message. Blocks a write
// replaces are kept until the whole message is read.
struct BMessage::Parser {
public:
    Parser(BMessage& message, int depth)
        : fMessage(message)
        , fDepth(depth)
    {
    }

    // Checks the magic and the stated size, then reads the header and proves its checksum.
    [[nodiscard]] status_t ReadHeader(const uint8* data, size_t length)
    {
        if (length < 4)
            return B_NOT_A_MESSAGE;
        uint32 magic = 0;
        std::memcpy(&magic, data, 4);
        if (magic != kMagic && magic != kit_swap_int32(kMagic))
            return B_NOT_A_MESSAGE;
        fSwap = magic != kMagic;

        Reader header(data, length, fSwap);
        uint32 checksum = 0;
        if (!header.Int32(&magic) || !header.Int32(&checksum) || !header.Int32(&fSize))
            return B_BAD_DATA;
        // Everything below reads within the stated size only; bytes after it are not ours.
        if (int32(fSize) < kMinimumSize || fSize > length)
            return B_BAD_DATA;
        fReader = Reader(data, fSize, fSwap);
        uint32 skipped = 0;
        if (!fReader.Int32(&skipped) || !fReader.Int32(&skipped) || !fReader.Int32(&skipped)
            || !fReader.Int32(&fMessage.what) || !fReader.Byte(&fFlags))
            return B_BAD_DATA;
        if ((fFlags & kHeaderHasTarget) != 0 && !ReadTarget())
            return B_BAD_DATA;
        if ((fFlags & kHeaderHasReply) != 0 && !ReadReplyInfo())
            return B_BAD_DATA;
        if (HeaderChecksum(data + 8, fReader.Position() - 8) != checksum)
            return B_NOT_A_MESSAGE;
        return B_OK;
    }

    // Reads the fields up to the end marker, which is the message's last byte.
    [[nodiscard]] status_t ReadFields()
    {
        // The names and items take about as much room as the flattened fields.
        if (fSize - fReader.Position() > 1
            && Fields::Prepare(fMessage.fFields, 0, fSize - fReader.Position(), fRetired) != B_OK)
            return B_NO_MEMORY;
        while (true) {
            uint8 fieldFlags = 0;
            if (!fReader.Byte(&fieldFlags))
                return B_BAD_DATA;
            if (fieldFlags == 0)
                break;
            status_t status = ReadField(fieldFlags);
            if (status != B_OK)
                return status;
        }
        if (fReader.Position() != fSize)
            return B_BAD_DATA;
        if ((fFlags & kHeaderScripting) != 0)
            return ReadCurrentSpecifier();
        return B_OK;
    }

private:
    [[nodiscard]] bool ReadTarget()
    {
        uint32 target = 0;
        if (!fReader.Int32(&target))
            return false;
        fMessage.fTarget = int32(target);
        if (fMessage.fTarget == B_PREFERRED_TOKEN) {
            fMessage.fPreferred = true;
            fMessage.fTarget = B_NULL_TOKEN;
        }
        return true;
    }

    [[nodiscard]] bool ReadReplyInfo()
    {
        uint32 port = 0;
        uint32 target = 0;
        uint32 team = 0;
        uint8 states[4] = {};
        if (!fReader.Int32(&port) || !fReader.Int32(&target) || !fReader.Int32(&team))
            return false;
        for (uint8& state : states) {
            if (!fReader.Byte(&state))
                return false;
        }
        fMessage.fReplyPort = port_id(port);
        fMessage.fReplyTarget = int32(target);
        fMessage.fReplyTeam = team_id(team);
        fMessage.fReplyPreferred = states[0] != 0;
        fMessage.fReplyRequired = states[1] != 0;
        fMessage.fReplySent = states[2] != 0;
        fMessage.fIsReply = states[3] != 0;
        return true;
    }

    // Reads one field after its flags: type, count, size, name and the block of its items.
    [[nodiscard]] status_t ReadField(uint8 fieldFlags)
    {
        if ((fieldFlags & kFieldValid) == 0)
            return B_BAD_DATA;
        bool mini = (fieldFlags & kFieldMini) != 0;
        bool fixedSize = (fieldFlags & kFieldFixed) != 0;
        type_code type = 0;
        uint32 count = 1;
        uint32 dataSize = 0;
        uint8 small = 0;
        if (!fReader.Int32(&type))
            return B_BAD_DATA;
        if ((fieldFlags & kFieldSingle) == 0) {
            if (mini) {
                if (!fReader.Byte(&small))
                    return B_BAD_DATA;
                count = small;
            } else if (!fReader.Int32(&count)) {
                return B_BAD_DATA;
            }
        }
        if (mini) {
            if (!fReader.Byte(&small))
                return B_BAD_DATA;
            dataSize = small;
        } else if (!fReader.Int32(&dataSize)) {
            return B_BAD_DATA;
        }
        if (int32(count) <= 0 || int32(dataSize) < 0 || dataSize < count)
            return B_BAD_DATA;
        if (fixedSize && dataSize % count != 0)
            return B_BAD_DATA;
        uint8 nameLength = 0;
        const uint8* nameBytes = nullptr;
        const uint8* block = nullptr;
        if (!fReader.Byte(&nameLength) || nameLength == 0 || !fReader.Bytes(nameLength, &nameBytes))
            return B_BAD_DATA;
        const char* name = reinterpret_cast<const char*>(nameBytes);
        // A name is looked up as a C string, so it cannot hold a NUL.
        if (std::memchr(name, '\0', nameLength) != nullptr)
            return B_BAD_DATA;
        if (!fReader.Bytes(dataSize, &block))
            return B_BAD_DATA;

        // A second record of a name appends to the first, as adding would.
        int32 found = fMessage.fFields->Find(name, nameLength);
        size_t itemSize = fixedSize ? dataSize / count : 0;
        if (found >= 0) {
            const Fields::Entry& field = fMessage.fFields->Entries()[found];
            if (field.type != type || field.fixedSize != fixedSize
                || (fixedSize && field.itemSize != itemSize)
                || field.count > std::numeric_limits<int32>::max() - int32(count))
                return B_BAD_DATA;
        }
        if (fixedSize)
            return ReadFixedItems(found, name, nameLength, type, block, dataSize, count);
        if (found < 0) {
            if (Fields::Prepare(fMessage.fFields, 1, nameLength + 1u, fRetired) != B_OK)
                return B_NO_MEMORY;
            found = int32(fMessage.fFields->AddEntry(name, nameLength, type, false));
        }
        return ReadVariableItems(uint32(found), type, block, dataSize, count);
    }

    // Fixed-size items lie back to back and are taken in one piece.
    [[nodiscard]] status_t ReadFixedItems(int32 found, const char* name, uint8 nameLength,
        type_code type, const uint8* block, uint32 dataSize, uint32 count)
    {
        Fields*& fields = fMessage.fFields;
        size_t itemSize = dataSize / count;
        const Fields::Entry* field = found >= 0 ? &fields->Entries()[found] : nullptr;
        size_t room = Fields::AppendRoom(field, dataSize) + nameLength + 1;
        if (Fields::Prepare(fields, found >= 0 ? 0 : 1, room, fRetired) != B_OK)
            return B_NO_MEMORY;
        uint32 position
            = found >= 0 ? uint32(found) : fields->AddEntry(name, nameLength, type, true);
        char* items = fields->Append(position, block, dataSize, int32(count));
        if (fSwap) {
            for (uint32 i = 0; i < count; i++)
                SwapItem(type, items + size_t(i) * itemSize, itemSize);
        }
        return B_OK;
    }

    // Variable-size items are each a size, the bytes and padding, and are taken one by one.
    [[nodiscard]] status_t ReadVariableItems(
        uint32 position, type_code type, const uint8* block, uint32 dataSize, uint32 count)
    {
        Reader items(block, dataSize, fSwap);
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
            status_t status = type == B_MESSAGE_TYPE && LooksFlattened(bytes, itemLength)
                ? ReadNestedMessage(position, bytes, itemLength)
                : ReadItem(position, type, bytes, itemLength);
            if (status != B_OK)
                return status;
        }
        if (items.Position() != dataSize)
            return B_BAD_DATA;
        return B_OK;
    }

    [[nodiscard]] status_t ReadItem(
        uint32 position, type_code type, const uint8* bytes, uint32 itemLength)
    {
        Fields*& fields = fMessage.fFields;
        const Fields::Entry& field = fields->Entries()[position];
        if (Fields::Prepare(fields, 0, Fields::AppendRoom(&field, itemLength), fRetired) != B_OK)
            return B_NO_MEMORY;
        char* item = fields->Append(position, bytes, itemLength);
        if (fSwap)
            SwapItem(type, item, itemLength);
        return B_OK;
    }

    // A nested message is kept in this kit's own form; a damaged one damages this message.
    [[nodiscard]] status_t ReadNestedMessage(uint32 position, const uint8* bytes, uint32 itemLength)
    {
        BMessage nested;
        status_t status = nested.ParseFlattened(bytes, itemLength, fDepth + 1);
        if (status != B_OK)
            return status == B_NOT_A_MESSAGE ? B_BAD_DATA : status;
        ssize_t nestedSize = nested.FlattenedSize();
        if (nestedSize < 0)
            return status_t(nestedSize);
        Fields*& fields = fMessage.fFields;
        const Fields::Entry& field = fields->Entries()[position];
        if (Fields::Prepare(fields, 0, Fields::AppendRoom(&field, size_t(nestedSize)), fRetired)
            != B_OK)
            return B_NO_MEMORY;
        char* item = fields->Append(position, nullptr, size_t(nestedSize));
        return nested.Flatten(item, nestedSize);
    }

    // The current specifier of a scripting message travels as a field; it is taken out of
    // the fields again.
    [[nodiscard]] status_t ReadCurrentSpecifier()
    {
        fMessage.fHasSpecifiers = true;
        int32 current = -1;
        status_t found = fMessage.FindInt32(kCurrentSpecifierField, &current);
        if (found == B_OK)
            fMessage.RemoveName(kCurrentSpecifierField);
        else if (found != B_NAME_NOT_FOUND)
            return B_BAD_DATA;
        fMessage.fCurrentSpecifier = current;
        return B_OK;
    }

    BMessage& fMessage;
    int fDepth;
    bool fSwap = false;
    uint8 fFlags = 0;
    uint32 fSize = 0;
    Reader fReader { nullptr, 0, false };
    Fields::Retired fRetired;
};

status_t BMessage::ParseFlattened(const uint8* data, size_t length, int depth)
{
    if (depth > kMaximumDepth)
        return B_BAD_DATA;
    Parser parser(*this, depth);
    status_t status = parser.ReadHeader(data, length);
    if (status != B_OK)
        return status;
    return parser.ReadFields();
}
