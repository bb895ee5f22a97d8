// columnlist_demo: a window with a column list laid out like the tracker browser's, for
// looking at and driving by hand (or with xdotool) under a virtual display. Its argument
// is the number of rows under each of its three trackers (default 40).
#include <Application.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <Message.h>
#include <Window.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Code of the message the list sends when a row is invoked; MessageReceived prints the row's index
// for whoever drives the window by hand or by script.
constexpr uint32 kMsgInvoked = 'DINV';

// A 16 by 16 picture: a filled square with a dark frame.
BBitmap* MakeIcon(uint8 red, uint8 green, uint8 blue)
{
    // The caller owns the returned bitmap; DemoWindow deletes both icons once every row has been
    // given them.
    auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
    auto* bits = static_cast<uint8*>(bitmap->Bits());
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // Each row starts BytesPerRow bytes after the last, not 16 * 4, since a bitmap's rows
            // may be padded; bytes go blue, green, red, alpha, the B_RGBA32 order.
            uint8* pixel = bits + y * bitmap->BytesPerRow() + x * 4;
            bool edge = x == 1 || y == 1 || x == 14 || y == 14;
            // The outer ring (0 and 15) is fully transparent and the ring at 1 and 14 is the dark
            // frame, so (0, 5) gets alpha 0, (1, 5) is dark and (7, 7) takes the colour.
            bool inside = x > 0 && y > 0 && x < 15 && y < 15;
            pixel[0] = edge ? 40 : blue;
            pixel[1] = edge ? 40 : green;
            pixel[2] = edge ? 40 : red;
            pixel[3] = inside ? 255 : 0;
        }
    }
    return bitmap;
}

// A row with light grey lines along its top and bottom, except under the expander.
class DemoItem : public CLVEasyItem {
public:
    // Column 0 stays empty for the expander; a tracker row is made a superitem, so servers can be
    // added under it.
    DemoItem(bool tracker, const char* name, const char* address, int port, int users,
        const char* description, const BBitmap* icon)
        : CLVEasyItem(0, tracker, false, 16)
    {
        SetColumnContent(1, icon, 2, true);
        SetColumnContent(2, name);
        SetColumnContent(3, address);
        SetColumnContent(4, std::to_string(port).c_str());
        // Trackers leave Users empty: an empty text clears the cell rather than showing a number.
        SetColumnContent(5, tracker ? "" : std::to_string(users).c_str());
        SetColumnContent(6, description);
    }

    void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) override
    {
        CLVEasyItem::DrawItemColumn(owner, rect, column, complete);
        // The expander cell gets no lines, so the tree's lines there are not crossed.
        if (column == 0)
            return;
        owner->SetHighColor(216, 216, 216);
        owner->StrokeLine(rect.LeftTop(), rect.RightTop());
        owner->StrokeLine(rect.LeftBottom(), rect.RightBottom());
    }
};

class DemoWindow : public BWindow {
public:
    explicit DemoWindow(int perTracker)
        : BWindow(BRect(60, 60, 759, 459), "Column list", B_DOCUMENT_WINDOW, 0)
    {
        BRect bounds = Bounds();
        CLVContainerView* container = nullptr;
        // The list stops 14 pixels short of the right and bottom edges; the container returned
        // through the pointer holds the list, its header and its bars, and is the view added to
        // the window.
        fList = new ColumnListView(BRect(0, 0, bounds.right - 14, bounds.bottom - 14), &container,
            "listview", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE, B_SINGLE_SELECTION_LIST,
            true, true, true, true, B_NO_BORDER, be_plain_font);
        // Column 0 is the expander and column 1 the icon; their flags are given as raw numbers.
        fList->AddColumn(new CLVColumn(nullptr, 20, 0x10A, 20));
        fList->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
        fList->AddColumn(new CLVColumn("Name", 200, 0x1, 20));
        fList->AddColumn(new CLVColumn("Address", 100, 0x1, 20));
        fList->AddColumn(new CLVColumn("Port", 50, 0x1, 20));
        fList->AddColumn(new CLVColumn("Users", 50, 0x1, 20));
        fList->AddColumn(new CLVColumn("Description", 600, 0x1, 20));
        // Rows are sorted on Name as text, so "Server 100" comes before "Server 20".
        fList->SetSortFunction(CLVEasyItem::CompareItems);
        fList->SetSortKey(2);
        fList->SetInvocationMessage(new BMessage(kMsgInvoked));
        AddChild(container);

        BBitmap* trackerIcon = MakeIcon(90, 140, 220);
        BBitmap* serverIcon = MakeIcon(120, 200, 120);
        const char* trackers[] = { "hltracker.example", "tracker.retro.example", "10.0.0.2" };
        for (int t = 0; t < 3; t++) {
            auto* tracker = new DemoItem(true, trackers[t], trackers[t], 5498, 0, "", trackerIcon);
            fList->AddItem(tracker);
            for (int s = 0; s < perTracker; s++) {
                // The multiply and modulo scatter the numbers so sorting visibly reorders rows: s
                // = 1 gives 7919 % 997 = 940 and s = 2 gives 883; with 997 rows or more under a
                // tracker, names repeat.
                std::string name = "Server " + std::to_string((s * 7919) % 997);
                std::string address
                    = "192.168." + std::to_string(t) + "." + std::to_string(s % 250);
                std::string description
                    = "Files, chat and news of server number " + std::to_string(s);
                fList->AddUnder(new DemoItem(false, name.c_str(), address.c_str(), 5500 + s, s % 37,
                                    description.c_str(), serverIcon),
                    tracker);
            }
        }
        // Every row has been given the icons by now, and the window keeps no pointer to them.
        delete trackerIcon;
        delete serverIcon;
        // The first full-list row, the first tracker added, is opened before sorting, so the
        // window starts with one tracker's servers showing.
        fList->Expand(static_cast<CLVListItem*>(fList->FullListItemAt(0)));
        fList->SortItems();
        fList->MakeFocus(true);
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgInvoked) {
            int32 index = -1;
            message->FindInt32("index", &index);
            // The output is flushed at once so a script reading a pipe sees each invocation as it
            // happens.
            std::printf("invoked row %d\n", static_cast<int>(index));
            std::fflush(stdout);
            return;
        }
        BWindow::MessageReceived(message);
    }

    bool QuitRequested() override
    {
        // Closing the only window also ends the application.
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    ColumnListView* fList;
};

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 40; a non-number gives 0 through atoi, as does a negative count,
    // since the row loop then never runs, so trackers get no servers.
    int perTracker = argc > 1 ? std::atoi(argv[1]) : 40;
    BApplication application("application/x-vnd.kit-columnlist-demo");
    (new DemoWindow(perTracker))->Show();
    // Runs until the window's quit request reaches the application.
    application.Run();
    return 0;
}
