// The typed accessors: Add, Find, Replace and Has for every kind of item. Each operation is
// one template in BMessage::Typed; each kind of item says how its values become item bytes
// and back.
#include <Message.h>

#include <Entry.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>

#include "MessageFormat.h"

#include <cstring>
#include <string>

using namespace kit_message_format;

namespace {

// A kind of item: its type code, whether its items all have one size, where Encode
// builds the bytes of a value (Storage), and Decode, which reads a value back from an
// item's bytes. Failed gives the status of a look-up that found no value, after clearing
// what the kind clears then.
struct ItemKind {
    // The default used by every kind except StringItem: it passes the look-up's status through and
    // leaves the caller's output as it was. For example, a failed FindInt32 leaves the caller's
    // int32 holding whatever it held before. Typed::Find calls Kind::Failed on each failure, so
    // each kind inherits from ItemKind to get this fallback.
    template <typename Out> static status_t Failed(status_t status, Out* /*value*/)
    {
        return status;
    }
};

// Numbers are kept as they are in memory, one size per type.
template <typename T, type_code Code> struct ScalarItem : ItemKind {
    using Value = T;
    using Storage = T;
    // The type code the item is added, found, replaced and checked under; Typed passes it to
    // AddItem, FindItem, ReplaceItem and HasData.
    static constexpr type_code kType = Code;
    static constexpr bool kFixedSize = true;

    // Encode copies the value into storage owned by the caller (the Typed template's local), so
    // `data` stays valid until AddItem or ReplaceItem has taken its copy. Example: AddInt32("n",
    // 5) leaves storage at 5, data pointing at it and size 4.
    static status_t Encode(T value, Storage& storage, const void** data, size_t* size)
    {
        storage = value;
        *data = &storage;
        *size = sizeof(storage);
        return B_OK;
    }

    // Only an item of exactly sizeof(T) bytes is accepted, so a 2-byte item is never read as a
    // 4-byte int32. memcpy does not need the item bytes to be aligned for T.
    static status_t Decode(const void* data, size_t size, T* value)
    {
        if (size != sizeof(T))
            return B_BAD_DATA;
        std::memcpy(value, data, sizeof(T));
        return B_OK;
    }
};

using Int8Item = ScalarItem<int8, B_INT8_TYPE>;
using Int16Item = ScalarItem<int16, B_INT16_TYPE>;
using Int32Item = ScalarItem<int32, B_INT32_TYPE>;
using Int64Item = ScalarItem<int64, B_INT64_TYPE>;
using FloatItem = ScalarItem<float, B_FLOAT_TYPE>;
using DoubleItem = ScalarItem<double, B_DOUBLE_TYPE>;

// A bool is one byte in the flattened form whatever the compiler's bool is.
struct BoolItem : ItemKind {
    using Value = bool;
    using Storage = uint8;
    static constexpr type_code kType = B_BOOL_TYPE;
    static constexpr bool kFixedSize = true;

    // Always one byte, 1 or 0, so the item's size does not depend on sizeof(bool).
    static status_t Encode(bool value, Storage& storage, const void** data, size_t* size)
    {
        storage = value ? 1 : 0;
        *data = &storage;
        *size = 1;
        return B_OK;
    }

    // Items longer than one byte are accepted, and the loop ORs all their bytes: a 4-byte item
    // {0,0,1,0} reads true and {0,0,0,0} reads false. An empty item is rejected.
    static status_t Decode(const void* data, size_t size, bool* value)
    {
        if (size < 1)
            return B_BAD_DATA;
        // Any non-zero byte reads as true.
        bool result = false;
        for (size_t i = 0; i < size; i++)
            result = result || static_cast<const uint8*>(data)[i] != 0;
        *value = result;
        return B_OK;
    }
};

// A pointer item holds only the address as a number, which has meaning only in the address space
// that wrote it.
struct PointerItem : ItemKind {
    using Value = const void*;
    using Storage = const void*;
    static constexpr type_code kType = B_POINTER_TYPE;
    static constexpr bool kFixedSize = true;

    // The item is sizeof(const void*) bytes wide, so 8 on a 64-bit build and 4 on a 32-bit one.
    static status_t Encode(const void* pointer, Storage& storage, const void** data, size_t* size)
    {
        storage = pointer;
        *data = &storage;
        *size = sizeof(storage);
        return B_OK;
    }

