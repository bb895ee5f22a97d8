// The messages a tracker query posts to the application object, which passes them on to the
// main window unchanged.
#pragma once

#include <SupportDefs.h>

// Status text for the status line: one string "text".
constexpr uint32 kMsgQueryStatus = 'MSES';
// One server the tracker reported: strings "tracker", "address", "name", "desc"; int16
// "users" and "port" (the unsigned values of the wire, bit for bit); pointer "parent"; int32
// "query", the serial number of the query that sent it.
constexpr uint32 kMsgServerRecord = 'REVS';
// The query has ended, whatever ended it; no fields.
constexpr uint32 kMsgQueryEnded = 'HEDS';

static_assert(kMsgQueryStatus == 0x4D534553, "four-character codes pack the first character high");
