/*
 * Path helpers for the kit. absolute_path, split_path and join_path work on text alone, while
 * canonical_directory, make_folders and the home-folder lookups consult the file system or
 * environment. Failing system calls become kit statuses through status_from_errno, which must run
 * before anything else can change errno.
 */
#include "StorageUtils.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

std::string absolute_path(const std::string& path, bool collapseParents)
{
    std::string full = path;
    // A relative path is joined to the working folder; if getcwd fails, the root stands in, so the
    // result is still absolute.
    if (full.empty() || full[0] != '/') {
        char buffer[PATH_MAX];
        const char* cwd = getcwd(buffer, sizeof(buffer));
        full = std::string(cwd != nullptr ? cwd : "/") + "/" + full;
    }

    std::vector<std::string> parts;
    size_t start = 0;
    // Using <= counts the text after the last slash as a component even when it is empty. Example
    // with cwd /home/u: a/./b/../c becomes /home/u/a/c, or /home/u/a/b/../c without
    // collapseParents.
    while (start <= full.size()) {
        size_t end = full.find('/', start);
        if (end == std::string::npos)
            end = full.size();
        std::string part = full.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && collapseParents) {
            // A .. at the root has nothing to remove and is dropped, so /.. gives /.
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }

    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

status_t check_path_length(const std::string& path)
{
    // Both limits include the terminating NUL, hence >=: a 1024-byte path or a 256-byte component
    // is too long.
    if (path.size() >= B_PATH_NAME_LENGTH)
        return B_NAME_TOO_LONG;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start >= B_FILE_NAME_LENGTH)
            return B_NAME_TOO_LONG;
        start = end + 1;
    }
    return B_OK;
}

status_t canonical_directory(const std::string& path, std::string* result)
{
    // realpath with a null buffer allocates its result, which is freed once copied; *result is
    // written only on success.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return status_from_errno();
    std::string canonical(resolved);
    free(resolved);

    struct stat status;
    if (stat(canonical.c_str(), &status) != 0)
        return status_from_errno();
    if (!S_ISDIR(status.st_mode))
        return B_NOT_A_DIRECTORY;
    *result = canonical;
    return B_OK;
}

void split_path(const std::string& path, std::string* directory, std::string* leaf)
{
    size_t slash = path.rfind('/');
    // A name without a slash is taken as relative to the working folder; /a splits into / and a.
    if (slash == std::string::npos) {
        *directory = ".";
        *leaf = path;
        return;
    }
    *directory = slash == 0 ? std::string("/") : path.substr(0, slash);
    *leaf = path.substr(slash + 1);
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (name.empty())
        return directory;
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

status_t status_from_errno()
{
    return kit_status_from_errno(errno);
}

node_ref node_ref_for(const struct stat& status)
{
    // Devices are 32 bits wide in the kit; Linux device numbers of local disks fit.
    return node_ref(static_cast<int32>(status.st_dev), static_cast<int64>(status.st_ino));
}

status_t make_folders(const std::string& path)
{
    // Starting past the leading slash makes the first mkdir target /a rather than an empty path;
    // for /a/b the loop makes /a, then /a/b.
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string partial = path.substr(0, end);
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return status_from_errno();
        start = end + 1;
    }
    return B_OK;
}

std::string home_folder()
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

std::string xdg_base_folder(const char* variable, const char* fallback)
{
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    return home_folder() + "/" + fallback;
}

} // namespace BPrivate
