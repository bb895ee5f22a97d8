// ColumnListView in a window: cells drawn by the rows' own DrawItemColumn, the outline's
// full and shown lists, expanders by mouse and keys, sorting per parent, the header's
// clicks and drags under the column flags, selection and invocation, and the scroll bars.
#include "ListTestSupport.h"

#include <Application.h>
#include <Bitmap.h>
#include <CLVColumn.h>
#include <CLVContainerView.h>
#include <CLVEasyItem.h>
#include <ColumnListView.h>
#include <ScrollBar.h>

#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Codes counted by the RecordingWindow, which records each message the list sends.
constexpr uint32 kMsgSelected = 'Tsel';
constexpr uint32 kMsgInvoked = 'Tinv';

// Column numbers of the fixture's list.
enum {
    // Indexes in the order MakeList adds its columns.
    kExpander,
    kIcon,
    kName,
    kPort,
    kNote,
    kExtra
};

// A row with a name and a port, counting its cell drawing.
class Row : public CLVEasyItem {
public:
    // Column kExpander stays empty; a superItem row can take sub-rows under it.
    Row(const char* name, bool superItem = false, const char* port = "")
        : CLVEasyItem(0, superItem, false, 16)
    {
        SetColumnContent(kName, name);
        SetColumnContent(kPort, port);
    }
    void DrawItemColumn(BView* owner, BRect rect, int32 column, bool complete) override
    {
        // Counts every cell drawn by any Row; a test resets it before the drawing it measures.
        sCells++;
        CLVEasyItem::DrawItemColumn(owner, rect, column, complete);
    }
    static inline int sCells = 0;
};

// Paints each cell its own colour, and the name cell far past its right edge.
class PaintRow : public CLVListItem {
public:
    // A plain CLVListItem with no cell content, so every pixel of its row comes from
    // DrawItemColumn below.
    PaintRow()
        : CLVListItem(0, false, false, 16)
    {
    }
    void DrawItemColumn(BView* owner, BRect rect, int32 column, bool) override
    {
        // The port cell is left undrawn so a test can see whether the name cell's overflow reached
        // it.
        if (column == kPort)
            return;
        owner->SetHighColor(ColorOf(column));
        // Widening the name cell's rect by 50 checks that the list clips each cell to its own
        // column.
        if (column == kName)
            rect.right += 50;
        owner->FillRect(rect);
    }
    static rgb_color ColorOf(int32 column)
    {
        switch (column) {
        // Colour for column -1, which the list uses for the strip right of the last column.
        case -1:
            return { 200, 0, 200, 255 };
        case kExpander:
            return { 200, 0, 0, 255 };
        case kIcon:
            return { 0, 150, 0, 255 };
        case kName:
            return { 0, 0, 200, 255 };
        default:
            return { 200, 200, 0, 255 };
        }
    }
};

class TestList : public ColumnListView {
public:
    TestList(BRect frame, CLVContainerView** container)
        : ColumnListView(frame, container, "list", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE,
            B_SINGLE_SELECTION_LIST, true, true, true, true, B_NO_BORDER, be_plain_font)
    {
    }
    // Counts every expand and collapse, whether a test calls it directly or a click or key
    // triggers it.
    void Expand(CLVListItem* item) override
    {
        expanded++;
        ColumnListView::Expand(item);
    }
    void Collapse(CLVListItem* item) override
    {
        collapsed++;
        ColumnListView::Collapse(item);
    }
    // Replaces the base behaviour and only counts, so tests can see how often the selection
    // changed.
    void SelectionChanged() override { selectionChanges++; }
    // Each call is kept in order, so a test can read the last change with back().
    void ColumnWidthChanged(int32 index, float width) override
    {
        widthChanges.emplace_back(index, width);
    }

    int expanded = 0;
    int collapsed = 0;
    int selectionChanges = 0;
    std::vector<std::pair<int32, float>> widthChanges;
};

// A 400 by 300 window filled by the list's container: the header across the top, the
// rows below it (each 16 high) and the bars along the right and bottom edges.
struct Fixture {
    RecordingWindow* window = nullptr;
    TestList* list = nullptr;
    CLVContainerView* container = nullptr;
    std::vector<CLVListItem*> rows;
    float header = 0;

    // The middle of shown row index in window coordinates, for an unscrolled list.
    BPoint Row(int32 index, float x = 60) const { return BPoint(x, header + index * 16 + 8); }
    BPoint Header(float x) const { return BPoint(x, header / 2); }
    // Every row goes through here so Close can delete it; the list is emptied first and does not
    // delete its rows.
    template <typename Item> Item* Add(Item* item)
    {
        rows.push_back(item);
        return item;
    }
};

