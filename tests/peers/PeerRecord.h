// What the kit peers record: every message they receive, flattened, one after another in
// the file named in their environment.
#pragma once

#include <Message.h>

#include <QStringList>

#include <string>
#include <vector>

namespace peers {

// The recorded messages, in the order the peer received them; stops at the first record
// that does not read as a message.
std::vector<BMessage> ReadRecord(const std::string& path);

// The recorded messages with that code.
std::vector<BMessage> RecordedWith(const std::string& path, uint32 what);

// The message's field names in the order they were added.
QStringList FieldNames(const BMessage& message);

} // namespace peers