    // Both widths are accepted whatever the host's pointer width is. A 4-byte value is
    // zero-extended. An 8-byte value is converted to uintptr_t, so on a 32-bit build only its low
    // 32 bits are kept.
    static status_t Decode(const void* data, size_t size, void** pointer)
    {
        // Messages from a 32-bit writer carry 4-byte pointers.
        uintptr_t value = 0;
        // Example: the 4 bytes holding 0x1000 give the pointer 0x1000 with its upper bits zero.
        if (size == 4) {
            uint32 narrow = 0;
            std::memcpy(&narrow, data, 4);
            value = narrow;
        } else if (size == 8) {
            uint64 wide = 0;
            std::memcpy(&wide, data, 8);
            value = uintptr_t(wide);
        } else {
            // Any size other than 4 or 8 is B_BAD_DATA, and *pointer is left as it was.
            return B_BAD_DATA;
        }
        *pointer = reinterpret_cast<void*>(value);
        return B_OK;
    }
};

// Rectangles and points travel as their floats, left, top, right, bottom and x, y.
template <size_t Count> struct FloatsStorage {
    // The item is exactly sizeof(values) bytes: 16 for a rectangle and 8 for a point. Decode
    // checks those sizes.
    float values[Count];
};

// Stores its four coordinates as plain floats, with no header.
struct RectItem : ItemKind {
    using Value = BRect;
    using Storage = FloatsStorage<4>;
    static constexpr type_code kType = B_RECT_TYPE;
    static constexpr bool kFixedSize = true;

    // Example: BRect(0, 0, 99, 49) becomes the 16 bytes of {0, 0, 99, 49}, in the order left, top,
    // right, bottom.
    static status_t Encode(BRect rect, Storage& storage, const void** data, size_t* size)
    {
        storage = { { rect.left, rect.top, rect.right, rect.bottom } };
        *data = storage.values;
        *size = sizeof(storage.values);
        return B_OK;
    }

    // Reads the floats back in the order Encode wrote them. Set is reached only after the size
    // check, so on failure *rect is left untouched.
    static status_t Decode(const void* data, size_t size, BRect* rect)
    {
        float values[4] = {};
        // Any size but 16 bytes is rejected before anything is copied.
        if (size != sizeof(values))
            return B_BAD_DATA;
        std::memcpy(values, data, size);
        rect->Set(values[0], values[1], values[2], values[3]);
        return B_OK;
    }
};

// Stores x and then y as plain floats.
struct PointItem : ItemKind {
    using Value = BPoint;
    using Storage = FloatsStorage<2>;
    static constexpr type_code kType = B_POINT_TYPE;
    static constexpr bool kFixedSize = true;

    // Example: BPoint(3, 4) becomes the 8 bytes of {3, 4}.
    static status_t Encode(BPoint point, Storage& storage, const void** data, size_t* size)
    {
        storage = { { point.x, point.y } };
        *data = storage.values;
        *size = sizeof(storage.values);
        return B_OK;
    }

    // Accepts exactly 8 bytes. Otherwise it returns B_BAD_DATA and *point keeps its old value.
    static status_t Decode(const void* data, size_t size, BPoint* point)
    {
        float values[2] = {};
        if (size != sizeof(values))
            return B_BAD_DATA;
        std::memcpy(values, data, size);
        point->Set(values[0], values[1]);
        return B_OK;
    }
};

// Strings are stored with their terminating NUL, as the flattened form has them.
struct StringItem : ItemKind {
    using Value = const char*;
    // Empty because Encode points `data` straight at the caller's characters. AddItem or
    // ReplaceItem reads them before the call returns.
    struct Storage { };
    static constexpr type_code kType = B_STRING_TYPE;
    static constexpr bool kFixedSize = false;

    // A null string is refused before strlen could read through it. The size counts the NUL: "abc"
    // gives 4 bytes, and "" gives 1.
    static status_t Encode(const char* string, Storage&, const void** data, size_t* size)
    {
        if (string == nullptr)
            return B_BAD_VALUE;
        *data = string;
        *size = std::strlen(string) + 1;
        return B_OK;
    }

    // Only the last byte is checked, so an item "ab\0c\0" passes, and readers see "ab" because C
    // strings stop at the first NUL. The pointer handed out points into the item's bytes.
    static status_t Decode(const void* data, size_t size, const char** string)
    {
        // An item from outside may lack its NUL; handing it out would let readers run off it.
        if (size == 0 || static_cast<const char*>(data)[size - 1] != '\0')
            return B_BAD_DATA;
        *string = static_cast<const char*>(data);
        return B_OK;
    }

