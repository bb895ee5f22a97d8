// Data folders: beside the program, or the user's own copy of them.

#include <DataFolders.h>

#include <MessageFiles.h>

#include <AppUtils.h>

#include <Application.h>
#include <FindDirectory.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes the folder path and every missing one above it, private to the user as the XDG
// conventions ask of the data folder; folders that exist are left as they are.
bool MakeFolders(const fs::path& path)
{
    std::error_code error;
    if (fs::is_directory(path, error))
        return true;
    if (path.empty() || path.parent_path() == path || !MakeFolders(path.parent_path()))
        return false;
    return mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && fs::is_directory(path, error));
}

// Lays out the folder target as a copy of the regular files in source (none when source is
// missing). The copy is made under a temporary name and renamed into place, so a program
// started at the same moment never meets a half-filled folder; when that other start wins,
// its folder is kept.
bool LayOut(const fs::path& source, const fs::path& target)
{
    if (!MakeFolders(target.parent_path()))
        return false;
    std::string temporary
        = (target.parent_path() / ("." + target.filename().string() + ".new-XXXXXX")).string();
    if (mkdtemp(temporary.data()) == nullptr)
        return false;

    std::error_code error;
    bool copied = true;
    fs::directory_iterator entry(source, error);
    for (; copied && !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code typeError;
        // What an interrupted write left behind is no tracker or bookmark.
        if (IsUnfinishedWrite(name.c_str()) || !entry->is_regular_file(typeError))
            continue;
        copied = fs::copy_file(entry->path(), fs::path(temporary) / name, typeError);
    }
    // A missing source gives an empty folder; one that could not be read through, none.
    if (error && error != std::errc::no_such_file_or_directory)
        copied = false;
    if (copied && rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    fs::remove_all(temporary, error);
    return fs::is_directory(target, error);
}

} // namespace

BPath DataFolder(const char* name)
{
    const BPath program = AppUtils().GetAppDirPath(be_app);
    if (program.InitCheck() != B_OK)
        return BPath();
    return DataFolderFor(program, CanWriteFolder(program.Path()), UserDataFolder(), name);
}

BPath DataFolderFor(const BPath& programFolder, bool programFolderWritable, const BPath& userFolder,
    const char* name)
{
    BPath beside(programFolder);
    if (beside.InitCheck() != B_OK || beside.Append(name) != B_OK)
        return BPath();
    if (programFolderWritable || userFolder.InitCheck() != B_OK)
        return beside;
    BPath own(userFolder);
    if (own.Append(name) != B_OK)
        return beside;
    // Laid out once: after that the folder is the user's, and trackers the user deleted
    // stay deleted.
    std::error_code error;
    if (fs::is_directory(own.Path(), error) || LayOut(beside.Path(), own.Path()))
        return own;
    return beside;
}

bool CanWriteFolder(const char* path)
{
    std::error_code error;
    return path != nullptr && fs::is_directory(path, error)
        && faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0;
}

BPath UserDataFolder()
{
    BPath path;
    const char* data = getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        if (path.SetTo(data) != B_OK)
            return BPath();
    } else if (find_directory(B_USER_DIRECTORY, &path) != B_OK
        || path.Append(".local/share") != B_OK) {
        return BPath();
    }
    if (path.Append("Quillmere") != B_OK)
        return BPath();
    return path;
}
