// The messages a tracker query posts to the application object, which passes them on to the
// main window unchanged.
#pragma once

#include <SupportDefs.h>

// Status text for the status line: one string "text".
constexpr uint32 kMsgQueryStatus = 'MSES';
// Servers the tracker reported, one or more, in the order they came: string "tracker",
// pointer "parent" and int32 "query" (the serial number of the query that sent them) once;
// for each server one item of the strings "name", "address", "desc" and the int16 "port" and
// "users" (the unsigned values of the wire, bit for bit). ServerRecords.h reads and writes
// them.
constexpr uint32 kMsgServerRecord = 'REVS';
// The query has ended, whatever ended it: pointer "parent" and int32 "query" as in the
// records; int32 "servers", the records it sent, or -1 when no reply came; int32
// "outcome", how it ended (one of the values below).
constexpr uint32 kMsgQueryEnded = 'HEDS';

enum : int32 {
    kQueryComplete = 0, // every announced server came
    kQueryNoServers = 1, // the tracker announced none
    kQueryRefused = 2, // the tracker (or the firewall) refused the connection
    kQueryTimedOut = 3, // the tracker (or the firewall) said nothing for too long
    kQueryClosedEarly = 4, // the connection ended before every announced server came
    kQueryNotConnected = 5, // no connection for another reason: no such host, a firewall's
                            // refusal, unreadable preferences
    kQueryStopped = 6, // stopped by the program
};

static_assert(kMsgQueryStatus == 0x4D534553, "four-character codes pack the first character high");
