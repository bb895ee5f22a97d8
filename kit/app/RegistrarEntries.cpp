// The registrar folder and the entries of running programs in it: <pid>.socket and
// <pid>.info for each program, read back to find programs by signature or team.
#include "RegistrarPrivate.h"

#include <AtomicReplace.h>
#include <StorageDefs.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kit_private::registrar {

// Folds only the ASCII letters A to Z, and a null text gives an empty string; for example
// "Application/X-Foo" becomes "application/x-foo", which is how ScanApps compares signatures
// without regard to case.
std::string Lower(const char* text)
{
    std::string result(text != nullptr ? text : "");
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// Null is refused; otherwise the text must start with the 12 characters "application/" in any case
// and stay shorter than B_MIME_TYPE_LENGTH.
bool IsSignature(const char* signature)
{
    return signature != nullptr && strncasecmp(signature, "application/", 12) == 0
        && strlen(signature) < B_MIME_TYPE_LENGTH;
}

// A folder that is ours alone: a real folder (not a link), owned by us, closed to others.
bool IsPrivateFolder(const std::string& path)
{
    struct stat info;
    // lstat rather than stat, so a symbolic link to a folder is refused instead of followed.
    if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // 077 covers every group and other permission bit: mode 0700 passes, 0750 or 0701 fails.
    return info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& path)
{
    // An existing folder is accepted here and then checked like a new one, so a folder left by
    // another user or with looser permissions is refused.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(path);
}

std::string SocketPath(const std::string& folder, team_id team)
{
    return folder + "/" + std::to_string(team) + ".socket";
}

std::string InfoPath(const std::string& folder, team_id team)
{
    return folder + "/" + std::to_string(team) + ".info";
}

bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The 0600 mode keeps entry files readable by this user alone.
    return BPrivate::atomic_replace(path, text.data(), text.size(), 0600) == B_OK;
}

namespace {

    // Reads key=value lines: lines without '=' and unknown keys are skipped, and a repeated key
    // keeps its last value. Only signature and looper are required; a missing flags or executable
    // leaves app's value as it was.
    bool ReadInfo(const std::string& path, RunningApp* app)
    {
        std::ifstream file(path);
        if (!file)
            return false;
        std::string line;
        bool haveSignature = false;
        bool haveToken = false;
        while (std::getline(file, line)) {
            size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            std::string key = line.substr(0, equals);
            std::string value = line.substr(equals + 1);
            if (key == "signature") {
                app->signature = value;
                haveSignature = true;
            } else if (key == "flags") {
                // No check of the digits: a value that is not a number reads as 0.
                app->flags = static_cast<uint32>(strtoul(value.c_str(), nullptr, 10));
            } else if (key == "executable") {
                app->executable = value;
            } else if (key == "looper") {
                app->looperToken = static_cast<int32>(strtol(value.c_str(), nullptr, 10));
                haveToken = true;
            }
        }
        return haveSignature && haveToken;
    }

} // namespace

// True while the program of team answers on its socket; a probe costs it one connection
// that ends at once.
bool Alive(const std::string& folder, team_id team)
{
    FileDescriptor fd;
    // Only kGone counts as dead, so a program whose backlog is full (kBusy) is still taken as
    // alive.
    return TryConnect(folder, team, &fd) != ConnectResult::kGone;
}

void RemoveEntry(const std::string& folder, team_id team)
{
    // Failures are ignored, so removing an entry that is already partly or wholly gone is
    // harmless.
    unlink(SocketPath(folder, team).c_str());
    unlink(InfoPath(folder, team).c_str());
}

