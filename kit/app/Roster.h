// app_info: what the kit knows about a running application; BRoster: how a program starts
// others. Finding running programs and messaging them is not part of this header yet.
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

// BRoster: starts other programs for a program. Holds no state; be_roster is the kit's.
class BRoster {
public:
    // Opens args[0] (an address such as "http://..." or "mailto:...", or a file's path)
    // with the desktop's preferred application for it, through xdg-open run without a
    // shell, so the argument reaches it as one word whatever it holds. The desktop picks
    // the program from the argument; mimeType only says what kind the caller expects.
    // Returns B_OK once the handler has started (or has finished well),
    // B_LAUNCH_FAILED_APP_NOT_FOUND when xdg-open cannot be run,
    // B_LAUNCH_FAILED_NO_PREFERRED_APP when it reports a failure, and B_BAD_VALUE without
    // an argument. Only the first argument is used; appTeam, when given, is set to -1:
    // the handler's process is the desktop's business.
    status_t Launch(const char* mimeType, int argc, char** args, team_id* appTeam = nullptr) const;
};

extern const BRoster* be_roster;