    // Uses the same NUL check as the pointer form, then copies the text into the BString. If the
    // check fails, the BString is left unchanged, because the inherited Failed is used for this
    // type.
    static status_t Decode(const void* data, size_t size, BString* string)
    {
        const char* text = nullptr;
        status_t status = Decode(data, size, &text);
        if (status != B_OK)
            return status;
        string->SetTo(text);
        return B_OK;
    }

    using ItemKind::Failed;
    // For the const char** forms, a failure also sets the output to null, so a caller that ignores
    // the status still gets null. The non-template overload is the exact match here and is chosen
    // over ItemKind::Failed, which the using-declaration keeps visible for other types.
    static status_t Failed(status_t status, const char** string)
    {
        *string = nullptr;
        return status;
    }
};

// An entry_ref is its device (int32), folder (int64) and leaf name with its NUL.
struct RefItem : ItemKind {
    using Value = const entry_ref*;
    using Storage = std::string;
    // The layout: device in the first 4 bytes, directory in the next 8, and the name with its NUL
    // from kRefHeaderSize on.
    static constexpr type_code kType = B_REF_TYPE;
    static constexpr bool kFixedSize = false;

    // The header is zero-filled to kRefHeaderSize before the fields are copied in, so any bytes
    // past the 12 that are written stay zero. A null ref is refused. A ref without a name encodes
    // as the header alone; a name "a" adds 2 bytes.
    static status_t Encode(const entry_ref* ref, Storage& storage, const void** data, size_t* size)
    {
        if (ref == nullptr)
            return B_BAD_VALUE;
        storage.assign(kRefHeaderSize, '\0');
        std::memcpy(storage.data(), &ref->device, 4);
        std::memcpy(storage.data() + 4, &ref->directory, 8);
        if (ref->name != nullptr)
            storage.append(ref->name, std::strlen(ref->name) + 1);
        *data = storage.data();
        *size = storage.size();
        return B_OK;
    }

    // A header-only item is read as a ref with no name. Device and directory are written only
    // after set_name succeeds, so a failure there leaves them as they were.
    static status_t Decode(const void* data, size_t size, entry_ref* ref)
    {
        const char* bytes = static_cast<const char*>(data);
        // Example: an item one byte longer than the header must be a lone NUL, meaning an empty
        // name. A longer item whose last byte is not NUL is rejected.
        if (size < kRefHeaderSize || (size > kRefHeaderSize && bytes[size - 1] != '\0'))
            return B_BAD_DATA;
        int32 device = 0;
        int64 directory = 0;
        std::memcpy(&device, bytes, 4);
        std::memcpy(&directory, bytes + 4, 8);
        // Passes null when the item has no name bytes, matching what Encode writes for a nameless
        // ref.
        status_t status = ref->set_name(size > kRefHeaderSize ? bytes + kRefHeaderSize : nullptr);
        if (status != B_OK)
            return status;
        ref->device = device;
        ref->directory = directory;
        return B_OK;
    }
};

// A nested message is kept flattened.
struct MessageItem : ItemKind {
    using Value = const BMessage*;
    using Storage = std::string;
    // A nested message is stored as the bytes of its own flattened form, so each level carries its
    // full header.
    static constexpr type_code kType = B_MESSAGE_TYPE;
    static constexpr bool kFixedSize = false;

    // The nested message is flattened at this moment. Changes made to it later do not reach the
    // copy in this message.
    static status_t Encode(
        const BMessage* message, Storage& storage, const void** data, size_t* size)
    {
        if (message == nullptr)
            return B_BAD_VALUE;
        storage.assign(size_t(message->FlattenedSize()), '\0');
        // If Flatten fails, its status is returned and AddItem or ReplaceItem is never called.
        status_t status = message->Flatten(storage.data(), ssize_t(storage.size()));
        if (status != B_OK)
            return status;
        *data = storage.data();
        *size = storage.size();
        return B_OK;
    }

    // Uses the sized Unflatten, so reading stays within the item's bytes even when the stated
    // length inside them says otherwise.
    static status_t Decode(const void* data, size_t size, BMessage* message)
    {
        return message->Unflatten(static_cast<const char*>(data), ssize_t(size));
    }
};

// Messengers are the application kit's; only their presence is told here.
struct MessengerItem : ItemKind {
    // Has no Value, Encode or Decode, so only Typed::Has can be instantiated with it.
    static constexpr type_code kType = B_MESSENGER_TYPE;
};

} // namespace

