#include "Trash.h"

#include <Errors.h>
#include <StorageUtils.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit_private {

namespace {

    constexpr char kInfoSuffix[] = ".trashinfo";
    // A leaf name plus ".trashinfo" must still fit in one file-name component.
    constexpr size_t kMaxTrashedName = NAME_MAX - (sizeof(kInfoSuffix) - 1);
    constexpr int kMaxAttempts = 10000;

    // The home trash's parent: $XDG_DATA_HOME, or ~/.local/share.
    std::string DataHome()
    {
        return BPrivate::xdg_base_folder("XDG_DATA_HOME", ".local/share");
    }

    status_t FromErrno()
    {
        return kit_status_from_errno(errno);
    }

    std::string Parent(const std::string& path)
    {
        size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr(0, slash);
    }

    // Creates path and its missing parents, private to the user.
    // A folder that is really one (not a link to one) and belongs to the user: anything
    // else could hand the user's files to someone else.
    bool IsOwnFolder(const std::string& path)
    {
        struct stat status { };
        return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
            && status.st_uid == getuid();
    }

    // Makes (or checks) a trash folder with its "files" and "info" folders.
    status_t PrepareTrash(const std::string& trash)
    {
        for (const char* part : { "", "/files", "/info" }) {
            const std::string folder = trash + part;
            if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return FromErrno();
            if (!IsOwnFolder(folder))
                return B_NOT_ALLOWED;
        }
        return B_OK;
    }

    // The top folder of the volume that holds folder: the last ancestor on its device.
    std::string TopFolder(const std::string& folder, dev_t device)
    {
        std::string top = folder;
        while (top != "/") {
            const std::string parent = Parent(top);
            struct stat status { };
            if (stat(parent.c_str(), &status) != 0 || status.st_dev != device)
                break;
            top = parent;
        }
        return top;
    }

    // The volume's trash for the user, or an error when it has none that may be used.
    status_t VolumeTrash(const std::string& top, std::string* trash)
    {
        const std::string uid = std::to_string(getuid());
        const std::string prefix = top == "/" ? "" : top;
        // A shared ".Trash" counts only when it is a real folder with the sticky bit, so
        // that users cannot remove each other's folders in it.
        const std::string shared = prefix + "/.Trash";
        struct stat status { };
        if (lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
            && (status.st_mode & S_ISVTX) != 0) {
            *trash = shared + "/" + uid;
            if (PrepareTrash(*trash) == B_OK)
                return B_OK;
        }
        *trash = prefix + "/.Trash-" + uid;
        return PrepareTrash(*trash);
    }

    // Escapes every byte but unreserved characters and the folder separator, as in URLs.
    std::string Escape(const std::string& path)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string escaped;
        for (unsigned char c : path) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                || strchr("-._~/", c) != nullptr) {
                escaped += char(c);
            } else {
                escaped += '%';
                escaped += kHex[c >> 4];
                escaped += kHex[c & 0xf];
            }
        }
        return escaped;
    }

    // Cuts text to at most length bytes without splitting a UTF-8 sequence.
    std::string Truncated(const std::string& text, size_t length)
    {
        if (text.size() <= length)
            return text;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
            length--;
        return text.substr(0, length);
    }

    // The name tried on the given attempt: the leaf itself, then "name.2.ext", "name.3.ext"
    // and so on, shortened where needed so that its record's name still fits.
    std::string Candidate(const std::string& leaf, int attempt)
    {
        std::string stem = leaf;
        std::string extension;
        const size_t dot = leaf.find_last_of('.');
        if (dot != std::string::npos && dot > 0) {
            stem = leaf.substr(0, dot);
            extension = leaf.substr(dot);
        }
        const std::string number = attempt > 1 ? "." + std::to_string(attempt) : std::string();
        if (extension.size() + number.size() >= kMaxTrashedName)
            extension.clear();
        stem = Truncated(stem, kMaxTrashedName - extension.size() - number.size());
        return stem + number + extension;
    }

    status_t WriteAll(int descriptor, const std::string& text)
    {
        size_t written = 0;
        while (written < text.size()) {
            ssize_t result = write(descriptor, text.data() + written, text.size() - written);
            if (result < 0 && errno == EINTR)
                continue;
            if (result <= 0)
                return result < 0 ? FromErrno() : B_IO_ERROR;
            written += size_t(result);
        }
        return B_OK;
    }

    std::string DeletionDate()
    {
        time_t now = time(nullptr);
        struct tm local { };
        localtime_r(&now, &local);
        char text[32] = {};
        strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
        return text;
    }

    // Renames without replacing an entry of that name; EEXIST when there is one.
    int RenameNoReplace(const char* from, const char* to)
    {
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return -1;
        // The file system cannot refuse to replace: the record made with O_EXCL already
        // reserves the name, so only a stray file of that name is left to look for.
        struct stat status { };
        if (lstat(to, &status) == 0) {
            errno = EEXIST;
            return -1;
        }
        return rename(from, to);
    }

} // namespace

status_t MoveToTrash(const char* path, std::string* trashedPath)
{
    if (path == nullptr || path[0] != '/')
        return B_BAD_VALUE;
    std::string source = path;
    while (source.size() > 1 && source.back() == '/')
        source.pop_back();
    struct stat entry { };
    if (lstat(source.c_str(), &entry) != 0)
        return FromErrno();

    // The entry's folder, with links resolved, names the volume and the original location.
    char* resolved = realpath(Parent(source).c_str(), nullptr);
    if (resolved == nullptr)
        return FromErrno();
    const std::string folder = resolved;
    free(resolved);
    const std::string leaf = source.substr(source.find_last_of('/') + 1);
    if (leaf.empty() || leaf == "." || leaf == "..")
        return B_BAD_VALUE;
    const std::string original = (folder == "/" ? "" : folder) + "/" + leaf;

    const std::string homeTrash = DataHome() + "/Trash";
    std::string trash;
    std::string recordedPath;
    struct stat home { };
    if (BPrivate::make_folders(DataHome()) == B_OK && stat(DataHome().c_str(), &home) == 0
        && home.st_dev == entry.st_dev) {
        trash = homeTrash;
        if (status_t status = PrepareTrash(trash); status != B_OK)
            return status;
        recordedPath = original;
    } else {
        const std::string top = TopFolder(folder, entry.st_dev);
        if (status_t status = VolumeTrash(top, &trash); status != B_OK)
            return status;
        // A volume's own trash records paths from its top folder, so that they still hold
        // when the volume is mounted elsewhere.
        recordedPath = top == "/" ? original.substr(1) : original.substr(top.size() + 1);
    }

    const std::string record
        = "[Trash Info]\nPath=" + Escape(recordedPath) + "\nDeletionDate=" + DeletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxAttempts; attempt++) {
        const std::string name = Candidate(leaf, attempt);
        const std::string info = trash + "/info/" + name + kInfoSuffix;
        const std::string target = trash + "/files/" + name;
        // The record is made first and exclusively: it reserves the name against other
        // programs trashing at the same moment.
        int descriptor
            = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return FromErrno();
        }
        status_t status = WriteAll(descriptor, record);
        if (close(descriptor) != 0 && status == B_OK)
            status = FromErrno();
        if (status != B_OK) {
            unlink(info.c_str());
            return status;
        }
        if (RenameNoReplace(source.c_str(), target.c_str()) != 0) {
            const int error = errno;
            unlink(info.c_str());
            if (error == EEXIST)
                continue;
            return kit_status_from_errno(error);
        }
        if (trashedPath != nullptr)
            *trashedPath = target;
        return B_OK;
    }
    return B_FILE_EXISTS;
}

} // namespace kit_private
