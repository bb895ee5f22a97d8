// The registry file: locking, reading, repairing and atomic replacement.
#include "MediaRegistry.h"

#include <AtomicReplace.h>
#include <Errors.h>
#include <FileDescriptor.h>
#include <FindDirectory.h>
#include <MediaFiles.h>
#include <Path.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

    const char kHeader[] = "kit-media-registry 1";
    const char kTrailer[] = "end";
    const char kVersionPrefix[] = "kit-media-registry ";
    const char kByteOrderMark[] = "\xEF\xBB\xBF";
    // A registry larger than this is not one of ours.
    const off_t kMaxFileSize = 16 * 1024 * 1024;
    // A temporary file untouched for this long belongs to a writer that died.
    const int kStaleSeconds = 60;

    void Escape(const std::string& field, std::string* out)
    {
        for (char c : field) {
            switch (c) {
            case '\\':
                *out += "\\\\";
                break;
            case '\t':
                *out += "\\t";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            default:
                *out += c;
            }
        }
    }

    bool Unescape(const std::string& field, std::string* out)
    {
        out->clear();
        for (size_t i = 0; i < field.size(); i++) {
            char c = field[i];
            if (c == '\0')
                return false;
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (++i == field.size())
                return false;
            switch (field[i]) {
            case '\\':
                *out += '\\';
                break;
            case 't':
                *out += '\t';
                break;
            case 'n':
                *out += '\n';
                break;
            case 'r':
                *out += '\r';
                break;
            default:
                return false;
            }
        }
        return true;
    }

    // Reads the whole file at `path`. B_ENTRY_NOT_FOUND when there is none; B_BAD_DATA when it
    // is too large to be a registry.
    status_t ReadFile(const std::string& path, std::string* text)
    {
        FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.Get() < 0)
            return kit_status_from_errno(errno);
        struct stat info;
        if (fstat(fd.Get(), &info) != 0)
            return kit_status_from_errno(errno);
        if (!S_ISREG(info.st_mode) || info.st_size > kMaxFileSize)
            return B_BAD_DATA;
        text->clear();
        char buffer[8192];
        for (;;) {
            ssize_t count = read(fd.Get(), buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return kit_status_from_errno(errno);
            if (count == 0)
                break;
            text->append(buffer, static_cast<size_t>(count));
            if (static_cast<off_t>(text->size()) > kMaxFileSize)
                return B_BAD_DATA;
        }
        return B_OK;
    }

    // Appends `lines` to the file at `path`, each with a line feed, and syncs it.
    status_t AppendLines(const std::string& path, const std::vector<std::string>& lines)
    {
        FileDescriptor fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (fd.Get() < 0)
            return kit_status_from_errno(errno);
        std::string text;
        for (const std::string& line : lines)
            text += line + '\n';
        size_t done = 0;
        while (done < text.size()) {
            ssize_t count = write(fd.Get(), text.data() + done, text.size() - done);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return count < 0 ? kit_status_from_errno(errno) : B_IO_ERROR;
            done += static_cast<size_t>(count);
        }
        if (fsync(fd.Get()) != 0)
            return kit_status_from_errno(errno);
        return close(fd.Release()) == 0 ? B_OK : kit_status_from_errno(errno);
    }

    // Moves a registry in which nothing can be read aside under the first free backup name,
    // beside it; `target` is the file itself, not a link to it.
    status_t SetAside(const std::string& target, std::string* movedTo)
    {
        for (int number = 1; number < 1000; number++) {
            std::string backup = target + ".damaged";
            if (number > 1)
                backup += "-" + std::to_string(number);
            struct stat info;
            if (lstat(backup.c_str(), &info) == 0)
                continue;
            if (rename(target.c_str(), backup.c_str()) != 0)
                return kit_status_from_errno(errno);
            *movedTo = backup;
            return B_OK;
        }
        return B_NAME_IN_USE;
    }

    // Earlier writers named their temporary files "media-registry.XXXXXX". Those a killed
    // writer left behind are removed once stale; a name of six letters of one case
    // ("media-registry.backup") is the user's and never one of them, as the random part
    // of those holds a digit or a capital in all but a few cases in a thousand.
    void RemoveStaleOldTemporaries(const std::string& target)
    {
        const size_t slash = target.rfind('/');
        const std::string folder = target.substr(0, slash);
        const std::string prefix = target.substr(slash + 1) + ".";
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr)
            return;
        std::vector<std::string> candidates;
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            bool random = true;
            bool mixed = false;
            for (size_t i = prefix.size(); i < name.size(); i++) {
                const char c = name[i];
                random = random && (isalnum(static_cast<unsigned char>(c)) != 0);
                mixed = mixed || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            }
            if (random && mixed)
                candidates.push_back(folder + "/" + name);
        }
        closedir(directory);
        const time_t now = time(nullptr);
        for (const std::string& candidate : candidates) {
            FileDescriptor fd(
                open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat info;
            char start[sizeof(kHeader) - 1] = {};
            if (fd.Get() < 0 || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)
                || now - info.st_mtime <= kStaleSeconds || flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            // What such a writer had written so far: nothing, or the start of a registry.
            const ssize_t count = read(fd.Get(), start, sizeof(start));
            if (count < 0 || memcmp(start, kHeader, static_cast<size_t>(count)) != 0)
                continue;
            unlink(candidate.c_str());
        }
    }

    bool IsBlank(const std::string& line)
    {
        return line.find_first_not_of(" \t") == std::string::npos;
    }

    // One record line: two fields (an event without a file) or three.
    bool ParseLine(const std::string& line, MediaEntry* entry)
    {
        const size_t firstTab = line.find('\t');
        if (firstTab == std::string::npos)
            return false;
        size_t secondTab = line.find('\t', firstTab + 1);
        if (secondTab != std::string::npos && line.find('\t', secondTab + 1) != std::string::npos)
            return false;
        const size_t nameEnd = secondTab == std::string::npos ? line.size() : secondTab;
        if (!Unescape(line.substr(0, firstTab), &entry->type)
            || !Unescape(line.substr(firstTab + 1, nameEnd - firstTab - 1), &entry->name))
            return false;
        entry->path.clear();
        if (secondTab != std::string::npos && !Unescape(line.substr(secondTab + 1), &entry->path))
            return false;
        return !entry->type.empty();
    }

} // namespace

