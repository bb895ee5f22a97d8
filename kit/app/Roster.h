// app_info: what the kit knows about a running application. The roster itself (finding
// and launching other programs) is not part of this header yet.
#pragma once

#include <Entry.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

// Launch flags of an application.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8
};

struct app_info {
    thread_id thread = -1;
    team_id team = -1;
    port_id port = -1;
    uint32 flags = 0;
    entry_ref ref;
    char signature[B_MIME_TYPE_LENGTH] = {};
};