// One template for each operation; the public accessors below pick the kind.
struct BMessage::Typed {
    // The order matters: `data` may point into `storage`, which lives only until this function
    // returns. AddItem must therefore copy it here. If Encode fails, nothing is added and the
    // message is unchanged.
    template <typename Kind>
    static status_t Add(BMessage& message, const char* name, typename Kind::Value value)
    {
        typename Kind::Storage storage;
        const void* data = nullptr;
        size_t size = 0;
        status_t status = Kind::Encode(value, storage, &data, &size);
        if (status != B_OK)
            return status;
        // Only strings, refs and nested messages are added as items of varying size; every other
        // kind here passes true.
        return message.AddItem(name, Kind::kType, data, size, Kind::kFixedSize);
    }

    // Both a missing item and a Decode failure such as B_BAD_DATA go through Kind::Failed.
    // Example: FindString("x", &s) with no "x" returns FindItem's status and sets s to null. A
    // null output pointer is refused before any look-up.
    template <typename Kind, typename Out>
    static status_t Find(const BMessage& message, const char* name, int32 index, Out* value)
    {
        if (value == nullptr)
            return B_BAD_VALUE;
        const void* data = nullptr;
        size_t size = 0;
        status_t status = message.FindItem(name, Kind::kType, index, &data, &size);
        if (status == B_OK)
            status = Kind::Decode(data, size, value);
        return status == B_OK ? B_OK : Kind::Failed(status, value);
    }

    // The value, or the type's empty value when the item is missing.
    template <typename Kind, typename Out>
    static Out FindValue(const BMessage& message, const char* name, int32 index)
    {
        // The value is zero-initialised, and Out{} is returned on every failure, so nothing from a
        // partly failed decode gets out. The result is 0, false, null, or a default-constructed
        // BRect or BPoint.
        Out value {};
        if (Find<Kind>(message, name, index, &value) != B_OK)
            return Out {};
        return value;
    }

    // Encodes in the same way as Add and under the same lifetime rule. ReplaceItem takes no
    // fixed-size flag; it gets the type and the index.
    template <typename Kind>
    static status_t Replace(
        BMessage& message, const char* name, int32 index, typename Kind::Value value)
    {
        typename Kind::Storage storage;
        const void* data = nullptr;
        size_t size = 0;
        status_t status = Kind::Encode(value, storage, &data, &size);
        if (status != B_OK)
            return status;
        return message.ReplaceItem(name, Kind::kType, index, data, size);
    }

    // Checks only the name, type and index; the bytes are not decoded. Has can therefore be true
    // where Find returns B_BAD_DATA.
    template <typename Kind> static bool Has(const BMessage& message, const char* name, int32 index)
    {
        return message.HasData(name, Kind::kType, index);
    }
};

// #pragma mark - Int8