std::string MediaRegistry::Folder()
{
    BPath settings;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) != B_OK)
        return std::string();
    return std::string(settings.Path()) + "/kit";
}

std::string MediaRegistry::FilePath()
{
    return Folder() + "/media-registry";
}

std::vector<MediaEntry> MediaRegistry::Defaults()
{
    std::vector<MediaEntry> entries;
    for (const char* name : { "Beep", "Startup", "New E-mail" })
        entries.push_back(MediaEntry { BMediaFiles::B_SOUNDS, name, std::string() });
    return entries;
}

std::string MediaRegistry::Format(const std::vector<MediaEntry>& entries)
{
    std::string text = kHeader;
    text += '\n';
    for (const MediaEntry& entry : entries) {
        Escape(entry.type, &text);
        text += '\t';
        Escape(entry.name, &text);
        text += '\t';
        Escape(entry.path, &text);
        text += '\n';
    }
    text += kTrailer;
    text += '\n';
    return text;
}

bool MediaRegistry::Parse(
    const std::string& text, std::vector<MediaEntry>* entries, std::vector<std::string>* skipped)
{
    entries->clear();
    if (skipped != nullptr)
        skipped->clear();
    std::set<std::pair<std::string, std::string>> seen;
    size_t position = text.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
    bool headerSeen = false;
    bool firstLine = true;
    bool anySkipped = false;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos)
            end = text.size(); // a last line without its line end
        std::string line = text.substr(position, end - position);
        position = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (IsBlank(line))
            continue;
        // The header and the end line hold no field, so spaces an editor left after them
        // do not matter.
        const std::string word = line.substr(0, line.find_last_not_of(" \t") + 1);
        if (firstLine) {
            firstLine = false;
            if (word == kHeader) {
                headerSeen = true;
                continue;
            }
            // Another version's file is not ours to read line by line.
            if (word.compare(0, sizeof(kVersionPrefix) - 1, kVersionPrefix) == 0)
                return false;
        }
        if (word == kHeader || word == kTrailer)
            continue;
        MediaEntry entry;
        if (!ParseLine(line, &entry) || !seen.insert({ entry.type, entry.name }).second) {
            anySkipped = true;
            if (skipped != nullptr)
                skipped->push_back(line);
            continue;
        }
        entries->push_back(std::move(entry));
    }
    // A header alone is an empty registry; lines that all fail say it is not one.
    return !entries->empty() || (headerSeen && !anySkipped);
}

