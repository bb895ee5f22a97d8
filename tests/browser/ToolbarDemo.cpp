// The toolbar in a window of its own, for a look under a virtual X display: the program's
// buttons with their real pictures, as the main window lays them out, and a filter field
// beside them. "Delete Tracker" shows disabled; every other button is enabled. A click
// prints the button's name. Not a test: it runs until closed.
#include <HToolbar.h>
#include <Messages.h>
#include <ResourceUtils.h>

#include <Application.h>
#include <Message.h>
#include <String.h>
#include <TextControl.h>
#include <Window.h>

#include <cstdio>

namespace {

struct ButtonEntry {
    const char* name;
    const char* picture;
    uint32 what;
    const char* toolTip;
};

constexpr ButtonEntry kButtons[] = {
    { "connectbtn", "BMP:CONNECT", 'MCON', "Connect" },
    { "trackerbtn", "BMP:ADDTRACKER", 'ADNT', "Add New Tracker" },
    { "refreshbtn", "BMP:REFRESH", 'MREM', "Refresh" },
    { nullptr, nullptr, 0, nullptr },
    { "delete", "BMP:TRASH", 'DELT', "Delete Tracker" },
    { nullptr, nullptr, 0, nullptr },
    { "search", "BMP:SEARCH", 'MFIN', "Search Server" },
};

} // namespace

class DemoWindow final : public BWindow {
public:
    DemoWindow()
        : BWindow(BRect(40, 40, 439, 139), "Toolbar", B_DOCUMENT_WINDOW, 0)
    {
        BRect bounds = Bounds();
        auto* toolbar = new HToolbar(BRect(-1, 0, bounds.right + 1, 33), B_FOLLOW_LEFT_RIGHT);
        ResourceUtils resources;
        for (const ButtonEntry& entry : kButtons) {
            if (entry.name == nullptr) {
                toolbar->AddSpace();
                continue;
            }
            toolbar->AddButton(entry.name, resources.GetBitmapResource('BBMP', entry.picture),
                new BMessage(entry.what), entry.toolTip);
        }
        auto* filter = new BTextControl(BRect(150, 6, 300, 26), "filter", "Filter:", "",
            new BMessage('MRFL'), B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
        filter->SetDivider(40);
        toolbar->AddChild(filter);
        AddChild(toolbar);
        SetPulseRate(1500000);
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgButtonState) {
            auto* button = static_cast<HToolbarButton*>(message->FindPointer("pointer"));
            const char* name = message->FindString("name");
            if (button != nullptr && name != nullptr)
                button->SetEnabled(BString(name) != "delete");
            return;
        }
        for (const ButtonEntry& entry : kButtons) {
            if (entry.name != nullptr && entry.what == message->what) {
                std::printf("clicked %s\n", entry.name);
                std::fflush(stdout);
                return;
            }
        }
        BWindow::MessageReceived(message);
    }

    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
};

int main()
{
    BApplication app("application/x-vnd.quillmere-toolbar-demo");
    (new DemoWindow)->Show();
    app.Run();
    return 0;
}
