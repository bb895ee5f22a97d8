// columnlist_bench: the column list with 65,535 rows under 10 parents, as a tracker
// browser holds them after a full reply: making the rows, adding them, sorting, opening
// every parent, and drawing a screenful at places across the list. Beside each figure it
// prints a baseline from the same run, the same number of strings pushed into a vector
// and sorted, since the machines are shared and only the ratios count.
#include <Application.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <OS.h>
#include <Window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each row goes under parent index % kParents, so the 65,535 rows split 6,554 for each of parents
// 0 to 4 and 6,553 for each of parents 5 to 9 (65,535 = 10 × 6,553 + 5).
constexpr int kRows = 65535;
constexpr int kParents = 10;
// The number of scroll positions spread down the opened list; the drawing time is divided by this
// count, so the figure is per screenful.
constexpr int kScreens = 20;

std::string NameOf(int index)
{
    // The multiplication scatters the names so that the sort has work: index 0 gives "Server 0", 1
    // gives "Server 7919", 2 gives "Server 15838".
    return "Server " + std::to_string((index * 7919) % kRows);
}

double Milliseconds(bigtime_t start)
{
    return static_cast<double>(system_time() - start) / 1000.0;
}

// The baseline: kRows names made, pushed into a vector and sorted.
double Baseline()
{
    // The baseline builds its strings with NameOf too, so both sides pay for the same texts.
    bigtime_t start = system_time();
    std::vector<std::string> names;
    for (int index = 0; index < kRows; index++)
        names.push_back(NameOf(index));
    std::sort(names.begin(), names.end());
    // The clock stops before the check below, so the print never counts in the figure.
    double elapsed = Milliseconds(start);
    // Keep the work from being optimised away.
    if (names.front().empty())
        std::puts("");
    return elapsed;
}

void Report(const char* what, double milliseconds, double baseline)
{
    // A baseline measured as 0 ms prints a ratio of 0 instead of dividing by zero.
    std::printf("%-34s %9.2f ms   baseline %7.2f ms   ratio %6.2f\n", what, milliseconds, baseline,
        baseline > 0 ? milliseconds / baseline : 0.0);
}

} // namespace

int main()
{
    // Without a display the kit draws off screen.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BApplication application("application/x-vnd.kit-columnlist-bench");

    auto* window = new BWindow(BRect(50, 50, 849, 649), "bench", B_TITLED_WINDOW, 0);
    CLVContainerView* container = nullptr;
    // The container comes back through the second argument, and it is the container, not the list,
    // that the window holds.
    auto* list = new ColumnListView(BRect(0, 0, 785, 585), &container, "list", B_FOLLOW_ALL,
        B_WILL_DRAW, B_SINGLE_SELECTION_LIST, true, true, true, true, B_NO_BORDER, be_plain_font);
    list->AddColumn(new CLVColumn(nullptr, 20, 0x10A, 20));
    list->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
    // Columns take indices in the order they are added: the two unnamed ones are 0 and 1, and Name
    // is 2; SetColumnContent and SetSortKey below use these indices.
    list->AddColumn(new CLVColumn("Name", 200, 0x1, 20));
    list->AddColumn(new CLVColumn("Address", 100, 0x1, 20));
    list->AddColumn(new CLVColumn("Port", 50, 0x1, 20));
    list->AddColumn(new CLVColumn("Users", 50, 0x1, 20));
    list->AddColumn(new CLVColumn("Description", 600, 0x1, 20));
    list->SetSortFunction(CLVEasyItem::CompareItems);
    list->SetSortKey(2);
    window->AddChild(container);
    window->Show();

    double baseline = Baseline();
    // The window stays locked through every phase that touches the list, and is unlocked only once
    // the list is empty.
    window->Lock();

    // A single 16 × 16 bitmap (BRect bounds are inclusive, 0 to 15) is handed to every row, and
    // main deletes it at the end.
    auto* icon = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
    bigtime_t start = system_time();
    std::vector<CLVEasyItem*> parents;
    std::vector<CLVEasyItem*> rows;
    rows.reserve(kRows);
    for (int parent = 0; parent < kParents; parent++) {
        // Parents differ from the rows below in the second argument, true here, and carry only a
        // name such as "tracker3".
        auto* row = new CLVEasyItem(0, true, false, 16);
        row->SetColumnContent(2, ("tracker" + std::to_string(parent)).c_str());
        parents.push_back(row);
    }
    for (int index = 0; index < kRows; index++) {
        auto* row = new CLVEasyItem(0, false, false, 16);
        row->SetColumnContent(1, icon, 2, true);
        row->SetColumnContent(2, NameOf(index).c_str());
        row->SetColumnContent(3,
            ("10.0." + std::to_string(index / 256 % 256) + "." + std::to_string(index % 256))
                .c_str());
        // Index 300 gives port 5500 + 0 = 5500 and users 300 % 300 = 0.
        row->SetColumnContent(4, std::to_string(5500 + index % 100).c_str());
        row->SetColumnContent(5, std::to_string(index % 300).c_str());
        row->SetColumnContent(6, "Files, chat and news for everyone who drops by");
        rows.push_back(row);
    }
    // Making the items is timed apart from adding them, so that the cost of the items themselves
    // shows on its own.
    Report("make 65,535 rows", Milliseconds(start), baseline);

    start = system_time();
    // The parents go in first, so that each one is already in the list before rows are put under
    // it.
    for (CLVEasyItem* parent : parents)
        list->AddItem(parent);
    for (int index = 0; index < kRows; index++)
        list->AddUnder(
            rows[static_cast<size_t>(index)], parents[static_cast<size_t>(index % kParents)]);
    Report("AddUnder 65,535 rows", Milliseconds(start), baseline);

    start = system_time();
    list->SortItems();
    Report("SortItems", Milliseconds(start), baseline);

    start = system_time();
    for (CLVEasyItem* parent : parents)
        list->Expand(parent);
    // This is counted after every parent is opened, and the scroll steps below are spread over
    // this many 16-pixel rows.
    int32 shown = list->CountItems();
    Report("open all parents, count shown rows", Milliseconds(start), baseline);

    start = system_time();
    for (int screen = 0; screen < kScreens; screen++) {
        // With 65,545 shown rows, each step is 65,545 × 16 / 20 = 52,436 pixels, so screen 3
        // scrolls to y = 157,308.
        list->ScrollTo(BPoint(0, static_cast<float>(screen) * (shown * 16.0f / kScreens)));
        list->Invalidate();
        // UpdateIfNeeded draws the invalidated area now, inside the timed loop, instead of leaving
        // it for a later update.
        window->UpdateIfNeeded();
    }
    Report("scroll and draw a screenful (each)", Milliseconds(start) / kScreens, baseline);

    start = system_time();
    for (int index = 0; index < 1000; index++)
        list->FullListIndexOf(rows[static_cast<size_t>((index * 4099) % kRows)]);
    Report("1,000 FullListIndexOf", Milliseconds(start), baseline);

    start = system_time();
    list->MakeEmpty();
    Report("MakeEmpty", Milliseconds(start), baseline);
    window->Unlock();

    std::printf("shown rows: %d\n", static_cast<int>(shown));
    for (CLVEasyItem* row : rows)
        delete row;
    for (CLVEasyItem* parent : parents)
        delete parent;
    delete icon;
    window->Lock();
    window->Quit();
    return 0;
}
