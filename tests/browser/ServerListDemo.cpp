// The server list in a window of its own, for a look under a virtual X display: two
// tracker rows, one opened with a few servers under it, pulsing at the window's rate.
// Right-click a server row for the context menu. Not a test: it runs until closed.
#include <HListView.h>
#include <HTrackerItem.h>

#include <Application.h>
#include <CLVContainerView.h>
#include <Window.h>

#include <string>

class DemoWindow final : public BWindow {
public:
    DemoWindow()
        : BWindow(BRect(40, 40, 839, 439), "Server list", B_TITLED_WINDOW, 0)
    {
        CLVContainerView* container = nullptr;
        fList = new HListView(Bounds().InsetByCopy(10, 10), &container, "listview");
        AddChild(container);
        auto* tracker = new HTrackerItem("Retro Trackers", "127.0.0.1", 5498, 0, "", true, nullptr);
        fList->AddServer(tracker);
        fList->AddServer(
            new HTrackerItem("Second", "tracker.example.org", 5498, 0, "", true, nullptr));
        fList->ColumnListView::Expand(tracker);
        for (int index = 0; index < 12; index++)
            fList->Add(new HTrackerItem(("Server " + std::to_string(index)).c_str(), "10.0.0.1",
                uint16(5500 + index), uint16(index * 3), index % 2 ? "files and chat" : "", false,
                tracker));
        SetPulseRate(1500000);
    }

    bool QuitRequested() override
    {
        fList->RemoveAll();
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    HListView* fList;
};

int main()
{
    BApplication app("application/x-vnd.quillmere-server-list-demo");
    (new DemoWindow)->Show();
    app.Run();
    return 0;
}
