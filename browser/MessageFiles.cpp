// Message files: written through a temporary file and a rename.

#include <MessageFiles.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <NodeInfo.h>
#include <OS.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTemporaryNameTries = 16;
constexpr char kTemporaryPrefix[] = ".saving-";

// Writes all of data at the file's start; false when any byte could not be written.
bool WriteAll(BFile& file, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t written = file.WriteAt(static_cast<off_t>(done), data + done, size - done);
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

bool IsPlainFileName(const char* name)
{
    return name != nullptr && name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0
        && strchr(name, '/') == nullptr;
}

bool IsUnfinishedWrite(const char* name)
{
    return name != nullptr && strncmp(name, kTemporaryPrefix, strlen(kTemporaryPrefix)) == 0;
}

status_t WriteMessageFile(const BDirectory& folder, const char* name, const BMessage& message,
    const char* type, bool replace)
{
    if (!IsPlainFileName(name) || folder.InitCheck() != B_OK)
        return B_BAD_VALUE;

    ssize_t size = message.FlattenedSize();
    if (size <= 0)
        return B_ERROR;
    std::vector<char> data(static_cast<size_t>(size));
    status_t status = message.Flatten(data.data(), size);
    if (status != B_OK)
        return status;

    // A fresh name that nothing else uses: the file is created exclusively, so a link or
    // a file planted under the temporary name is never written through.
    static std::atomic<uint32> sCounter { 0 };
    char temporaryName[64];
    BFile file;
    for (int attempt = 0;; attempt++) {
        if (attempt == kTemporaryNameTries)
            return B_FILE_EXISTS;
        snprintf(temporaryName, sizeof(temporaryName), "%s%ld-%u-%llx", kTemporaryPrefix,
            static_cast<long>(getpid()), sCounter.fetch_add(1),
            static_cast<unsigned long long>(system_time()));
        status
            = file.SetTo(&folder, temporaryName, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        if (status == B_OK)
            break;
        if (status != B_FILE_EXISTS)
            return status;
    }

    BEntry temporary(&folder, temporaryName);
    bool written = WriteAll(file, data.data(), data.size());
    if (written && type != nullptr) {
        BNodeInfo info(&file);
        written = info.SetType(type) == B_OK;
    }
    written = written && file.Sync() == B_OK;
    file.Unset();
    if (written)
        status = temporary.Rename(name, replace);
    else
        status = B_IO_ERROR;
    if (status != B_OK)
        temporary.Remove();
    return status;
}