std::string MediaRegistry::FullPath(const std::string& stored)
{
    if (stored.empty() || stored[0] == '/')
        return stored;
    return Folder() + "/" + stored;
}

status_t MediaRegistry::Access(const std::function<bool(std::vector<MediaEntry>&)>& change,
    std::vector<MediaEntry>* result, Note* note, bool repair)
{
    std::string folder = Folder();
    if (folder.empty())
        return B_ENTRY_NOT_FOUND;
    // The settings folder and ours below it; an existing folder is fine, and one that
    // cannot be made leaves a registry to read, if any, but none to write.
    std::string parent = folder.substr(0, folder.rfind('/'));
    mkdir(parent.c_str(), 0700);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST && errno != EACCES && errno != EPERM
        && errno != EROFS)
        return kit_status_from_errno(errno);

    // Without a lock (it cannot be created) the registry is only read: writers rename
    // whole files into place, so a reader never sees a part of one.
    std::string lockPath = FilePath() + ".lock";
    FileDescriptor lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    status_t readOnly = B_OK;
    if (lock.Get() < 0) {
        if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENOENT)
            return kit_status_from_errno(errno);
        readOnly = kit_status_from_errno(errno);
        // A lock file that exists but cannot be written still locks.
        FileDescriptor existing(open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info;
        if (existing.Get() >= 0 && fstat(existing.Get(), &info) == 0 && S_ISREG(info.st_mode))
            lock.Reset(existing.Release());
    }
    if (lock.Get() >= 0) {
        while (flock(lock.Get(), LOCK_EX) != 0) {
            if (errno != EINTR)
                return kit_status_from_errno(errno);
        }
    }
    // Closing the descriptor at the end releases the lock.

    std::string path = FilePath();
    std::vector<MediaEntry> entries;
    std::vector<std::string> skipped;
    bool mustWrite = false;
    std::string text;
    status_t status = ReadFile(path, &text);
    if (status == B_ENTRY_NOT_FOUND) {
        entries = Defaults();
        mustWrite = readOnly == B_OK;
    } else if (status == B_OK || status == B_BAD_DATA) {
        if (status != B_OK || !Parse(text, &entries, &skipped)) {
            if (!repair || readOnly != B_OK)
                return B_BAD_DATA;
            std::string target;
            std::string movedTo;
            status = replacement_target(path, &target);
            if (status == B_OK)
                status = SetAside(target, &movedTo);
            if (status != B_OK)
                return status;
            if (note != nullptr)
                note->movedTo = movedTo;
            entries = Defaults();
            skipped.clear();
            mustWrite = true;
        }
    } else {
        return status;
    }

    if (change && change(entries)) {
        if (readOnly != B_OK)
            return readOnly;
        mustWrite = true;
    }
    if (mustWrite) {
        std::string target;
        status = replacement_target(path, &target);
        if (status != B_OK)
            return status;
        // The lines that could not be read are kept before the file that holds them goes.
        if (!skipped.empty()) {
            status = AppendLines(target + ".skipped", skipped);
            if (status != B_OK)
                return status;
        }
        remove_stale_replacements(path, kStaleSeconds);
        RemoveStaleOldTemporaries(target);
        const std::string formatted = Format(entries);
        status = atomic_replace(path, formatted.data(), formatted.size(), 0600);
        if (status != B_OK)
            return status;
    }
    if (result != nullptr)
        *result = std::move(entries);
    return B_OK;
}

} // namespace BPrivate
