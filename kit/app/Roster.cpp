// BRoster: kit programs through the registrar; preferred applications through xdg-open.

#include <Roster.h>

#include <Application.h>
#include <Entry.h>
#include <KitWait.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>

#include "DesktopApps.h"
#include "LocalServices.h"
#include "Registrar.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// xdg-open may run the chosen program in the foreground and return only when it quits, so
// the wait for its verdict is bounded: a handler that is missing fails within moments, and
// one still running after this long has been found and started.
constexpr bigtime_t kVerdictTimeout = 3000000;

const BRoster kRoster;

// How long Launch waits for a running program to take its start message.
constexpr bigtime_t kDeliveryTimeout = 5000000;

using kit_private::RunningApp;

bool IsSignature(const char* signature)
{
    return signature != nullptr && strncasecmp(signature, "application/", 12) == 0
        && strlen(signature) < B_MIME_TYPE_LENGTH;
}

bool IsOwnSignature(const char* signature)
{
    return be_app != nullptr && strcasecmp(signature, be_app->Signature()) == 0;
}

void FillInfo(const RunningApp& app, app_info* info)
{
    *info = app_info();
    info->thread = app.team;
    info->team = app.team;
    info->port = app.looperToken;
    info->flags = app.flags;
    strncpy(info->signature, app.signature.c_str(), sizeof(info->signature) - 1);
    (void)get_ref_for_path(app.executable.c_str(), &info->ref);
}

// Hands message to a running program that launches once, as Launch does.
status_t DeliverToRunning(const RunningApp& app, const BMessage* message, team_id* appTeam)
{
    if (appTeam != nullptr)
        *appTeam = app.team;
    if (message != nullptr) {
        BMessenger target = BMessenger::FromRemote(app.team, app.looperToken, B_PREFERRED_TOKEN);
        BMessage copy(*message);
        status_t status = target.SendMessage(&copy, BMessenger(), kDeliveryTimeout);
        if (status != B_OK)
            return status;
    }
    return B_ALREADY_RUNNING;
}

} // namespace

const BRoster* be_roster = &kRoster;

status_t BRoster::Launch(const char*, int argc, char** args, team_id* appTeam) const
{
    if (appTeam != nullptr)
        *appTeam = -1;
    if (argc < 1 || args == nullptr || args[0] == nullptr)
        return B_BAD_VALUE;

    char program[] = "xdg-open";
    char* argv[] = { program, args[0], nullptr };
    pid_t child = -1;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;

    int status = 0;
    bool ended = false;
    kit_wait_while(
        [&] {
            pid_t result = waitpid(child, &status, WNOHANG);
            if (result == child || (result < 0 && errno != EINTR))
                ended = true;
            return !ended;
        },
        kVerdictTimeout);
    if (!ended) {
        // Still running: someone must collect its exit, or it stays a zombie until we end.
        std::thread([child] {
            int ignored = 0;
            while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) { }
        }).detach();
        return B_OK;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return B_OK;
    // posix_spawnp reports a missing program through the child's exit code 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    return B_LAUNCH_FAILED_NO_PREFERRED_APP;
}

status_t BRoster::Launch(const char* signature, BMessage* initial, team_id* appTeam) const
{
    if (appTeam != nullptr)
        *appTeam = -1;
    if (!IsSignature(signature))
        return B_BAD_VALUE;
    std::vector<RunningApp> running = kit_private::FindRunningApps(signature);
    if (!running.empty() && (running.front().flags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH)
        return DeliverToRunning(running.front(), initial, appTeam);
    std::string executable = kit_private::RecordedExecutable(signature);
    if (executable.empty())
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    return kit_private::SpawnWithMessage(executable, initial, appTeam);
}

status_t BRoster::Launch(const entry_ref* app, const BMessage* initial, team_id* appTeam) const
{
    if (appTeam != nullptr)
        *appTeam = -1;
    BPath path;
    if (app == nullptr || path.SetTo(app) != B_OK)
        return B_BAD_VALUE;
    // A desktop application's file starts it the desktop's way, with the message's "refs".
    if (kit_private::IsDesktopApp(app))
        return kit_private::LaunchDesktopApp(app, initial);
    // A kit program that runs already from this file and launches once takes the message.
    char resolved[PATH_MAX];
    if (realpath(path.Path(), resolved) == nullptr)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    for (const RunningApp& running : kit_private::FindRunningApps(nullptr)) {
        if (running.executable == resolved && (running.flags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH)
            return DeliverToRunning(running, initial, appTeam);
    }
    return kit_private::SpawnWithMessage(resolved, initial, appTeam);
}

bool BRoster::IsRunning(const char* signature) const
{
    if (!IsSignature(signature))
        return false;
    if (kit_private::FindLocalService(signature) != nullptr || IsOwnSignature(signature))
        return true;
    return !kit_private::FindRunningApps(signature).empty();
}

bool BRoster::IsRunning(const entry_ref* app) const
{
    BPath path(app);
    struct stat wanted;
    if (path.InitCheck() != B_OK || stat(path.Path(), &wanted) != 0)
        return false;
    // The same file, by device and inode, so links and other spellings of its path count.
    auto isWanted = [&wanted](const char* executable) {
        struct stat info;
        return stat(executable, &info) == 0 && info.st_dev == wanted.st_dev
            && info.st_ino == wanted.st_ino;
    };
    if (be_app != nullptr && isWanted("/proc/self/exe"))
        return true;
    for (const RunningApp& running : kit_private::FindRunningApps(nullptr)) {
        if (isWanted(running.executable.c_str()))
            return true;
    }
    return false;
}

team_id BRoster::TeamFor(const char* signature) const
{
    if (!IsSignature(signature))
        return B_BAD_VALUE;
    if (kit_private::FindLocalService(signature) != nullptr || IsOwnSignature(signature))
        return static_cast<team_id>(getpid());
    std::vector<RunningApp> running = kit_private::FindRunningApps(signature);
    return running.empty() ? B_ERROR : running.front().team;
}

status_t BRoster::FindApp(const char* signature, entry_ref* app) const
{
    if (!IsSignature(signature) || app == nullptr)
        return B_BAD_VALUE;
    if (kit_private::IsDesktopAppSignature(signature))
        return kit_private::FindDesktopApp(signature, app);
    std::vector<RunningApp> running = kit_private::FindRunningApps(signature);
    std::string executable
        = running.empty() ? kit_private::RecordedExecutable(signature) : running.front().executable;
    if (executable.empty() || access(executable.c_str(), X_OK) != 0)
        return B_LAUNCH_FAILED_APP_NOT_FOUND;
    return get_ref_for_path(executable.c_str(), app);
}

status_t BRoster::GetAppInfo(const char* signature, app_info* info) const
{
    if (!IsSignature(signature) || info == nullptr)
        return B_BAD_VALUE;
    if (IsOwnSignature(signature))
        return be_app->GetAppInfo(info);
    std::vector<RunningApp> running = kit_private::FindRunningApps(signature);
    if (running.empty())
        return B_ERROR;
    FillInfo(running.front(), info);
    return B_OK;
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    if (be_app != nullptr && team == static_cast<team_id>(getpid()))
        return be_app->GetAppInfo(info);
    RunningApp running;
    if (!kit_private::FindRunningApp(team, &running))
        return B_BAD_TEAM_ID;
    FillInfo(running, info);
    return B_OK;
}
