/*
 * Maps a device and folder inode to the folder's canonical path in one process-wide table guarded
 * by a mutex. RefFor resolves a path's folder, records it and fills the ref. PathFor looks the
 * pair up, checks with stat that the remembered path still is that folder, and otherwise searches
 * for it breadth first and records what it finds. The search shares one budget across all its
 * starting folders and reads only folders on the ref's device.
 */
#include "RefRegistry.h"

#include "StorageUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

    // The search for an unknown folder reads at most this many folders, so that a stale ref
    // costs a bounded time instead of a walk of the whole disk.
    constexpr int kSearchBudget = 20000;

    // One path per folder; a later Remember for the same pair overwrites the earlier path.
    struct Table {
        std::mutex lock;
        std::map<std::pair<int32, int64>, std::string> folders;
    };

    Table& TheTable()
    {
        static Table table;
        return table;
    }

    bool IsFolder(const std::string& path, int32 device, int64 directory)
    {
        struct stat status;
        if (stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            return false;
        // A path passes only if it is a folder now and its device and inode match, so a moved or
        // replaced folder fails here.
        return node_ref_for(status) == node_ref(device, directory);
    }

    // Mount points of the device, read from the kernel's table for this process.
    std::vector<std::string> MountPointsOf(int32 device)
    {
        std::vector<std::string> points;
        std::ifstream mounts("/proc/self/mountinfo");
        std::string line;
        while (std::getline(mounts, line)) {
            std::istringstream fields(line);
            std::string id, parent, numbers, root, point;
            // The third field is the device as major:minor and the fifth the mount point; lines
            // whose device does not parse are skipped.
            fields >> id >> parent >> numbers >> root >> point;
            unsigned major = 0, minor = 0;
            if (sscanf(numbers.c_str(), "%u:%u", &major, &minor) != 2)
                continue;
            if (static_cast<int32>(makedev(major, minor)) == device)
                points.push_back(point);
        }
        return points;
    }

    bool Search(int32 device, int64 directory, std::string* found)
    {
        std::vector<std::string> roots;
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr)
            roots.emplace_back(buffer);
        if (const char* home = getenv("HOME"))
            roots.emplace_back(home);
        if (const char* temp = getenv("TMPDIR"))
            roots.emplace_back(temp);
        roots.emplace_back("/tmp");
        for (const std::string& point : MountPointsOf(device))
            roots.push_back(point);

        // Shared by all roots, so a folder reachable from several of them, such as the home folder
        // below a mount point, is read only once, and the budget counts folders read over the
        // whole search.
        std::set<std::pair<dev_t, ino_t>> seen;
        int budget = kSearchBudget;
        for (const std::string& root : roots) {
            std::deque<std::string> queue { root };
            while (!queue.empty() && budget > 0) {
                std::string folder = queue.front();
                queue.pop_front();
                struct stat status;
                // lstat does not follow links, so a link to a folder is neither matched nor
                // entered, and the walk cannot loop through links.
                if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                    continue;
                if (!seen.insert({ status.st_dev, status.st_ino }).second)
                    continue;
                // The match is tested before the device check, so a root on another device is
                // still compared itself.
                if (node_ref_for(status) == node_ref(device, directory)) {
                    std::string canonical;
                    // A matching folder whose canonical path cannot be made ends the whole search
                    // as not found.
                    if (canonical_directory(folder, &canonical) != B_OK)
                        return false;
                    *found = canonical;
                    return true;
                }
                // Another device cannot hold the folder.
                if (static_cast<int32>(status.st_dev) != device)
                    continue;
                budget--;
                DIR* dir = opendir(folder.c_str());
                if (dir == nullptr)
                    continue;
                while (dirent* item = readdir(dir)) {
                    if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
                        continue;
                    // DT_UNKNOWN entries are queued as well; lstat drops those that turn out not
                    // to be folders.
                    if (item->d_type == DT_DIR || item->d_type == DT_UNKNOWN)
                        queue.push_back(join_path(folder, item->d_name));
                }
                closedir(dir);
            }
        }
        return false;
    }

} // namespace

void RefRegistry::Remember(int32 device, int64 directory, const std::string& path)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> guard(table.lock);
    table.folders[{ device, directory }] = path;
}

status_t RefRegistry::RefFor(const std::string& path, entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    std::string folder, leaf;
    split_path(path, &folder, &leaf);
    std::string canonical;
    status_t status = canonical_directory(folder, &canonical);
    if (status != B_OK)
        return status;
    // A path with no leaf names the folder itself, stored as "." and folded back into the folder's
    // path by PathFor.
    if (leaf.empty())
        leaf = ".";
    // Checked before any field of the ref is written, so a long name leaves the ref untouched.
    if (leaf.size() >= B_FILE_NAME_LENGTH)
        return B_NAME_TOO_LONG;

    struct stat info;
    if (stat(canonical.c_str(), &info) != 0)
        return status_from_errno();
    node_ref node = node_ref_for(info);
    Remember(node.device, node.node, canonical);
    ref->device = node.device;
    ref->directory = node.node;
    return ref->set_name(leaf.c_str());
}

status_t RefRegistry::PathFor(const entry_ref& ref, std::string* path)
{
    // A name with a slash would reach outside the ref's folder, so it is refused along with an
    // empty one.
    if (ref.name == nullptr || ref.name[0] == '\0' || strchr(ref.name, '/') != nullptr)
        return B_BAD_VALUE;

    std::string folder;
    {
        Table& table = TheTable();
        // The lock covers only the lookup; the stat and the search run unlocked, so two threads
        // may search for the same folder and both remember it.
        std::lock_guard<std::mutex> guard(table.lock);
        auto known = table.folders.find({ ref.device, ref.directory });
        if (known != table.folders.end())
            folder = known->second;
    }
    // A remembered folder may have moved or been replaced since; check it still is the one.
    if (folder.empty() || !IsFolder(folder, ref.device, ref.directory)) {
        if (!Search(ref.device, ref.directory, &folder))
            return B_ENTRY_NOT_FOUND;
        Remember(ref.device, ref.directory, folder);
    }
    *path = absolute_path(join_path(folder, ref.name), true);
    return B_OK;
}

} // namespace BPrivate
