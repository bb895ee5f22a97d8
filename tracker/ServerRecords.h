// The servers of a record message (kMsgServerRecord): the query fills one with the servers
// whose bytes have come, and the window reads them back in the order they came.
#pragma once

#include <SupportDefs.h>

class BMessage;

// One server of a record message, as the window reads it. The texts belong to the message.
struct HServerRecord {
    const char* name = "";
    const char* address = "";
    const char* description = "";
    uint16 port = 0;
    uint16 users = 0;
};

// Appends one server to a record message: its "address", "name", "desc", "users" and "port".
void AddServerRecord(BMessage* records, const char* name, const char* address,
    const char* description, uint16 port, uint16 users);

// The servers a record message holds: 0 for a message with none, or whose fields do not
// hold a whole number of servers.
int32 CountServerRecords(const BMessage& records);

// The index-th server of a record message; false when there is none at that index.
bool ServerRecordAt(const BMessage& records, int32 index, HServerRecord* record);