Fixture MakeList()
{
    Fixture fixture;
    // The window's rect is inclusive: 400 by 300 pixels.
    fixture.window = new RecordingWindow(BRect(100, 100, 499, 399));
    // The frame 0 to 385 is 386 wide, leaving 14 pixels of the 400 for the vertical bar; the
    // container comes back through the pointer.
    fixture.list = new TestList(BRect(0, 0, 385, 285), &fixture.container);
    TestList* list = fixture.list;
    // With these widths the columns span 0-19 (expander), 20-39 (icon), 40-139 (Name), 140-199
    // (Port), 200-279 (Note) and 280-329 (Extra); clicks and pixel checks below use these ranges.
    list->AddColumn(
        new CLVColumn(nullptr, 20, CLV_EXPANDER | CLV_LOCK_AT_BEGINNING | CLV_NOT_MOVABLE, 20));
    // The icon column's flags are a raw number; the header tests treat its cell as merged into
    // Name's.
    list->AddColumn(new CLVColumn(nullptr, 20, 0x24E, 20));
    list->AddColumn(new CLVColumn("Name", 100, CLV_SORT_KEYABLE, 20));
    list->AddColumn(
        new CLVColumn("Port", 60, CLV_SORT_KEYABLE | CLV_NOT_MOVABLE | CLV_NOT_RESIZABLE, 20));
    list->AddColumn(new CLVColumn("Note", 80, CLV_NOT_RESIZABLE | CLV_PUSH_PASS, 20));
    list->AddColumn(new CLVColumn("Extra", 50, 0, 20));
    list->SetSortFunction(CLVEasyItem::CompareItems);
    list->SetSortKey(kName);
    list->SetSelectionMessage(new BMessage(kMsgSelected));
    list->SetInvocationMessage(new BMessage(kMsgInvoked));
    fixture.window->AddChild(fixture.container);
    // Read once the container is in the window, so it is the list's final top in its parent, and
    // Row and Header use it as the header's height.
    fixture.header = list->Frame().top;
    fixture.window->Show();
    return fixture;
}

void Close(Fixture& fixture)
{
    // Quit needs the lock, and it never returns the window, so there is no Unlock; emptying before
    // deleting leaves the list holding no deleted rows.
    fixture.window->Lock();
    fixture.list->MakeEmpty();
    for (CLVListItem* row : fixture.rows)
        delete row;
    fixture.window->Quit();
}

std::vector<std::string> FullNames(ColumnListView* list)
{
    std::vector<std::string> names;
    for (int32 index = 0; index < list->FullListCountItems(); index++) {
        // dynamic_cast because a PaintRow is not a CLVEasyItem; such rows, and rows with an empty
        // name, give "?".
        auto* row = dynamic_cast<CLVEasyItem*>(list->FullListItemAt(index));
        names.push_back(row != nullptr && row->GetColumnContentText(kName) != nullptr
                ? row->GetColumnContentText(kName)
                : "?");
    }
    return names;
}

std::vector<std::string> ShownNames(ColumnListView* list)
{
    std::vector<std::string> names;
    // Callers put only Rows in the list, so the static cast holds.
    for (int32 index = 0; index < list->CountItems(); index++)
        names.push_back(
            static_cast<CLVEasyItem*>(list->ItemAt(index))->GetColumnContentText(kName));
    return names;
}

using Names = std::vector<std::string>;

} // namespace

class ColumnListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // One application for all tests; QTEST_APPLESS_MAIN creates no Qt application, so this one
        // serves the windows.
        fApplication = new BApplication("application/x-vnd.kit-columnlist-test");
    }
    void cleanupTestCase() { delete fApplication; }

    void rowsDrawThroughDrawItemColumnClippedToEachCell()
    {
        Fixture fixture = MakeList();
        fixture.window->Lock();
        fixture.list->AddItem(fixture.Add(new PaintRow));
        fixture.window->Unlock();
        QVERIFY(Settle(fixture.window));
        QImage pixels = WindowPixels(fixture.window);
        // Middle of the first row, so every pixel sampled below lies inside it.
        int y = static_cast<int>(fixture.Row(0).y);
        auto at = [&](int x) { return pixels.pixelColor(x, y); };
        auto color = [](int32 column) {
            rgb_color c = PaintRow::ColorOf(column);
            return QColor(c.red, c.green, c.blue);
        };
        QVERIFY(SameColor(at(10), color(kExpander)));
        QVERIFY(SameColor(at(30), color(kIcon)));
        // 139 is Name's last pixel; the next pixel, 141, lies in the port cell.
        QVERIFY(SameColor(at(139), color(kName)));
        // The name cell's spill stops at its edge: the port cell, left alone, stays white.
        QVERIFY(SameColor(at(141), Qt::white));
        QVERIFY(SameColor(at(250), color(kNote)));
        QVERIFY(SameColor(at(320), color(kExtra)));
        // Right of the last column (which ends at 329) the strip is column -1.
        QVERIFY(SameColor(at(329), color(kExtra)));
        QVERIFY(SameColor(at(330), color(-1)));
        QVERIFY(SameColor(at(385), color(-1)));
        // Below the row nothing is drawn.
        QVERIFY(SameColor(pixels.pixelColor(200, static_cast<int>(fixture.Row(1).y)), Qt::white));
        Close(fixture);
    }

    void fullListHoldsTheOutlineAndTheListViewTheShownRows()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        auto* a = fixture.Add(new Row("A", true));
        auto* b = fixture.Add(new Row("B", true));
        auto* a1 = fixture.Add(new Row("a1"));
        auto* a2 = fixture.Add(new Row("a2"));
        auto* a3 = fixture.Add(new Row("a3"));
        auto* b1 = fixture.Add(new Row("b1"));
        auto* c = fixture.Add(new Row("c"));
        auto* stranger = fixture.Add(new Row("stranger", true));
        QVERIFY(list->AddItem(a));
        QVERIFY(list->AddItem(b));
        QVERIFY(list->AddUnder(a1, a));
        QVERIFY(list->AddUnder(a2, a));
        QVERIFY(list->AddUnder(b1, b));
        // After the parent's last sub-row, though another parent follows.
        QVERIFY(list->AddUnder(a3, a));
        // c goes one level deeper, under a1, making a1 a parent too.
        QVERIFY(list->AddUnder(c, a1));
        // A parent not in the list, or a row already in it, is refused.
        QVERIFY(!list->AddUnder(fixture.Add(new Row("orphan")), stranger));
        // a2 is already under A, so it is refused though B is a valid parent.
        QVERIFY(!list->AddUnder(a2, b));
        QVERIFY(!list->AddItem(b1));

        QCOMPARE(FullNames(list), (Names { "A", "a1", "c", "a2", "a3", "B", "b1" }));
        // A, a1, c, a2, a3: a3 sits fifth, after c, which is nested.
        QCOMPARE(list->FullListIndexOf(a3), 4);
        QCOMPARE(list->FullListIndexOf(stranger), -1);
        // Sub-rows are counted at every depth: a1, c, a2 and a3.
        QCOMPARE(list->FullListNumberOfSubitems(a), 4);
        QCOMPARE(list->FullListNumberOfSubitems(b), 1);
        QCOMPARE(a1->OutlineLevel(), uint32(1));
        QCOMPARE(c->OutlineLevel(), uint32(2));
        QCOMPARE(list->Superitem(c), a1);
        // Rows under collapsed parents are not shown.
        QCOMPARE(ShownNames(list), (Names { "A", "B" }));
        QCOMPARE(list->IndexOf(b), 1);
        list->Expand(a);
        QCOMPARE(ShownNames(list), (Names { "A", "a1", "a2", "a3", "B" }));
        list->Expand(a1);
        // Opening a1 shows c as well: A, a1, c, a2, a3, B.
        QCOMPARE(list->CountItems(), 6);
        QCOMPARE(list->IndexOf(b), 5);

        // A row goes with its sub-rows; none is deleted.
        QVERIFY(list->RemoveItem(a1));
        QCOMPARE(FullNames(list), (Names { "A", "a2", "a3", "B", "b1" }));
        QVERIFY(!list->FullListHasItem(c));
        QCOMPARE(list->FullListNumberOfSubitems(a), 2);
        // Index 1 is in the shown list, A, a2, a3, B, so it names a2, and the removed row is
        // returned.
        QCOMPARE(list->RemoveItem(int32(1)), static_cast<BListItem*>(a2));
        // Taking a parent's rows one at a time from right after it, as a tracker is
        // deleted, leaves every other row.
        int32 index = list->FullListIndexOf(b);
        int32 count = list->FullListNumberOfSubitems(b);
        QVERIFY(list->AddUnder(a1, b));
        count++;
        for (int32 removed = 0; removed < count; removed++)
            QVERIFY(list->RemoveItem(list->FullListItemAt(index + 1)));
        QVERIFY(list->RemoveItem(b));
        QCOMPARE(FullNames(list), (Names { "A", "a3" }));
        QCOMPARE(ShownNames(list), (Names { "A", "a3" }));
        // Taken out, a row can go in again.
        QVERIFY(list->AddItem(b));
        // Re-added without a parent, B goes at the end: A, a3, B.
        QCOMPARE(list->FullListItemAt(2), b);
        // All of a parent's rows at once, at every depth, the selected one among them;
        // the parent stays, and so does every other row.
        QVERIFY(list->AddUnder(a1, a));
        QVERIFY(list->AddUnder(c, a1));
        QVERIFY(list->AddUnder(b1, b));
        list->Expand(b);
        // c is selected through its index in the shown list.
        list->Select(list->IndexOf(c));
        QVERIFY(c->IsSelected());
        // Removes a3, a1 and c, the selected c among them, so the selection is cleared.
        QVERIFY(list->RemoveSubitems(a));
        QCOMPARE(FullNames(list), (Names { "A", "B", "b1" }));
        QCOMPARE(ShownNames(list), (Names { "A", "B", "b1" }));
        QCOMPARE(list->FullListNumberOfSubitems(a), 0);
        QVERIFY(!list->FullListHasItem(a3) && !list->FullListHasItem(c));
        QVERIFY(!c->IsSelected());
        QCOMPARE(list->CurrentSelection(), int32(-1));
        QCOMPARE(list->FullListIndexOf(b1), 2);
        // Succeeds even though A has no sub-rows left; c fails because it is no longer in the
        // list.
        QVERIFY(list->RemoveSubitems(a));
        QVERIFY(!list->RemoveSubitems(c));
        // Taken out so, a row can go in again.
        QVERIFY(list->AddUnder(c, b));
        QCOMPARE(FullNames(list), (Names { "A", "B", "b1", "c" }));
        // Empties both the full and the shown list; the rows stay with the fixture for Close to
        // delete.
        list->MakeEmpty();
        QCOMPARE(list->FullListCountItems(), 0);
        QCOMPARE(list->CountItems(), 0);
        fixture.window->Unlock();
        Close(fixture);
    }

    void expandersOpenAndCloseByMouseAndKeys()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        auto* a = fixture.Add(new Row("A", true));
        list->AddItem(a);
        list->AddItem(fixture.Add(new Row("B")));
        list->AddUnder(fixture.Add(new Row("a1")), a);
        list->AddUnder(fixture.Add(new Row("a2")), a);
        list->MakeFocus(true);
        fixture.window->Unlock();

        // The expander opens without selecting; a second press closes.
        PostClick(fixture.window, fixture.Row(0, 10));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->expanded, 1);
        QCOMPARE(list->CountItems(), 4);
        QCOMPARE(list->CurrentSelection(), -1);
        fixture.window->Unlock();
        // A row without sub-rows has no expander: the press selects it.
        PostClick(fixture.window, fixture.Row(3, 10));
        // Closing A leaves A, B, so the selected B moves to shown index 1.
        PostClick(fixture.window, fixture.Row(0, 10));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->collapsed, 1);
        QCOMPARE(list->expanded, 1);
        QCOMPARE(ShownNames(list), (Names { "A", "B" }));
        QCOMPARE(list->CurrentSelection(), 1);
        list->Select(0);
        fixture.window->Unlock();

        PostKey(fixture.window, "\x1d");
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        // With A selected, this key opens it without a mouse: the expand count reaches 2 and all
        // four rows show.
        QCOMPARE(list->expanded, 2);
        QCOMPARE(list->CountItems(), 4);
        fixture.window->Unlock();
        // From a sub-row the left arrow goes to its parent, then closes it.
        PostKey(fixture.window, "\x1f");
        PostKey(fixture.window, "\x1f");
        PostKey(fixture.window, "\x1c");
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->CurrentSelection(), 0);
        // Still one collapse, so these presses only moved the selection back to A without closing
        // it.
        QCOMPARE(list->collapsed, 1);
        fixture.window->Unlock();
        PostKey(fixture.window, "\x1c");
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        // The next press closes A, leaving two shown rows.
        QCOMPARE(list->collapsed, 2);
        QCOMPARE(list->CountItems(), 2);

        // Closing a row hides its selected sub-row, which leaves the selection.
        list->Expand(a);
        list->Select(2);
        int changes = list->selectionChanges;
        // The selected a2 is hidden, so the selection empties and SelectionChanged runs exactly
        // once.
        list->Collapse(a);
        QCOMPARE(list->CurrentSelection(), -1);
        QCOMPARE(list->selectionChanges, changes + 1);
        fixture.window->Unlock();
        Close(fixture);
    }

    void sortingOrdersEachParentsRowsAmongThemselves()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        // Parents added out of order and in mixed case; the sort ignores case and orders each
        // parent's rows only among themselves.
        const char* parents[] = { "b", "C", "a" };
        for (const char* parent : parents) {
            auto* row = fixture.Add(new Row(parent, true));
            list->AddItem(row);
            for (const char* child : { "z", "Y", "x" }) {
                std::string name = std::string(parent) + child;
                list->AddUnder(fixture.Add(new Row(name.c_str())), row);
            }
        }
        list->SortItems();
        QCOMPARE(FullNames(list),
            (Names { "a", "ax", "aY", "az", "b", "bx", "bY", "bz", "C", "Cx", "CY", "Cz" }));
        // Sorting opens no parent; only the three parents show.
        QCOMPARE(ShownNames(list), (Names { "a", "b", "C" }));
        fixture.window->Unlock();
        Close(fixture);
    }

    // A key function orders the first key from keys read once per row (numbers before
    // texts, empty cells first either way); the sort function orders the keys after it.
    void aKeyFunctionOrdersTheFirstKeyAndTheSortFunctionTheRest()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        // Port gives a numeric key, other columns a text key; an empty cell has no text (an empty
        // string clears it), and returning false puts it first.
        list->SetSortKeyFunction([](const CLVListItem* item, int32 column, CLVSortKey* key) {
            const char* text = static_cast<const CLVEasyItem*>(item)->GetColumnContentText(column);
            if (text == nullptr)
                return false;
            *key = column == kPort ? CLVSortKey { std::strtol(text, nullptr, 10), nullptr }
                                   : CLVSortKey { 0, text };
            return true;
        });
        const std::pair<const char*, const char*> rows[]
            = { { "b", "3" }, { "a", "7" }, { "B", "10" }, { "", "5" }, { "a", "4" } };
        for (const auto& [name, port] : rows)
            list->AddItem(fixture.Add(new Row(name, false, port)));
        auto portsInOrder = [&] {
            Names ports;
            for (int32 index = 0; index < list->FullListCountItems(); index++)
                ports.push_back(static_cast<CLVEasyItem*>(list->FullListItemAt(index))
                                    ->GetColumnContentText(kPort));
            return ports;
        };
        list->SetSortKey(kName);
        list->AddSortKey(kPort);
        list->SortItems();
        // Ports break the ties of names as the sort function reads them: as text.
        QCOMPARE(portsInOrder(), (Names { "5", "4", "7", "10", "3" }));
        // Only Name turns descending: the empty name stays first, the b's come before the a's, and
        // ties still rise by port text.
        list->SetSortMode(kName, Descending);
        list->SortItems();
        QCOMPARE(portsInOrder(), (Names { "5", "10", "3", "4", "7" }));
        // The port as the first key: by number.
        list->SetSortKey(kPort);
        list->SortItems();
        // With Port as the first key its numeric keys apply, so 10 comes last.
        QCOMPARE(portsInOrder(), (Names { "3", "4", "5", "7", "10" }));
        fixture.window->Unlock();
        Close(fixture);
    }

    // The key function's texts are ordered exactly as strcasecmp orders them, whether they
    // differ early, only past their sixteenth byte, in case alone, or not at all.
    void aKeyFunctionsTextsSortAsStrcasecmp()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        // Every non-empty name gives a text key; no column gets a number.
        list->SetSortKeyFunction([](const CLVListItem* item, int32 column, CLVSortKey* key) {
            const char* text = static_cast<const CLVEasyItem*>(item)->GetColumnContentText(column);
            *key = CLVSortKey { 0, text };
            return text != nullptr;
        });
        // Two pairs differ only in case and so tie; others differ past their sixteenth byte; one
        // has bytes above 127.
        const std::vector<std::string> names = { "Server number 10", "server number 1",
            "Server number 100000000000000000a", "server number 100000000000000000B",
            "abcdefghijklmnop", "ABCDEFGHIJKLMNOP", "abcdefghijklmnopq", "abcdefghijklmno",
            "abcdefghijklmnopQ", "\xc3\xa9t\xc3\xa9", "Z", "a", "abcdefghijklmnoP" };
        for (size_t index = 0; index < names.size(); index++)
            list->AddItem(
                fixture.Add(new Row(names[index].c_str(), false, std::to_string(index).c_str())));
        for (const CLVSortMode mode : { Ascending, Descending }) {
            std::vector<size_t> expected(names.size());
            for (size_t index = 0; index < names.size(); index++)
                expected[index] = index;
            // stable_sort keeps tied names in insertion order in both directions, so the list's
            // own sort must keep ties in the order rows were added.
            std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                const int result = strcasecmp(names[a].c_str(), names[b].c_str());
                return mode == Descending ? result > 0 : result < 0;
            });
            Names wanted;
            for (size_t index : expected)
                wanted.push_back(std::to_string(index));
            // Set on every pass so each pass sorts on Name alone, in that pass's mode.
            list->SetSortKey(kName);
            list->SetSortMode(kName, mode);
            list->SortItems();
            Names ports;
            for (int32 index = 0; index < list->FullListCountItems(); index++)
                ports.push_back(static_cast<CLVEasyItem*>(list->FullListItemAt(index))
                                    ->GetColumnContentText(kPort));
            QCOMPARE(ports, wanted);
        }
        fixture.window->Unlock();
        Close(fixture);
    }

    void headerClickMakesASortableColumnTheKey()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        list->AddItem(fixture.Add(new Row("one", false, "5500")));
        list->AddItem(fixture.Add(new Row("two", false, "10000")));
        list->AddItem(fixture.Add(new Row("three", false, "6000")));
        fixture.window->Unlock();

        int32 key = -1;
        CLVSortMode mode = NoSort;
        // x = 170 lies in Port (140-199), which is sort-keyable.
        PostClick(fixture.window, fixture.Header(170));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->GetSorting(&key, &mode), 1);
        QCOMPARE(key, int32(kPort));
        QCOMPARE(mode, Ascending);
        // Port is text: 10000 before 5500.
        QCOMPARE(ShownNames(list), (Names { "two", "one", "three" }));
        fixture.window->Unlock();
        // Again: the other way round.
        PostClick(fixture.window, fixture.Header(170));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        list->GetSorting(&key, &mode);
        QCOMPARE(mode, Descending);
        QCOMPARE(ShownNames(list), (Names { "three", "one", "two" }));
        fixture.window->Unlock();
        // A column that is not a sort key changes nothing; the merged cell in front of
        // Name stands for Name.
        PostClick(fixture.window, fixture.Header(240));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        list->GetSorting(&key, &mode);
        QCOMPARE(key, int32(kPort));
        fixture.window->Unlock();
        // x = 10 lies in the expander's cell, which merges into Name's header cell.
        PostClick(fixture.window, fixture.Header(10));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        list->GetSorting(&key, &mode);
        QCOMPARE(key, int32(kName));
        // Name ascending as text: one, three, two.
        QCOMPARE(ShownNames(list), (Names { "one", "three", "two" }));
        fixture.window->Unlock();
        Close(fixture);
    }

    void headerDragsFollowTheColumnFlags()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        // Name's right edge, at 139, is the merged cell's: Name takes the drag.
        PostDrag(fixture.window, fixture.Header(139), fixture.Header(169));
        // Port does not resize, and passes nothing on.
        PostDrag(fixture.window, fixture.Header(229), fixture.Header(259));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->ColumnAt(kName)->Width(), 130.0f);
        QCOMPARE(list->ColumnAt(kPort)->Width(), 60.0f);
        QCOMPARE(list->widthChanges.back(), std::make_pair(int32(kName), 130.0f));
        // Never below the minimum width.
        list->ColumnAt(kName)->SetWidth(5);
        // Clamped to the minimum width given as the constructor's last argument, 20.
        QCOMPARE(list->ColumnAt(kName)->Width(), 20.0f);
        // Back to 100 so Note's right edge is again at 279 for the next drag.
        list->ColumnAt(kName)->SetWidth(100);
        fixture.window->Unlock();
        // Note cannot take a resize but passes it on to Extra.
        PostDrag(fixture.window, fixture.Header(279), fixture.Header(299));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->ColumnAt(kNote)->Width(), 80.0f);
        // The 20 pixels Note refuses are passed on to Extra: 50 + 20 = 70.
        QCOMPARE(list->ColumnAt(kExtra)->Width(), 70.0f);
        // Back to 50 so Extra again spans 280-329 for the moves below.
        list->ColumnAt(kExtra)->SetWidth(50);
        fixture.window->Unlock();

        int32 order[6];
        // Extra moves in front of Port; Port, not movable, stays put when dragged.
        PostDrag(fixture.window, fixture.Header(300), fixture.Header(150), 8);
        // After that move Extra spans 140-189 and Port 190-249, so x = 200 grabs Port, which
        // cannot move.
        PostDrag(fixture.window, fixture.Header(200), fixture.Header(300), 8);
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        list->GetDisplayOrder(order);
        QCOMPARE(std::vector<int32>(order, order + 6), (std::vector<int32> { 0, 1, 2, 5, 3, 4 }));
        // Port now starts after Extra: 140 + 50 = 190.
        QCOMPARE(list->ColumnFrame(kPort).left, 190.0f);
        fixture.window->Unlock();
        // Dragged to the far left, Extra stops after the columns locked at the start.
        PostDrag(fixture.window, fixture.Header(160), fixture.Header(2), 8);
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        list->GetDisplayOrder(order);
        QCOMPARE(std::vector<int32>(order, order + 6), (std::vector<int32> { 0, 1, 5, 2, 3, 4 }));
        fixture.window->Unlock();
        Close(fixture);
    }

    void headerMergesCellsAndTheExpanderColumnIsFixed()
    {
        // The expander's constructor drops the label, fixes the width at 20 whatever is asked, and
        // adds its own flags.
        CLVColumn expander("ignored", 80, CLV_EXPANDER, 5);
        QCOMPARE(expander.GetLabel(), static_cast<const char*>(nullptr));
        QCOMPARE(expander.Width(), 20.0f);
        QVERIFY((expander.Flags() & (CLV_NOT_RESIZABLE | CLV_MERGE_WITH_RIGHT))
            == (CLV_NOT_RESIZABLE | CLV_MERGE_WITH_RIGHT));

        Fixture fixture = MakeList();
        QVERIFY(Settle(fixture.window));
        QImage pixels = WindowPixels(fixture.window);
        // Just under the header's top edge, clear of the labels.
        int y = 2;
        QColor panel(216, 216, 216);
        // Inside the merged expander, icon and Name cell no edge is drawn; after Name it is.
        QVERIFY(SameColor(pixels.pixelColor(19, y), panel));
        QVERIFY(SameColor(pixels.pixelColor(39, y), panel));
        // 139 and 199 are the right edges of Name and Port, where lines are drawn.
        QVERIFY(!SameColor(pixels.pixelColor(139, y), panel));
        QVERIFY(!SameColor(pixels.pixelColor(199, y), panel));
        Close(fixture);
    }

    void compareItemsIgnoresCase_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("expected");
        QTest::newRow("same but for case") << "Retro Den"
                                           << "retro den" << 0;
        QTest::newRow("less") << "abc"
                              << "ABD" << -1;
        QTest::newRow("greater") << "b"
                                 << "A" << 1;
        QTest::newRow("digits as text") << "10000"
                                        << "5500" << -1;
        // An empty string clears the cell, so the compare finds no text and reports equal.
        QTest::newRow("an empty cell") << ""
                                       << "a" << 0;
    }

    void compareItemsIgnoresCase()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, expected);
        Row a(first.toUtf8().constData());
        Row b(second.toUtf8().constData());
        QCOMPARE(CLVEasyItem::CompareItems(&a, &b, kName), expected);
        // Swapping the rows must flip the sign, so the compare is antisymmetric.
        QCOMPARE(CLVEasyItem::CompareItems(&b, &a, kName), -expected);
    }

    void cellsHoldCopiesAndCompareEqualWithoutText()
    {
        Row row("name");
        // "" clears a cell; the text is a copy.
        std::string text = "changing";
        row.SetColumnContent(kNote, text.c_str());
        // Changing the caller's string afterwards must not touch the cell.
        text[0] = 'X';
        QCOMPARE(row.GetColumnContentText(kNote), "changing");
        row.SetColumnContent(kNote, "");
        QCOMPARE(row.GetColumnContentText(kNote), static_cast<const char*>(nullptr));
        // Column 40 is beyond the six columns and reads as no text.
        QCOMPARE(row.GetColumnContentText(40), static_cast<const char*>(nullptr));
        // A picture is copied; the caller's may go.
        auto* bitmap = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
        row.SetColumnContent(kIcon, bitmap, 2, true);
        delete bitmap;
        QVERIFY(row.GetColumnContentBitmap(kIcon) != nullptr);
        QCOMPARE(row.GetColumnContentBitmap(kIcon)->Bounds(), BRect(0, 0, 15, 15));
        QCOMPARE(row.GetColumnContentText(kIcon), static_cast<const char*>(nullptr));
        Row other("other");
        // Neither icon cell has text, so they compare equal; so do two rows at column 40.
        QCOMPARE(CLVEasyItem::CompareItems(&row, &other, kIcon), 0);
        QCOMPARE(CLVEasyItem::CompareItems(&row, &other, 40), 0);
    }

    void cellsShowTheirTextOnOneLine()
    {
        // A cell's line ends show as spaces; the text itself keeps them.
        auto drawn = [](const char* text) {
            Row row("");
            row.SetColumnContent(kNote, text);
            // The true argument lets the bitmap take child views, so the cell can be drawn
            // offscreen and its raw bytes compared.
            BBitmap bitmap(BRect(0, 0, 119, 15), B_RGBA32, true);
            auto* view = new BView(bitmap.Bounds(), "cell", B_FOLLOW_NONE, B_WILL_DRAW);
            bitmap.AddChild(view);
            bitmap.Lock();
            row.DrawItemColumn(view, view->Bounds(), kNote, true);
            view->Sync();
            bitmap.Unlock();
            return QByteArray(static_cast<const char*>(bitmap.Bits()), bitmap.BitsLength());
        };
        QCOMPARE(drawn("on\nline"), drawn("on line"));
        // Each of \r and \t becomes one space, giving two spaces.
        QCOMPARE(drawn("on\r\tline"), drawn("on  line"));
        // Line ends must become spaces, not vanish.
        QVERIFY(drawn("on\nline") != drawn("online"));
        Row row("");
        row.SetColumnContent(kNote, "on\nline");
        QCOMPARE(row.GetColumnContentText(kNote), "on\nline");
    }

    void selectionAndInvocationOverShownRows()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        auto* a = fixture.Add(new Row("A", true));
        list->AddItem(a);
        list->AddUnder(fixture.Add(new Row("a1")), a);
        list->AddUnder(fixture.Add(new Row("a2")), a);
        list->AddItem(fixture.Add(new Row("B")));
        list->Expand(a);
        fixture.window->Unlock();
        // Shown rows are A, a1, a2, B, so row 2 is a2; the second post, with its extra argument,
        // gives the one invocation.
        PostClick(fixture.window, fixture.Row(2));
        PostClick(fixture.window, fixture.Row(2), 2);
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(list->CurrentSelection(), 2);
        // Nothing before a2 is hidden, so its full-list index is also 2.
        QCOMPARE(list->FullListCurrentSelection(), 2);
        QVERIFY(list->IsItemSelected(2));
        // Row 2 covers y 32 to 47 (2 * 16, 16 high) and spans the list's full width, 0 to 385.
        QCOMPARE(list->ItemFrame(2), BRect(0, 32, 385, 47));
        fixture.window->Unlock();
        QCOMPARE(fixture.window->Count(kMsgSelected), 1);
        QCOMPARE(fixture.window->Count(kMsgInvoked), 1);
        for (const BMessage& message : fixture.window->received) {
            if (message.what == kMsgInvoked)
                QCOMPARE(message.FindInt32("index"), 2);
        }
        Close(fixture);
    }

    void scrollBarsFollowTheRowsAndTheColumns()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        BScrollBar* vertical = fixture.container->ScrollBar(B_VERTICAL);
        BScrollBar* horizontal = fixture.container->ScrollBar(B_HORIZONTAL);
        QVERIFY(vertical != nullptr && horizontal != nullptr);
        fixture.window->Lock();
        for (int index = 0; index < 100; index++)
            list->AddItem(fixture.Add(new Row(std::to_string(index).c_str())));
        fixture.window->Unlock();
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        // Bounds is inclusive, hence the + 1 to get the visible height in pixels.
        float visible = list->Bounds().Height() + 1;
        float min = -1, max = -1;
        vertical->GetRange(&min, &max);
        // 100 rows of 16 pixels make 1600; the bar's range ends where the last page shows.
        QCOMPARE(max, 1600 - visible);
        horizontal->GetRange(&min, &max);
        // The columns add up to 330, less than the list's width, so there is nothing to scroll
        // sideways.
        QCOMPARE(max, 0.0f);
        // The bar scrolls the list, and the list's own scrolling moves the bar.
        vertical->SetValue(50);
        QCOMPARE(list->Bounds().top, 50.0f);
        list->Select(99);
        list->ScrollToSelection();
        // Row 99 ends at pixel 1599 (100 * 16 - 1), brought to the list's bottom edge.
        QCOMPARE(list->Bounds().bottom, 1599.0f);
        QCOMPARE(vertical->Value(), list->Bounds().top);
        // Wider columns give the horizontal bar room, and the header scrolls along.
        list->ColumnAt(kName)->SetWidth(300);
        fixture.window->Unlock();
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        horizontal->GetRange(&min, &max);
        // Widths now add up to 20 + 20 + 300 + 60 + 80 + 50 = 530.
        QCOMPARE(max, 530 - (list->Bounds().Width() + 1));
        horizontal->SetValue(40);
        QCOMPARE(list->Bounds().left, 40.0f);
        // The header's labels view scrolls by the same 40, so labels stay over their columns.
        QCOMPARE(fixture.window->FindView("_CLV_labels_")->Bounds().left, 40.0f);
        fixture.window->Unlock();
        Close(fixture);
    }

    void sixtyFiveThousandRowsDrawOnlyWhatShows()
    {
        Fixture fixture = MakeList();
        TestList* list = fixture.list;
        fixture.window->Lock();
        std::vector<Row*> parents;
        for (int parent = 0; parent < 10; parent++) {
            // Parents named "9" down to "0" are added in reverse, so sorting must move them.
            parents.push_back(fixture.Add(new Row(std::to_string(9 - parent).c_str(), true)));
            list->AddItem(parents.back());
        }
        for (int index = 0; index < 65535; index++) {
            // The multiply and modulo scatter the names; index % 10 spreads rows over parents, so
            // indexes ending in 0-4 give their parents 6554 rows and those ending in 5-9 give
            // 6553.
            std::string name = std::to_string((index * 7919) % 65535);
            list->AddUnder(
                fixture.Add(new Row(name.c_str())), parents[static_cast<size_t>(index % 10)]);
        }
        list->SortItems();
        for (Row* parent : parents)
            list->Expand(parent);
        QCOMPARE(list->CountItems(), 65545);
        QCOMPARE(list->FullListCountItems(), 65545);
        // Parents sorted; under each, names in text order.
        auto* first = static_cast<CLVEasyItem*>(list->FullListItemAt(0));
        // parents[9], named "0", takes indexes ending in 9, so it has 6553 rows.
        QCOMPARE(first->GetColumnContentText(kName), "0");
        QCOMPARE(list->FullListNumberOfSubitems(first), 6553);
        // Full indexes 2 and 3 are the second and third sub-rows of "0"; the names are digits
        // only, so plain strcmp checks their text order.
        auto* second = static_cast<CLVEasyItem*>(list->FullListItemAt(2));
        auto* third = static_cast<CLVEasyItem*>(list->FullListItemAt(3));
        QVERIFY(
            strcmp(second->GetColumnContentText(kName), third->GetColumnContentText(kName)) < 0);
        // Every parent is open, so shown and full indexes agree.
        QCOMPARE(list->FullListIndexOf(list->ItemAt(40000)), 40000);

        // Puts row 30000's top at the list's top edge.
        list->ScrollTo(BPoint(0, 30000 * 16));
        Row::sCells = 0;
        list->Invalidate();
        fixture.window->UpdateIfNeeded();
        // 269 pixels of 16-pixel rows touch at most 18 rows, of 7 cells each.
        QVERIFY(Row::sCells > 0);
        // 18 rows of 7 cells: the six columns plus the column -1 strip right of them.
        QVERIFY(Row::sCells <= 18 * 7);
        QCOMPARE(list->IndexOf(list->Bounds().LeftTop()), 30000);
        fixture.window->Unlock();
        Close(fixture);
    }

private:
    BApplication* fApplication = nullptr;
};

// No Qt application is created; the BApplication made in initTestCase runs the windows.
QTEST_APPLESS_MAIN(ColumnListViewTest)
#include "ColumnListViewTest.moc"
