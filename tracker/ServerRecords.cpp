/*
 * Stores each server as one entry in each of five parallel BMessage fields, so the entries at one
 * index in all five fields make up one server. CountServerRecords trusts the count of "name" only
 * when every other field has exactly as many items of the expected type. ServerRecordAt reads all
 * five fields at one index and turns the 16-bit numbers back into unsigned values.
 */
#include "ServerRecords.h"

#include <Message.h>

namespace {

// Beside "name", which gives the count.
constexpr const char* kTextFields[] = { "address", "desc" };
constexpr const char* kNumberFields[] = { "port", "users" };

int32 CountItems(const BMessage& records, const char* name, type_code type)
{
    type_code found = 0;
    int32 count = 0;
    // A missing field, or one of another type, counts as 0 items, so a message without "name"
    // holds 0 servers.
    if (records.GetInfo(name, &found, &count) != B_OK || found != type)
        return 0;
    return count;
}

} // namespace

void AddServerRecord(BMessage* records, const char* name, const char* address,
    const char* description, uint16 port, uint16 users)
{
    records->AddString("address", address);
    records->AddString("name", name);
    records->AddString("desc", description);
    // The unsigned values of the wire, bit for bit.
    records->AddInt16("users", static_cast<int16>(users));
    records->AddInt16("port", static_cast<int16>(port));
}

int32 CountServerRecords(const BMessage& records)
{
    const int32 count = CountItems(records, "name", B_STRING_TYPE);
    for (const char* field : kTextFields) {
        if (CountItems(records, field, B_STRING_TYPE) != count)
            return 0;
    }
    for (const char* field : kNumberFields) {
        if (CountItems(records, field, B_INT16_TYPE) != count)
            return 0;
    }
    return count;
}

bool ServerRecordAt(const BMessage& records, int32 index, HServerRecord* record)
{
    int16 port = 0;
    int16 users = 0;
    if (records.FindString("name", index, &record->name) != B_OK
        || records.FindString("address", index, &record->address) != B_OK
        || records.FindString("desc", index, &record->description) != B_OK
        || records.FindInt16("port", index, &port) != B_OK
        || records.FindInt16("users", index, &users) != B_OK)
        return false;
    record->port = static_cast<uint16>(port);
    record->users = static_cast<uint16>(users);
    return true;
}
