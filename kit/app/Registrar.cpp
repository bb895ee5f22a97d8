// The registrar: the registrar folder, the records of executables, the socket each running
// kit application listens on, and the frames that carry messages between programs.
//
// Threading: a program's socket is served by one thread of its own, which never blocks on a
// peer (every connection is non-blocking and read as its bytes come), hands complete
// messages to the loopers' queues, and so can never hold up the GUI thread. A message whose
// sender waits for the reply is answered from a small thread that waits for that reply.
//
// This file starts a program (its start message, its launch flags, handing over to a
// running copy) and launches others; what the registrar's other files keep is listed in
// RegistrarPrivate.h.

#include "RegistrarPrivate.h"

#include <AppDefs.h>
#include <Application.h>
#include <Resources.h>
#include <Roster.h>

#include "ApplicationGlue.h"

#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace kit_private {

using namespace registrar;

namespace {

    // How long a hand-over may take to reach a program that is busy reading.
    constexpr bigtime_t kHandOverTimeout = 5000000;

    // The start message of a launched program travels in a memory file whose descriptor this
    // variable names.
    constexpr const char* kLaunchFdVariable = "KIT_LAUNCH_FD";

    // The resource in which a program declares its launch flags: a little-endian uint32.
    constexpr type_code B_APP_FLAGS_TYPE = 'APPF';

