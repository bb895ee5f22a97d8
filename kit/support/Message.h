// The kit's message: a command code (`what`) and named fields of typed items, with
// flattening to and from the platform's R5 byte format.
#pragma once

#include <SupportDefs.h>
#include <TypeConstants.h>

#include <memory>
#include <string>

class BDataIO;
class BHandler;
class BMessenger;
class BPoint;
class BRect;
class BString;
struct entry_ref;

namespace kit_private {
struct MessageAccess;
}

// Kinds of scripting specifier; application-defined kinds start after B_SPECIFIERS_END.
enum {
    B_NO_SPECIFIER = 0,
    B_DIRECT_SPECIFIER = 1,
    B_INDEX_SPECIFIER,
    B_REVERSE_INDEX_SPECIFIER,
    B_RANGE_SPECIFIER,
    B_REVERSE_RANGE_SPECIFIER,
    B_NAME_SPECIFIER,
    B_ID_SPECIFIER,

    B_SPECIFIERS_END = 128
};

// Longest field name the flattened form can carry (its length is stored in one byte).
constexpr int32 B_FIELD_NAME_LENGTH = 255;
constexpr int32 B_PROPERTY_NAME_LENGTH = 255;

// Handler tokens as messages carry them.
constexpr int32 B_NULL_TOKEN = -1;
constexpr int32 B_PREFERRED_TOKEN = -2;

// A message owns copies of everything added to it. Pointers returned by the Find methods
// point into the message and stay valid until the message is changed or dies.
//
// Copies share their fields until one of them is changed, so copying a message costs no
// more than a counter, and a copy handed to another thread may be read there while the
// original goes on changing. One message object is not to be used from two threads at once.
class BMessage {
public:
    BMessage();
    explicit BMessage(uint32 what);
    // Takes command codes written as literals, such as 0 or 'ABCD', which would otherwise
    // be ambiguous between the code and the copying constructor.
    explicit BMessage(int what);
    BMessage(const BMessage& other);
    explicit BMessage(const BMessage* other);
    virtual ~BMessage();

    BMessage& operator=(const BMessage& other);

    uint32 what = 0;

