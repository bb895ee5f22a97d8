// Message files: written through a temporary file and a rename.

#include <MessageFiles.h>

#include <AtomicReplace.h>
#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <NodeInfo.h>
#include <OS.h>
#include <Path.h>

#include <cstring>
#include <vector>

namespace {

// What writers before the kit's atomic replacement named their temporary files.
constexpr char kOldTemporaryPrefix[] = ".saving-";

} // namespace

bool IsPlainFileName(const char* name)
{
    return name != nullptr && name[0] != '\0' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0
        && strchr(name, '/') == nullptr;
}

bool IsUnfinishedWrite(const char* name)
{
    return name != nullptr
        && (strncmp(name, kOldTemporaryPrefix, strlen(kOldTemporaryPrefix)) == 0
            || BPrivate::is_temporary_name(name));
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

    BEntry folderEntry;
    BPath folderPath;
    if (folder.GetEntry(&folderEntry) != B_OK || folderEntry.GetPath(&folderPath) != B_OK)
        return B_ERROR;
    BPrivate::replace_options options;
    options.mode = 0644;
    options.replace = replace;
    // An entry of that name gives way, a link too: nothing is written through a link.
    options.followLinks = false;
    if (type != nullptr) {
        options.prepare = [type](const std::string& temporary, int) {
            BNode node(temporary.c_str());
            BNodeInfo info(&node);
            return info.SetType(type);
        };
    }
    return BPrivate::atomic_replace(
        std::string(folderPath.Path()) + "/" + name, data.data(), data.size(), options);
}
