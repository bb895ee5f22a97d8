// Feeds arbitrary bytes to the flattened-message reader. Whatever it accepts must behave
// like any other message: every item can be found, and flattening it reads back to the
// same bytes.
#include <DataIO.h>
#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Unflattens the same bytes twice, once from a stream and once from memory, and aborts if only one
// of the two reads succeeds. An accepted message is walked field by field, down to four levels of
// nested messages, through the raw and typed finders and the specifier lookup. Its flattened bytes
// must then equal those of the stream copy and read back into a message that flattens to the same
// bytes. Flat aborts on any sizing or flattening failure, so each comparison works on complete
// bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string Flat(const BMessage& message)
{
    ssize_t size = message.FlattenedSize();
    if (size < 0)
        std::abort();
    std::string bytes(size_t(size), '\0');
    if (message.Flatten(bytes.data(), size) != B_OK)
        std::abort();
    return bytes;
}

void VisitItems(const BMessage& message, int depth)
{
    char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    // GetInfo with B_ANY_TYPE walks fields by index until it fails, giving each field's name, type
    // and item count.
    for (int32 field = 0; message.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK;
         field++) {
        for (int32 index = 0; index < count; index++) {
            const void* item = nullptr;
            ssize_t itemSize = 0;
            if (message.FindData(name, type, index, &item, &itemSize) != B_OK)
                std::abort();
            // The typed forms may refuse odd items, but must never misread them.
            const char* text = message.FindString(name, index);
            if (text != nullptr && type != B_STRING_TYPE)
                std::abort();
            (void)message.FindInt32(name, index);
            (void)message.FindBool(name, index);
            (void)message.FindPointer(name, index);
            BMessage nested;
            // The depth limit bounds recursion on input whose messages nest inside each other.
            if (depth < 4 && message.FindMessage(name, index, &nested) == B_OK)
                VisitItems(nested, depth + 1);
        }
    }
    int32 current = 0;
    BMessage specifier;
    int32 what = 0;
    const char* property = nullptr;
    (void)message.GetCurrentSpecifier(&current, &specifier, &what, &property);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BMessage fromStream;
    BMemoryIO stream(data, size);
    status_t streamStatus = fromStream.Unflatten(&stream);

    BMessage fromMemory;
    status_t memoryStatus
        = fromMemory.Unflatten(reinterpret_cast<const char*>(data), ssize_t(size));
    // Both readers must agree on accepting or rejecting the input.
    if ((streamStatus == B_OK) != (memoryStatus == B_OK))
        std::abort();
    if (memoryStatus != B_OK)
        return 0;

    VisitItems(fromMemory, 0);
    std::string flat = Flat(fromMemory);
    if (Flat(fromStream) != flat)
        std::abort();
    BMessage reread;
    // A second round trip must give the same bytes again.
    if (reread.Unflatten(flat.data(), ssize_t(flat.size())) != B_OK || Flat(reread) != flat)
        std::abort();
    return 0;
}
