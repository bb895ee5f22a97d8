// app_info: what the kit knows about a running application; BRoster: how a program finds,
// starts and hands messages to other programs (through the registrar, see Registrar.h).
#pragma once

#include <Entry.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

class BMessage;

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

// BRoster: finds and starts other programs for a program. Holds no state; be_roster is the
// kit's. Signatures compare without regard to case.
class BRoster {
public:
    // Starts the program recorded for signature with initial (may be null; the caller keeps
    // it) as its first message. When the program runs already and is single or exclusive
    // launch, initial goes to the running one instead and the result is B_ALREADY_RUNNING.
    // B_BAD_VALUE for a malformed signature, B_LAUNCH_FAILED_APP_NOT_FOUND when no
    // executable is known for it, B_LAUNCH_FAILED_EXECUTABLE when it cannot be started.
    // appTeam receives the team of the program that got the message.
    status_t Launch(
        const char* signature, BMessage* initial = nullptr, team_id* appTeam = nullptr) const;
    // The same for the program in the file app.
    status_t Launch(
        const entry_ref* app, const BMessage* initial = nullptr, team_id* appTeam = nullptr) const;

    // Whether a program with that signature runs: another kit program, this one, or a
    // service the kit runs inside this program under that signature.
    bool IsRunning(const char* signature) const;
    // Whether a kit program runs from the file app (this one included), whatever path or
    // link names it. Desktop applications started through their desktop files are not
    // followed, so false for those.
    bool IsRunning(const entry_ref* app) const;
    // The team (process id) of the running program with that signature, the one that
    // started first; B_BAD_VALUE for a malformed signature, B_ERROR when none runs.
    team_id TeamFor(const char* signature) const;
    // The file of the program with that signature, running or recorded; B_BAD_VALUE for a
    // malformed signature, B_LAUNCH_FAILED_APP_NOT_FOUND when none is known.
    status_t FindApp(const char* signature, entry_ref* app) const;
    // What the kit knows of the running program with that signature, or of that team;
    // B_BAD_VALUE without info, B_ERROR when no such program runs.
    status_t GetAppInfo(const char* signature, app_info* info) const;
    status_t GetRunningAppInfo(team_id team, app_info* info) const;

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