    // Information about fields. The index form walks the fields of one type (B_ANY_TYPE
    // for all) in insertion order; the name found points into the message.
    status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
        int32* countFound = nullptr) const;
    status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
        type_code* typeFound, int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
    status_t GetInfo(
        const char* name, type_code* typeFound, int32* countFound, bool* fixedSize) const;
    int32 CountNames(type_code type) const;
    bool IsEmpty() const;
    bool IsSystem() const;
    bool IsReply() const;
    void PrintToStream() const;
    status_t Rename(const char* oldName, const char* newName);

    // Delivery information, kept by the application kit as the message travels.
    bool WasDelivered() const;
    bool IsSourceWaiting() const;
    bool IsSourceRemote() const;
    BMessenger ReturnAddress() const; // defined by the application kit
    const BMessage* Previous() const;
    bool WasDropped() const;
    BPoint DropPoint(BPoint* offset = nullptr) const;

    // Replies; defined by the application kit (kit/app), which owns the transport.
    status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
    status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr, bigtime_t timeout = -1);
    status_t SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout = -1);
    status_t SendReply(uint32 command, BMessage* replyToReply);
    status_t SendReply(BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout = -1,
        bigtime_t replyTimeout = -1);

    // Flattening in the R5 format: written little-endian; read in either byte order and
    // in both size forms. Bytes after the message are never read.
    ssize_t FlattenedSize() const;
    status_t Flatten(char* buffer, ssize_t size) const;
    status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
    // Trusts the size the data's header states; use the sized form for untrusted memory.
    status_t Unflatten(const char* flatBuffer);
    status_t Unflatten(const char* flatBuffer, ssize_t size);
    status_t Unflatten(BDataIO* stream);

    // Scripting specifiers: a stack kept in the field "specifiers", the last added on top.
    status_t AddSpecifier(const char* property);
    status_t AddSpecifier(const char* property, int32 index);
    status_t AddSpecifier(const char* property, int32 index, int32 range);
    status_t AddSpecifier(const char* property, const char* name);
    status_t AddSpecifier(const BMessage* specifier);
    status_t SetCurrentSpecifier(int32 index);
    // `property` points into `specifier`, so it needs one.
    status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr, int32* what = nullptr,
        const char** property = nullptr) const;
    bool HasSpecifiers() const;
    status_t PopSpecifier();

    // Adding. A name holds items of one type; adding to it appends.
    status_t AddRect(const char* name, BRect rect);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddString(const char* name, const char* string);
    status_t AddString(const char* name, const BString& string);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddMessenger(const char* name, BMessenger messenger); // application kit
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddMessage(const char* name, const BMessage* message);
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
        bool isFixedSize = true, int32 count = 1);

    // Removing.
    status_t RemoveData(const char* name, int32 index = 0);
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    // Finding: status forms.
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindString(const char* name, BString* string) const;
    status_t FindString(const char* name, int32 index, BString* string) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindMessenger(const char* name, BMessenger* messenger) const; // application kit
    status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(
        const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

    // Finding: forms that return the value, or null, 0, false or an empty value when the
    // item is missing.
    BRect FindRect(const char* name, int32 index = 0) const;
    BPoint FindPoint(const char* name, int32 index = 0) const;
    const char* FindString(const char* name, int32 index = 0) const;
    int8 FindInt8(const char* name, int32 index = 0) const;
    int16 FindInt16(const char* name, int32 index = 0) const;
    int32 FindInt32(const char* name, int32 index = 0) const;
    int64 FindInt64(const char* name, int32 index = 0) const;
    bool FindBool(const char* name, int32 index = 0) const;
    float FindFloat(const char* name, int32 index = 0) const;
    double FindDouble(const char* name, int32 index = 0) const;
    void* FindPointer(const char* name, int32 index = 0) const;

    // Replacing an existing item.
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplaceString(const char* name, const BString& string);
    status_t ReplaceString(const char* name, int32 index, const BString& string);
    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceMessenger(const char* name, BMessenger messenger); // application kit
    status_t ReplaceMessenger(const char* name, int32 index, BMessenger messenger);
    status_t ReplaceRef(const char* name, const entry_ref* ref);
    status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(
        const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

    // Presence.
    bool HasRect(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasInt8(const char* name, int32 index = 0) const;
    bool HasInt16(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasInt64(const char* name, int32 index = 0) const;
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasDouble(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasMessenger(const char* name, int32 index = 0) const;
    bool HasRef(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

private:
    // The application kit keeps the delivery and reply bookkeeping below.
    friend class BLooper;
    friend class BMessenger;
    friend class BMessageQueue;
    // The registrar, which carries messages and their replies between programs.
    friend struct kit_private::MessageAccess;

    struct Fields;
    // The typed accessors' templates, the flattened form's writer and its reader; each is
    // defined with the code that uses it.
    struct Typed;
    struct Flattener;
    struct Parser;

    [[nodiscard]] status_t UnflattenFrom(const char* data, size_t length, int depth);
    [[nodiscard]] status_t ParseFlattened(const uint8* data, size_t length, int depth);
    [[nodiscard]] status_t AddItem(
        const char* name, type_code type, const void* data, size_t size, bool fixedSize);
    [[nodiscard]] status_t ReplaceItem(
        const char* name, type_code type, int32 index, const void* data, size_t size);
    [[nodiscard]] status_t FindItem(
        const char* name, type_code type, int32 index, const void** data, size_t* size) const;
    [[nodiscard]] bool HasReplyInfo() const;
    [[nodiscard]] bool IsHiddenField(const char* name, size_t length) const;

    // Shared between copies, which count their references to it; null while empty.
    Fields* fFields = nullptr;

    // Scripting state: whether specifiers were added and which one is current.
    bool fHasSpecifiers = false;
    int32 fCurrentSpecifier = -1;

    // Where the message goes: a handler token (B_NULL_TOKEN for none), or the looper's
    // preferred handler.
    int32 fTarget = B_NULL_TOKEN;
    bool fPreferred = false;

    // Where replies go, and the reply state. Flattened with the message when set.
    port_id fReplyPort = -1;
    int32 fReplyTarget = B_NULL_TOKEN;
    team_id fReplyTeam = -1;
    bool fReplyPreferred = false;
    bool fReplyRequired = false;
    bool fReplySent = false;
    bool fIsReply = false;

    // Delivery state, set by the application kit; never flattened.
    bool fWasDelivered = false;
    bool fIsSourceWaiting = false;
    bool fIsSourceRemote = false;
    bool fWasDropped = false;
    // The message this one answers (owned), for Previous().
    std::unique_ptr<BMessage> fOriginal;
    // The application kit's channel back to a sender that waits for a reply; copies of a
    // message share it.
    std::shared_ptr<void> fReplyChannel;
};
