// Bookmark files: reading for the Connect dialog, writing for drops.

#include <BookmarkFiles.h>
#include <HTrackerItem.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <NodeInfo.h>
#include <StorageDefs.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Whether the regular file name in folder already is a bookmark: its type says so, or it
// holds a message with an address.
bool IsBookmark(const BDirectory& folder, const char* name)
{
    BFile file(&folder, name, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return false;
    char type[B_MIME_TYPE_LENGTH];
    BNodeInfo info(&file);
    if (info.GetType(type) == B_OK && strcmp(type, kBookmarkType) == 0)
        return true;
    BMessage message;
    const char* address = nullptr;
    return message.Unflatten(&file) == B_OK && message.FindString("address", &address) == B_OK;
}

} // namespace

int16 PortFieldFromText(const char* text)
{
    return static_cast<int16>(PortFromText(text));
}

BString PortText(int16 port)
{
    char text[8];
    snprintf(text, sizeof(text), "%u", static_cast<unsigned>(static_cast<uint16>(port)));
    return BString(text);
}

bool IsRegularFile(const BDirectory& folder, const char* name)
{
    if (!IsPlainFileName(name))
        return false;
    BEntry target(&folder, name, true);
    return target.InitCheck() == B_OK && target.IsFile();
}

status_t ReadBookmark(const BDirectory& folder, const char* name, BookmarkFields* fields)
{
    if (fields == nullptr || !IsPlainFileName(name) || folder.InitCheck() != B_OK)
        return B_BAD_VALUE;
    BFile file(&folder, name, B_READ_ONLY);
    status_t status = file.InitCheck();
    if (status != B_OK)
        return status;
    // A file that holds no message reads as a bookmark without values.
    BMessage message;
    if (message.Unflatten(&file) != B_OK)
        message.MakeEmpty();
    fields->address = message.FindString("address");
    fields->login = message.FindString("login");
    fields->password = message.FindString("password");
    fields->port = message.FindInt16("port");
    return B_OK;
}

status_t WriteBookmark(const entry_ref& folder, const char* name, const char* address, int16 port)
{
    if (!IsPlainFileName(name))
        return B_BAD_VALUE;
    BDirectory directory(&folder);
    if (directory.InitCheck() != B_OK)
        return directory.InitCheck();

    // The name comes from a remote tracker: look at what it names without following a
    // link, and write over nothing but a bookmark.
    BEntry existing(&directory, name, false);
    bool replace = existing.InitCheck() == B_OK && existing.Exists();
    if (replace && (!existing.IsFile() || !IsBookmark(directory, name)))
        return B_NOT_ALLOWED;

    BMessage bookmark(static_cast<uint32>(0));
    bookmark.AddString("address", address != nullptr ? address : "");
    bookmark.AddString("login", "");
    bookmark.AddString("password", "");
    bookmark.AddInt16("port", port);
    return WriteMessageFile(directory, name, bookmark, kBookmarkType, replace);
}
