// BRoster: preferred applications through xdg-open.

#include <Roster.h>

#include <KitWait.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace {

// xdg-open may run the chosen program in the foreground and return only when it quits, so
// the wait for its verdict is bounded: a handler that is missing fails within moments, and
// one still running after this long has been found and started.
constexpr bigtime_t kVerdictTimeout = 3000000;

const BRoster kRoster;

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
