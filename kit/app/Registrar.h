// The registrar: how kit programs of one user find and message each other. Kit-private.
//
// Each running kit application listens on a local socket of its own, <pid>.socket, in the
// user's registrar folder ($XDG_RUNTIME_DIR/kit-registrar, else /tmp/kit-registrar-<uid>),
// beside <pid>.info, which names its signature, launch flags, executable and the token of
// its application looper. The folder must be the user's own and closed to others; the kit
// refuses to use it otherwise. Executables are recorded by signature in
// $XDG_DATA_HOME/kit/applications, so a program can be launched by signature after it ran
// once (or after tools/registerapp recorded it).
//
// On a socket travels one frame per message: a 16-byte frame header (see RegistrarFrames.cpp)
// and the message flattened in the R5 format. A peer of another user, a message above
// 64 MiB and anything that is not a flattened message are refused.
#pragma once

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;

namespace kit_private {

// The largest flattened message the registrar carries.
constexpr size_t kMaxRemoteMessageSize = size_t(64) << 20;

struct RunningApp {
    team_id team = -1;
    int32 looperToken = -1;
    uint32 flags = 0;
    std::string signature;
    std::string executable;
};

// The registrar folder, created when missing; empty when it cannot be made or is not
// private to this user.
std::string RegistrarDirectory();

// Running kit applications with that signature (case-insensitive; null for any), the
// oldest first; with a team, only that one. Entries of programs that died are removed on the way.
std::vector<RunningApp> FindRunningApps(const char* signature, team_id team = -1);
bool FindRunningApp(team_id team, RunningApp* app);

// The executable recorded for a signature, or empty.
std::string RecordedExecutable(const char* signature);
// Records path (made absolute) as the executable of signature.
status_t RecordExecutable(const char* signature, const char* path);

// The launch flags the program declares in its resources ('APPF' "BEOS:APP_FLAGS");
// B_MULTIPLE_LAUNCH when it declares none.
uint32 DeclaredLaunchFlags();

// Called by the application object once it is be_app: records the executable, takes any
// start message handed down by BRoster::Launch, and registers the program. A single or
// exclusive launch application that finds itself running already hands its start message
// and arguments to the running one and ends the process with status 0.
void RegistrarStart(const char* signature);
// Unregisters the program; called while the application object goes.
void RegistrarStop();

// Starts executable with message (may be null) as its first message; team receives its
// process id.
status_t SpawnWithMessage(const std::string& executable, const BMessage* message, team_id* team);

// Sends a copy of message to the looper (and handler, or its preferred handler with
// B_PREFERRED_TOKEN) of another program. timeout bounds reaching it and handing over the
// bytes (negative: no bound). B_BAD_PORT_ID when that program is gone or refuses.
status_t SendRemote(team_id team, int32 looperToken, int32 handlerToken, const BMessage& message,
    bigtime_t timeout);
// The same, then waits for the reply: B_TIMED_OUT when either time-out passes, B_BAD_PORT_ID
// (with a B_NO_REPLY reply) when the program goes away before it answers.
status_t SendRemoteAndWait(team_id team, int32 looperToken, int32 handlerToken,
    const BMessage& message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout);

// Sets where replies to message go: a looper and handler of a team (-1: no return address).
void SetReplyAddress(BMessage& message, team_id team, int32 looperToken, int32 handlerToken);

// True while the program with that team listens on its socket.
bool IsRemoteAlive(team_id team);

} // namespace kit_private