    std::string SelfExecutable()
    {
        char path[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
        if (length <= 0)
            return {};
        return std::string(path, static_cast<size_t>(length));
    }

    // The start message BRoster::Launch handed down in a memory file, if any. The variable is
    // removed so the program's own children do not see it.
    std::unique_ptr<BMessage> TakeLaunchMessage()
    {
        const char* variable = getenv(kLaunchFdVariable);
        if (variable == nullptr)
            return nullptr;
        char* end = nullptr;
        long number = strtol(variable, &end, 10);
        bool valid = end != variable && *end == '\0' && number > 2 && number < INT32_MAX;
        unsetenv(kLaunchFdVariable);
        if (!valid)
            return nullptr;
        FileDescriptor fd(static_cast<int>(number));
        struct stat info;
        if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0
            || static_cast<size_t>(info.st_size) > kMaxRemoteMessageSize)
            return nullptr;
        Bytes data(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t count = pread(fd.Get(), data.data() + done, data.size() - done, off_t(done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return nullptr;
            done += static_cast<size_t>(count);
        }
        auto message = std::make_unique<BMessage>();
        if (message->Unflatten(data.data(), static_cast<ssize_t>(data.size())) != B_OK)
            return nullptr;
        return message;
    }

    // Hands this program's start to the running copy: its arguments as B_ARGV_RECEIVED, then
    // its start message. False when the running copy could not be reached.
    bool HandOver(const RunningApp& running, const BMessage* start)
    {
        std::vector<std::string> arguments = ApplicationArguments();
        if (arguments.size() > 1) {
            BMessage argv(B_ARGV_RECEIVED);
            argv.AddInt32("argc", static_cast<int32>(arguments.size()));
            for (const std::string& argument : arguments)
                argv.AddString("argv", argument.c_str());
            char folder[PATH_MAX];
            if (getcwd(folder, sizeof(folder)) != nullptr)
                argv.AddString("cwd", folder);
            if (SendRemote(
                    running.team, running.looperToken, B_PREFERRED_TOKEN, argv, kHandOverTimeout)
                != B_OK)
                return false;
        }
        if (start != nullptr
            && SendRemote(
                   running.team, running.looperToken, B_PREFERRED_TOKEN, *start, kHandOverTimeout)
                != B_OK)
            return false;
        return true;
    }

} // namespace

uint32 DeclaredLaunchFlags()
{
    size_t size = 0;
    const void* data
        = kit_program_resources()->LoadResource(B_APP_FLAGS_TYPE, "BEOS:APP_FLAGS", &size);
    if (data == nullptr || size != 4)
        return B_MULTIPLE_LAUNCH;
    const auto* bytes = static_cast<const uint8*>(data);
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16
        | uint32(bytes[3]) << 24;
}

void RegistrarStart(const char* signature)
{
    std::unique_ptr<BMessage> start = TakeLaunchMessage();
    uint32 flags = DeclaredLaunchFlags();
    std::string executable = SelfExecutable();
    if (IsSignature(signature) && !executable.empty())
        (void)RecordExecutable(signature, executable.c_str());

    std::string folder = RegistrarDirectory();
    if (IsSignature(signature) && !folder.empty()) {
        // A copy that cannot reach the running one (it died meanwhile) tries again, and its
        // dead entry is gone by then.
        for (int attempt = 0; attempt < 3; attempt++) {
            FolderLock lock(folder);
            uint32 launch = flags & B_LAUNCH_MASK;
            const RunningApp* running = nullptr;
            std::vector<RunningApp> apps;
            if (launch != B_MULTIPLE_LAUNCH) {
                apps = ScanApps(folder, signature, -1, true);
                for (const RunningApp& app : apps) {
                    if (app.team == getpid())
                        continue;
                    // Single launch: one copy per executable; exclusive: one per signature.
                    if (launch == B_EXCLUSIVE_LAUNCH || app.executable == executable) {
                        running = &app;
                        break;
                    }
                }
            }
            if (running != nullptr) {
                lock.Unlock();
                if (HandOver(*running, start.get())) {
                    fflush(nullptr);
                    _exit(0);
                }
                continue;
            }
            RegisterAndServe(folder, signature, flags, executable);
            break;
        }
    }
    if (start && be_app != nullptr)
        be_app->PostMessage(start.get());
}

status_t SpawnWithMessage(const std::string& executable, const BMessage* message, team_id* team)
{
    if (team != nullptr)
        *team = -1;
    if (executable.empty())
        return B_LAUNCH_FAILED_APP_NOT_FOUND;

    FileDescriptor memory;
    std::string variable;
    if (message != nullptr) {
        ssize_t size = message->FlattenedSize();
        if (size < 0 || static_cast<size_t>(size) > kMaxRemoteMessageSize)
            return B_BAD_VALUE;
        Bytes data(static_cast<size_t>(size));
        if (message->Flatten(data.data(), size) != B_OK)
            return B_BAD_VALUE;
        memory.Reset(memfd_create("kit-launch-message", MFD_CLOEXEC));
        if (memory.Get() < 0)
            return B_NO_MEMORY;
        size_t done = 0;
        while (done < data.size()) {
            ssize_t count = write(memory.Get(), data.data() + done, data.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return B_NO_MEMORY;
            done += static_cast<size_t>(count);
        }
        variable = std::string(kLaunchFdVariable) + "=" + std::to_string(memory.Get());
    }

    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; entry++) {
        if (strncmp(*entry, kLaunchFdVariable, strlen(kLaunchFdVariable)) == 0
            && (*entry)[strlen(kLaunchFdVariable)] == '=')
            continue;
        environment.push_back(*entry);
    }
    if (!variable.empty())
        environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Duplicating a descriptor onto itself clears its close-on-exec flag in the child only.
    if (memory.Get() >= 0)
        posix_spawn_file_actions_adddup2(&actions, memory.Get(), memory.Get());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The program gets a process group of its own, so the launcher's terminal signals and
    // its end do not take it along.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    std::string program = executable;
    char* argv[] = { program.data(), nullptr };
    pid_t child = -1;
    int error
        = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return error == ENOENT ? B_LAUNCH_FAILED_APP_NOT_FOUND : B_LAUNCH_FAILED_EXECUTABLE;

    // Someone must collect its exit, or it stays a zombie until we end.
    std::thread([child] {
        int ignored = 0;
        while (waitpid(child, &ignored, 0) < 0 && errno == EINTR) { }
    }).detach();
    if (team != nullptr)
        *team = static_cast<team_id>(child);
    return B_OK;
}

} // namespace kit_private
