// The event list in a window of its own, for a look under a virtual X display: it fills
// itself from the registry of the environment's settings folder and prints every message
// the list posts to the window. Right-click a row for the pop-up menu. Not a test: it runs
// until closed.
#include <HEventItem.h>
#include <HEventList.h>
#include <Messages.h>

#include <Application.h>
#include <CLVContainerView.h>
#include <MediaFiles.h>
#include <Message.h>
#include <Window.h>

#include <cstdio>

class DemoWindow final : public BWindow {
public:
    DemoWindow()
        : BWindow(BRect(50, 50, 450, 400), "Event list", B_TITLED_WINDOW, 0)
    {
        CLVContainerView* container = nullptr;
        BRect frame = Bounds();
        frame.right -= 14;
        frame.bottom -= 14 + 80;
        fList = new HEventList(frame, &container, "EventList");
        fList->SetType(BMediaFiles::B_SOUNDS);
        AddChild(container);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgSelectionChanged:
            std::printf("selected \"%s\" \"%s\"\n", message->FindString("name"),
                message->FindString("path"));
            break;
        case kMsgOpenWith:
            std::printf("open with \"%s\"\n", message->FindString("sig"));
            break;
        case kMsgRemoveEvent:
            std::printf("remove\n");
            break;
        default:
            BWindow::MessageReceived(message);
            return;
        }
        std::fflush(stdout);
    }

    bool QuitRequested() override
    {
        fList->RemoveAll();
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    HEventList* fList;
};

int main()
{
    BApplication app("application/x-vnd.quenvale.chimeleaf-event-list-demo");
    (new DemoWindow)->Show();
    app.Run();
    return 0;
}