// Every entry in the folder matching signature (all for null) and team (all for -1), the
// oldest first. Entries of programs that no longer answer are removed; haveLock tells
// whether the caller holds the folder's lock already.
std::vector<RunningApp> ScanApps(
    const std::string& folder, const char* signature, team_id team, bool haveLock)
{
    struct Found {
        RunningApp app;
        timespec changed;
    };
    std::vector<Found> found;
    // Dead entries are only collected while the directory is read and are removed after closedir,
    // so nothing is unlinked during readdir.
    std::vector<team_id> dead;
    std::string wanted = Lower(signature);
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return {};
    while (dirent* entry = readdir(directory)) {
        std::string name = entry->d_name;
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, ".info") != 0)
            continue;
        char* end = nullptr;
        long number = strtol(name.c_str(), &end, 10);
        // The name must be a positive decimal number followed by exactly ".info": "123.info" is
        // accepted, while "0.info", "-4.info" and "12a.info" are skipped.
        if (number <= 0 || number > INT32_MAX || std::string(end) != ".info")
            continue;
        auto entryTeam = static_cast<team_id>(number);
        if (team >= 0 && entryTeam != team)
            continue;
        RunningApp app;
        struct stat info;
        std::string path = InfoPath(folder, entryTeam);
        // An entry that vanished between readdir and stat, or lacks a signature or looper token,
        // is skipped; the stat result supplies the time used for ordering.
        if (stat(path.c_str(), &info) != 0 || !ReadInfo(path, &app))
            continue;
        if (signature != nullptr && Lower(app.signature.c_str()) != wanted)
            continue;
        app.team = entryTeam;
        // This program's own entry is kept without probing its socket.
        if (entryTeam != getpid() && !Alive(folder, entryTeam)) {
            dead.push_back(entryTeam);
            continue;
        }
        found.push_back({ app, info.st_mtim });
    }
    closedir(directory);

    if (!dead.empty()) {
        std::unique_ptr<FolderLock> lock;
        // The lock is taken only when the caller does not hold it; it is released when lock leaves
        // this block.
        if (!haveLock)
            lock = std::make_unique<FolderLock>(folder);
        // Checked again under the lock: a new program may have taken the number meanwhile.
        for (team_id deadTeam : dead) {
            if (!Alive(folder, deadTeam))
                RemoveEntry(folder, deadTeam);
        }
    }
    // Ordered by the modification time of each info file; stable_sort keeps directory order among
    // equal times.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.changed.tv_sec != b.changed.tv_sec)
            return a.changed.tv_sec < b.changed.tv_sec;
        return a.changed.tv_nsec < b.changed.tv_nsec;
    });
    std::vector<RunningApp> result;
    for (Found& entry : found)
        result.push_back(std::move(entry.app));
    return result;
}

} // namespace kit_private::registrar

namespace kit_private {

using namespace registrar;

std::string RegistrarDirectory()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored and the /tmp folder is used instead.
    if (runtime != nullptr && runtime[0] == '/') {
        // A runtime folder that is set but not private gives an empty result rather than falling
        // back to /tmp.
        if (!IsPrivateFolder(runtime))
            return {};
        std::string folder = std::string(runtime) + "/kit-registrar";
        return MakePrivateFolder(folder) ? folder : std::string();
    }
    std::string folder = "/tmp/kit-registrar-" + std::to_string(geteuid());
    return MakePrivateFolder(folder) ? folder : std::string();
}

std::vector<RunningApp> FindRunningApps(const char* signature, team_id team)
{
    std::string folder = RegistrarDirectory();
    if (folder.empty())
        return {};
    return ScanApps(folder, signature, team, false);
}

bool FindRunningApp(team_id team, RunningApp* app)
{
    std::string folder = RegistrarDirectory();
    // Teams of zero or below are refused before the folder is scanned.
    if (folder.empty() || team <= 0)
        return false;
    std::vector<RunningApp> apps = ScanApps(folder, nullptr, team, false);
    if (apps.empty())
        return false;
    // With a team given, only the one entry file named after that number can match, so front() is
    // that program.
    if (app != nullptr)
        *app = apps.front();
    return true;
}

bool IsRemoteAlive(team_id team)
{
    std::string folder = RegistrarDirectory();
    // An unusable registrar folder counts as not alive.
    return !folder.empty() && Alive(folder, team);
}

} // namespace kit_private
