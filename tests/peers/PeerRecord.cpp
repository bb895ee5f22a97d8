/*
 * Reads the file a kit peer appends to as a series of flattened messages laid back to back.
 * ReadRecord loads the whole file and walks it record by record, taking each record's length from
 * a 32-bit host-order field at byte 8 of its header. RecordedWith and FieldNames are filters and
 * views over those messages.
 */
#include <PeerRecord.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace peers {

std::vector<BMessage> ReadRecord(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<BMessage> messages;
    size_t offset = 0;
    // At least 12 bytes are needed before the size field at offset 8 can be read.
    while (offset + 12 <= data.size()) {
        uint32 size = 0;
        memcpy(&size, data.data() + offset + 8, 4);
        // A size below 18 ends the walk; a size of zero would otherwise never advance offset. A
        // record running past the end of the data also ends it.
        if (size < 18 || offset + size > data.size())
            break;
        BMessage message;
        if (message.Unflatten(data.data() + offset, static_cast<ssize_t>(size)) != B_OK)
            break;
        messages.push_back(message);
        offset += size;
    }
    return messages;
}

std::vector<BMessage> RecordedWith(const std::string& path, uint32 what)
{
    std::vector<BMessage> found;
    for (const BMessage& message : ReadRecord(path)) {
        if (message.what == what)
            found.push_back(message);
    }
    return found;
}

QStringList FieldNames(const BMessage& message)
{
    QStringList names;
    const char* name = nullptr;
    type_code type = 0;
    // Index order follows the order the fields were added; the first non-B_OK result ends the
    // list.
    for (int32 index = 0; message.GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; index++)
        names << QString::fromUtf8(name);
    return names;
}

} // namespace peers