status_t BMessage::AddInt8(const char* name, int8 value)
{
    // Every Add form appends to `name`. The header says a name holds items of one type.
    return Typed::Add<Int8Item>(*this, name, value);
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
    // The forms without an index read item 0.
    return Typed::Find<Int8Item>(*this, name, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
    return Typed::Find<Int8Item>(*this, name, index, value);
}

int8 BMessage::FindInt8(const char* name, int32 index) const
{
    // Returns 0 both when the item is missing and when it is not exactly 1 byte, so 0 cannot be
    // told apart from absence.
    return Typed::FindValue<Int8Item, int8>(*this, name, index);
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
    // Without an index, Replace acts on item 0.
    return Typed::Replace<Int8Item>(*this, name, 0, value);
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
    return Typed::Replace<Int8Item>(*this, name, index, value);
}

bool BMessage::HasInt8(const char* name, int32 index) const
{
    return Typed::Has<Int8Item>(*this, name, index);
}

// #pragma mark - Int16

status_t BMessage::AddInt16(const char* name, int16 value)
{
    return Typed::Add<Int16Item>(*this, name, value);
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
    return Typed::Find<Int16Item>(*this, name, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
    return Typed::Find<Int16Item>(*this, name, index, value);
}

int16 BMessage::FindInt16(const char* name, int32 index) const
{
    return Typed::FindValue<Int16Item, int16>(*this, name, index);
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
    return Typed::Replace<Int16Item>(*this, name, 0, value);
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
    return Typed::Replace<Int16Item>(*this, name, index, value);
}

bool BMessage::HasInt16(const char* name, int32 index) const
{
    return Typed::Has<Int16Item>(*this, name, index);
}

// #pragma mark - Int32

status_t BMessage::AddInt32(const char* name, int32 value)
{
    return Typed::Add<Int32Item>(*this, name, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    return Typed::Find<Int32Item>(*this, name, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
    return Typed::Find<Int32Item>(*this, name, index, value);
}

int32 BMessage::FindInt32(const char* name, int32 index) const
{
    // An item of the wrong size also gives 0. Use the status form to tell that apart from a stored
    // 0.
    return Typed::FindValue<Int32Item, int32>(*this, name, index);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
    return Typed::Replace<Int32Item>(*this, name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
    return Typed::Replace<Int32Item>(*this, name, index, value);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
    return Typed::Has<Int32Item>(*this, name, index);
}

// #pragma mark - Int64

status_t BMessage::AddInt64(const char* name, int64 value)
{
    return Typed::Add<Int64Item>(*this, name, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
    return Typed::Find<Int64Item>(*this, name, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
    return Typed::Find<Int64Item>(*this, name, index, value);
}

int64 BMessage::FindInt64(const char* name, int32 index) const
{
    return Typed::FindValue<Int64Item, int64>(*this, name, index);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
    return Typed::Replace<Int64Item>(*this, name, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
    return Typed::Replace<Int64Item>(*this, name, index, value);
}

bool BMessage::HasInt64(const char* name, int32 index) const
{
    return Typed::Has<Int64Item>(*this, name, index);
}

// #pragma mark - Float

status_t BMessage::AddFloat(const char* name, float value)
{
    return Typed::Add<FloatItem>(*this, name, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    return Typed::Find<FloatItem>(*this, name, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
    return Typed::Find<FloatItem>(*this, name, index, value);
}

float BMessage::FindFloat(const char* name, int32 index) const
{
    return Typed::FindValue<FloatItem, float>(*this, name, index);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
    return Typed::Replace<FloatItem>(*this, name, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
    return Typed::Replace<FloatItem>(*this, name, index, value);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
    return Typed::Has<FloatItem>(*this, name, index);
}

// #pragma mark - Double

status_t BMessage::AddDouble(const char* name, double value)
{
    return Typed::Add<DoubleItem>(*this, name, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
    return Typed::Find<DoubleItem>(*this, name, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
    return Typed::Find<DoubleItem>(*this, name, index, value);
}

double BMessage::FindDouble(const char* name, int32 index) const
{
    // Returns 0.0 when the item is missing.
    return Typed::FindValue<DoubleItem, double>(*this, name, index);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
    return Typed::Replace<DoubleItem>(*this, name, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
    return Typed::Replace<DoubleItem>(*this, name, index, value);
}

bool BMessage::HasDouble(const char* name, int32 index) const
{
    return Typed::Has<DoubleItem>(*this, name, index);
}

// #pragma mark - Bool

status_t BMessage::AddBool(const char* name, bool value)
{
    return Typed::Add<BoolItem>(*this, name, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
    return Typed::Find<BoolItem>(*this, name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
    return Typed::Find<BoolItem>(*this, name, index, value);
}

// Returns false both when the item is missing and when every byte is zero.
bool BMessage::FindBool(const char* name, int32 index) const
{
    return Typed::FindValue<BoolItem, bool>(*this, name, index);
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
    return Typed::Replace<BoolItem>(*this, name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
    return Typed::Replace<BoolItem>(*this, name, index, value);
}

bool BMessage::HasBool(const char* name, int32 index) const
{
    return Typed::Has<BoolItem>(*this, name, index);
}

// #pragma mark - Pointer

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
    return Typed::Add<PointerItem>(*this, name, pointer);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
    // Reads pointers written in either width, as PointerItem::Decode shows.
    return Typed::Find<PointerItem>(*this, name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
    return Typed::Find<PointerItem>(*this, name, index, pointer);
}

void* BMessage::FindPointer(const char* name, int32 index) const
{
    // Returns null when the item is missing or is neither 4 nor 8 bytes long.
    return Typed::FindValue<PointerItem, void*>(*this, name, index);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
    return Typed::Replace<PointerItem>(*this, name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
    return Typed::Replace<PointerItem>(*this, name, index, pointer);
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
    return Typed::Has<PointerItem>(*this, name, index);
}

// #pragma mark - Rect

status_t BMessage::AddRect(const char* name, BRect rect)
{
    return Typed::Add<RectItem>(*this, name, rect);
}

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
    return Typed::Find<RectItem>(*this, name, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
    return Typed::Find<RectItem>(*this, name, index, rect);
}

BRect BMessage::FindRect(const char* name, int32 index) const
{
    // On failure, returns a default-constructed BRect rather than an error.
    return Typed::FindValue<RectItem, BRect>(*this, name, index);
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
    return Typed::Replace<RectItem>(*this, name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
    return Typed::Replace<RectItem>(*this, name, index, rect);
}

bool BMessage::HasRect(const char* name, int32 index) const
{
    return Typed::Has<RectItem>(*this, name, index);
}

// #pragma mark - Point

status_t BMessage::AddPoint(const char* name, BPoint point)
{
    return Typed::Add<PointItem>(*this, name, point);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
    return Typed::Find<PointItem>(*this, name, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
    return Typed::Find<PointItem>(*this, name, index, point);
}

BPoint BMessage::FindPoint(const char* name, int32 index) const
{
    // On failure, returns a default-constructed BPoint.
    return Typed::FindValue<PointItem, BPoint>(*this, name, index);
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
    return Typed::Replace<PointItem>(*this, name, 0, point);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint point)
{
    return Typed::Replace<PointItem>(*this, name, index, point);
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
    return Typed::Has<PointItem>(*this, name, index);
}

// #pragma mark - String

status_t BMessage::AddString(const char* name, const char* string)
{
    return Typed::Add<StringItem>(*this, name, string);
}

status_t BMessage::AddString(const char* name, const BString& string)
{
    // Passes the BString's own characters on, and AddItem copies them.
    return Typed::Add<StringItem>(*this, name, string.String());
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return Typed::Find<StringItem>(*this, name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    return Typed::Find<StringItem>(*this, name, index, string);
}

status_t BMessage::FindString(const char* name, BString* string) const
{
    // Copies into the BString; when the look-up fails, the BString keeps its old text.
    return Typed::Find<StringItem>(*this, name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
    return Typed::Find<StringItem>(*this, name, index, string);
}

const char* BMessage::FindString(const char* name, int32 index) const
{
    // Returns null when the item is missing or lacks its terminating NUL.
    return Typed::FindValue<StringItem, const char*>(*this, name, index);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    // A null string is refused with B_BAD_VALUE before the message is touched.
    return Typed::Replace<StringItem>(*this, name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    return Typed::Replace<StringItem>(*this, name, index, string);
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
    return Typed::Replace<StringItem>(*this, name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
    return Typed::Replace<StringItem>(*this, name, index, string.String());
}

bool BMessage::HasString(const char* name, int32 index) const
{
    return Typed::Has<StringItem>(*this, name, index);
}

// #pragma mark - Ref

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    // A null ref is refused with B_BAD_VALUE.
    return Typed::Add<RefItem>(*this, name, ref);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    // On failure, *ref is not set to anything by the kind's fallback.
    return Typed::Find<RefItem>(*this, name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    return Typed::Find<RefItem>(*this, name, index, ref);
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
    return Typed::Replace<RefItem>(*this, name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
    return Typed::Replace<RefItem>(*this, name, index, ref);
}

bool BMessage::HasRef(const char* name, int32 index) const
{
    return Typed::Has<RefItem>(*this, name, index);
}

// #pragma mark - Message

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    // A null message is refused, and so is one whose Flatten fails. In either case nothing is
    // added.
    return Typed::Add<MessageItem>(*this, name, message);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    // Rebuilds *message from the stored bytes through the sized Unflatten, so its result is this
    // call's status.
    return Typed::Find<MessageItem>(*this, name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    return Typed::Find<MessageItem>(*this, name, index, message);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return Typed::Replace<MessageItem>(*this, name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    return Typed::Replace<MessageItem>(*this, name, index, message);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
    return Typed::Has<MessageItem>(*this, name, index);
}

// Messengers are added, found and replaced by the application kit, which knows them.
bool BMessage::HasMessenger(const char* name, int32 index) const
{
    // Only presence is handled in this file; HasData is asked about B_MESSENGER_TYPE.
    return Typed::Has<MessengerItem>(*this, name, index);
}
