// FileManagerService: answers the file manager's scripting requests. A request to delete the
// entry that a window shows moves the file to the desktop's trash; nothing is unlinked.

#include "FileManagerService.h"

#include "Trash.h"

#include <AppDefs.h>
#include <Entry.h>
#include <Looper.h>
#include <Message.h>
#include <Path.h>

#include <cstring>

namespace kit_private {

const char kFileManagerSignature[] = "application/x-vnd.Be-TRAK";

namespace {

    // The entry a request names, walking its specifiers from the last added to the first:
    // a "Window" by index, its "Poses", and a 'sref' specifier holding the entry in "refs".
    // Only the entry matters here: every window of the file manager shows the same
    // file system.
    status_t RequestedEntry(const BMessage& request, entry_ref* ref)
    {
        int32 count = 0;
        if (request.GetInfo("specifiers", nullptr, &count) != B_OK || count != 3)
            return B_BAD_SCRIPT_SYNTAX;
        BMessage window;
        BMessage poses;
        BMessage entry;
        if (request.FindMessage("specifiers", 2, &window) != B_OK
            || request.FindMessage("specifiers", 1, &poses) != B_OK
            || request.FindMessage("specifiers", 0, &entry) != B_OK) {
            return B_BAD_SCRIPT_SYNTAX;
        }
        const char* property = nullptr;
        if (window.what != B_INDEX_SPECIFIER || window.FindString("property", &property) != B_OK
            || strcmp(property, "Window") != 0) {
            return B_BAD_SCRIPT_SYNTAX;
        }
        if (poses.what != B_DIRECT_SPECIFIER || poses.FindString("property", &property) != B_OK
            || strcmp(property, "Poses") != 0) {
            return B_BAD_SCRIPT_SYNTAX;
        }
        if (entry.what != 'sref' || entry.FindRef("refs", ref) != B_OK)
            return B_BAD_SCRIPT_SYNTAX;
        return B_OK;
    }

    // Answers on the file manager's behalf; the looper is the service's whole state.
    class FileManagerService final : public BLooper {
    public:
        FileManagerService()
            : BLooper("file manager service")
        {
        }

        void MessageReceived(BMessage* message) override
        {
            switch (message->what) {
            case B_DELETE_PROPERTY:
                DeleteEntry(message);
                break;
            default:
                BLooper::MessageReceived(message);
                break;
            }
        }

    private:
        void DeleteEntry(BMessage* request)
        {
            entry_ref ref;
            status_t status = RequestedEntry(*request, &ref);
            if (status == B_BAD_SCRIPT_SYNTAX) {
                BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
                reply.AddInt32("error", status);
                reply.AddString("message", "Didn't understand the specifier(s)");
                request->SendReply(&reply);
                return;
            }
            BPath path;
            BEntry entry(&ref);
            status = entry.InitCheck();
            if (status == B_OK)
                status = entry.Exists() ? entry.GetPath(&path) : B_ENTRY_NOT_FOUND;
            if (status == B_OK)
                status = MoveToTrash(path.Path());
            BMessage reply(B_REPLY);
            reply.AddInt32("error", status);
            request->SendReply(&reply);
        }
    };

} // namespace

BLooper* CreateFileManagerService()
{
    BLooper* service = new FileManagerService;
    service->Run();
    return service;
}

} // namespace kit_private
