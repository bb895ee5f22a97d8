// The add-tracker and Connect dialogs for a look under a virtual X display, run from a
// private copy of the program with a Trackers folder and a few bookmarks beside it. The
// application prints every new-tracker message and connect request it receives. Not a
// test: it runs until killed. "dialogs_demo connect" shows the Connect dialog, anything
// else the add-tracker dialog.
#include "DialogTestSupport.h"

#include <HAddTrackerWindow.h>
#include <HConnectWindow.h>
#include <Messages.h>

#include <RectUtils.h>

#include <Application.h>
#include <Message.h>
#include <Window.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace dialog_test;

namespace {

BMessage Bookmark(const char* address, const char* login, int16 port)
{
    BMessage bookmark(static_cast<uint32>(0));
    bookmark.AddString("address", address);
    bookmark.AddString("login", login);
    bookmark.AddString("password", "");
    bookmark.AddInt16("port", port);
    return bookmark;
}

class DemoApp final : public BApplication {
public:
    DemoApp()
        : BApplication("application/x-vnd.quillmere-dialogs-demo")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgNewTracker:
            printf("MNET name=\"%s\" address=\"%s\"\n", message->FindString("name"),
                message->FindString("address"));
            break;
        case kMsgConnectRequest:
            printf("CCRM address=\"%s\" login=\"%s\" password=%zu characters port=%d\n",
                message->FindString("address"), message->FindString("login"),
                strlen(message->FindString("password")), int(message->FindInt16("port")));
            break;
        default:
            BApplication::MessageReceived(message);
            return;
        }
        fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    RunFromPrivateProgramFolder(argv);
    const fs::path folder = ProgramFolder();
    fs::create_directories(folder / "Trackers");
    fs::create_directories(folder / "Bookmarks");
    WriteFile(
        folder / "Bookmarks" / "Retro Den", Flattened(Bookmark("den.example.org", "guest", 5500)));
    WriteFile(
        folder / "Bookmarks" / "High port", Flattened(Bookmark("127.0.0.1", "", int16(-25536))));
    printf("program folder %s\n", folder.c_str());
    fflush(stdout);

    DemoApp app;
    // The add-tracker dialog is modal to the application, so each dialog has a run of its own.
    if (argc > 1 && strcmp(argv[1], "connect") == 0) {
        auto* connect = new HConnectWindow(RectUtils().CenterRect(300, 180), "Connect", false);
        connect->SetAddress("tracker.example.org");
        connect->SetPort("5500");
        connect->Show();
    } else {
        (new HAddTrackerWindow(RectUtils().CenterRect(250, 100), "Add Tracker"))->Show();
    }
    app.Run();
    return 0;
}
