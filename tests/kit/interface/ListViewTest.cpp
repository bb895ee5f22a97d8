// BListView in a window: selection and its message, invocation, the keys, the pointer with
// drags and scrolling, and drawing only the rows that show.
#include "ListTestSupport.h"

#include <Application.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollBar.h>

#include <QtTest>

#include <utility>
#include <vector>

namespace {

// Selection and invocation codes start with 'T', so the RecordingWindow from the shared header
// keeps every message the list sends with them.
constexpr uint32 kMsgSelected = 'Tsel';
constexpr uint32 kMsgInvoked = 'Tinv';
constexpr int kTimeout = 5000;
// Every row a CountingItem builds by default is this high, and RowPoint and the expected scroll
// offsets are all worked out from it.
constexpr float kRowHeight = 16;

// A row of a fixed height that counts how often it is drawn.
class CountingItem : public BListItem {
public:
    // The height is kept and set again on every Update, so the row's height does not depend on the
    // font.
    explicit CountingItem(float height = kRowHeight)
        : fFixedHeight(height)
    {
    }
    // Draws counted across every item let a test tell how many rows a redraw touched; a selected
    // row is painted blue and any other white.
    void DrawItem(BView* owner, BRect frame, bool) override
    {
        sDrawn++;
        owner->SetHighColor(
            IsSelected() ? rgb_color { 0, 0, 200, 255 } : rgb_color { 255, 255, 255, 255 });
        owner->FillRect(frame);
    }
    // SetHeight comes after the base Update, so the fixed height is what remains once the base has
    // set its own.
    void Update(BView* owner, const BFont* font) override
    {
        BListItem::Update(owner, font);
        SetHeight(fFixedHeight);
    }
    // One counter is shared by all items, so tests set it to zero before the redraw they measure.
    static inline int sDrawn = 0;

private:
    float fFixedHeight;
};

// A single-selection list that records its hooks, so tests can check when and with what arguments
// the list calls them.
class TestList : public BListView {
public:
    explicit TestList(BRect frame)
        : BListView(
            frame, "list", B_SINGLE_SELECTION_LIST, B_FOLLOW_NONE, B_WILL_DRAW | B_NAVIGABLE)
    {
    }
    void SelectionChanged() override { changes++; }
    // Each call records the pressed row and whether it was already selected; the return value
    // decides whether a drag starts or the press goes on as a selection.
    bool InitiateDrag(BPoint, int32 index, bool wasSelected) override
    {
        drags.emplace_back(index, wasSelected);
        return acceptDrag;
    }

    int changes = 0;
    bool acceptDrag = false;
    std::vector<std::pair<int32, bool>> drags;
};

// The window takes the list as a child; the items stay the test's to delete in Close.
struct Fixture {
    RecordingWindow* window;
    TestList* list;
};

// A list of count rows 16 high at (10, 10) in a window, 100 wide and height high.
Fixture MakeList(int count, float height = 100)
{
    Fixture fixture {};
    fixture.window = new RecordingWindow(BRect(100, 100, 299, 299));
    // Frames are inclusive, so a bottom of 9 + height gives height pixels: with 100 the list spans
    // window rows 10 to 109.
    fixture.list = new TestList(BRect(10, 10, 109, 9 + height));
    for (int index = 0; index < count; index++)
        fixture.list->AddItem(new CountingItem);
    fixture.window->AddChild(fixture.list);
    fixture.list->SetSelectionMessage(new BMessage(kMsgSelected));
    fixture.list->SetInvocationMessage(new BMessage(kMsgInvoked));
    fixture.window->Show();
    return fixture;
}

// Items are gathered before MakeEmpty because afterwards ItemAt no longer reaches them, and they
// are deleted only once out of the list; Quit is called while still holding the lock.
void Close(Fixture& fixture)
{
    fixture.window->Lock();
    std::vector<BListItem*> items;
    for (int32 index = 0; index < fixture.list->CountItems(); index++)
        items.push_back(fixture.list->ItemAt(index));
    fixture.list->MakeEmpty();
    for (BListItem* item : items)
        delete item;
    fixture.window->Quit();
}

// The middle of row index in window coordinates, for a list that is not scrolled.
BPoint RowPoint(int32 index)
{
    // For index 3 this gives y = 10 + 48 + 8 = 66, the middle of the row covering window rows 58
    // to 73; in a five-row list index 5 gives 98, inside the list but below its last row, which
    // ends at 89.
    return BPoint(50, 10 + index * kRowHeight + kRowHeight / 2);
}

} // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One BApplication serves the whole run and exists before any window is made.
    void initTestCase() { fApplication = new BApplication("application/x-vnd.kit-listview-test"); }
    void cleanupTestCase() { delete fApplication; }

    void selectionSendsItsMessageAndCallsTheHook()
    {
        Fixture fixture = MakeList(5);
        fixture.window->Lock();
        fixture.list->Select(2);
        // Selecting the selected row again changes nothing.
        fixture.list->Select(2);
        // Selecting an already selected row does not call the hook; clearing an empty selection
        // later does not either.
        QCOMPARE(fixture.list->changes, 1);
        QCOMPARE(fixture.list->CurrentSelection(), 2);
        fixture.list->DeselectAll();
        QCOMPARE(fixture.list->CurrentSelection(), -1);
        fixture.list->DeselectAll();
        QCOMPARE(fixture.list->changes, 2);
        fixture.window->Unlock();

        PostClick(fixture.window, RowPoint(3));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->CurrentSelection(), 3);
        QVERIFY(fixture.list->IsItemSelected(3));
        QCOMPARE(fixture.list->changes, 3);
        fixture.window->Unlock();
        // Three selection messages: selecting row 2, clearing it, and the click on row 3.
        QCOMPARE(fixture.window->Count(kMsgSelected), 3);
        // The first recorded message belongs to Select(2) and names both the row and the list that
        // sent it.
        const BMessage& first = fixture.window->received.front();
        QCOMPARE(first.FindInt32("index"), 2);
        void* source = nullptr;
        QCOMPARE(first.FindPointer("source", &source), B_OK);
        QCOMPARE(source, static_cast<void*>(fixture.list));
        // A click below the last row clears the selection.
        PostClick(fixture.window, RowPoint(5));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->CurrentSelection(), -1);
        fixture.window->Unlock();
        Close(fixture);
    }

    void doubleClickAndEnterInvoke()
    {
        Fixture fixture = MakeList(5);
        fixture.window->Lock();
        fixture.list->MakeFocus(true);
        fixture.window->Unlock();
        // A double click on a row that was not selected only selects it.
        PostClick(fixture.window, RowPoint(3), 2);
        QVERIFY(Settle(fixture.window));
        // The double click's first press selected row 3, so its second press finds a row that was
        // not selected before the gesture began.
        QCOMPARE(fixture.window->Count(kMsgInvoked), 0);
        PostClick(fixture.window, RowPoint(1));
        PostClick(fixture.window, RowPoint(1), 2);
        QVERIFY(Settle(fixture.window));
        QCOMPARE(fixture.window->Count(kMsgInvoked), 1);
        PostKey(fixture.window, "\n");
        QVERIFY(Settle(fixture.window));
        QCOMPARE(fixture.window->Count(kMsgInvoked), 2);
        // Both the double click and Enter invoke with the selected row, row 1.
        for (const BMessage& message : fixture.window->received) {
            if (message.what == kMsgInvoked)
                QCOMPARE(message.FindInt32("index"), 1);
        }
        Close(fixture);
    }

    void keysMoveTheSelection_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("down from nothing") << -1 << "down" << 0;
        QTest::newRow("down") << 2 << "down" << 3;
        QTest::newRow("down at the end") << 19 << "down" << 19;
        QTest::newRow("up") << 5 << "up" << 4;
        QTest::newRow("up at the top") << 0 << "up" << 0;
        QTest::newRow("home") << 7 << "home" << 0;
        QTest::newRow("end") << 3 << "end" << 19;
        // In a 100-pixel list row 6 spans 96 to 111 and is only partly shown, so moving to it must
        // scroll it fully into view.
        QTest::newRow("down out of view") << 5 << "down" << 6;
    }

    void keysMoveTheSelection()
    {
        QFETCH(int, start);
        QFETCH(QString, key);
        QFETCH(int, expected);
        // The row's key name becomes the one-byte key string that PostKey sends.
        const char bytes[] = { static_cast<char>(key == QStringLiteral("down") ? B_DOWN_ARROW
                                       : key == QStringLiteral("up")           ? B_UP_ARROW
                                       : key == QStringLiteral("home")         ? B_HOME
                                                                               : B_END),
            '\0' };
        Fixture fixture = MakeList(20);
        fixture.window->Lock();
        fixture.list->MakeFocus(true);
        // A start of -1 leaves the list with nothing selected.
        if (start >= 0)
            fixture.list->Select(start);
        fixture.window->Unlock();
        PostKey(fixture.window, bytes);
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->CurrentSelection(), expected);
        // The selected row is in view.
        BRect frame = fixture.list->ItemFrame(expected);
        BRect bounds = fixture.list->Bounds();
        QVERIFY(frame.top >= bounds.top && frame.bottom <= bounds.bottom);
        fixture.window->Unlock();
        Close(fixture);
    }

    void pageKeysScrollAPage()
    {
        Fixture fixture = MakeList(40);
        fixture.window->Lock();
        fixture.list->MakeFocus(true);
        fixture.list->Select(1);
        fixture.window->Unlock();
        // This key scrolls one page down, the list's own height of 100 pixels, and the next one
        // scrolls back to the top; neither moves the selection.
        PostKey(fixture.window, "\x0c");
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->Bounds().top, 100.0f);
        QCOMPARE(fixture.list->CurrentSelection(), 1);
        fixture.window->Unlock();
        PostKey(fixture.window, "\x0b");
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->Bounds().top, 0.0f);
        fixture.window->Unlock();
        Close(fixture);
    }

    void dragAsksInitiateDragFirst()
    {
        Fixture fixture = MakeList(5);
        // A press on a row that was not selected, then a move: the list asks, learns the
        // row was not selected, and since no drag started the selection follows.
        PostDrag(fixture.window, RowPoint(1), RowPoint(3));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        // Exactly one InitiateDrag call is made for the whole press-and-move gesture, however many
        // moves follow.
        QCOMPARE(fixture.list->drags.size(), size_t(1));
        QCOMPARE(fixture.list->drags[0], std::make_pair(int32(1), false));
        QCOMPARE(fixture.list->CurrentSelection(), 3);
        fixture.list->acceptDrag = true;
        fixture.window->Unlock();
        // A press on the selected row; the drag starts and the selection stays.
        PostDrag(fixture.window, RowPoint(3), RowPoint(0));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->drags.size(), size_t(2));
        QCOMPARE(fixture.list->drags[1], std::make_pair(int32(3), true));
        QCOMPARE(fixture.list->CurrentSelection(), 3);
        fixture.window->Unlock();
        // A press without moving asks nothing.
        PostClick(fixture.window, RowPoint(2));
        QVERIFY(Settle(fixture.window));
        QCOMPARE(fixture.list->drags.size(), size_t(2));
        Close(fixture);
    }

    void selectionFollowsThePointerPastTheEdgeAndScrolls()
    {
        Fixture fixture = MakeList(40);
        PostMouse(fixture.window, B_MOUSE_DOWN, RowPoint(0), B_PRIMARY_MOUSE_BUTTON);
        PostMouse(fixture.window, B_MOUSE_MOVED, RowPoint(3), B_PRIMARY_MOUSE_BUTTON);
        // Below the list, and held there.
        PostMouse(fixture.window, B_MOUSE_MOVED, BPoint(50, 150), B_PRIMARY_MOUSE_BUTTON);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                fixture.window->Lock();
                // Row 12 lies well past the six or seven rows that fit, so reaching it proves the
                // list kept scrolling on its own.
                bool far = fixture.list->CurrentSelection() >= 12;
                fixture.window->Unlock();
                return far;
            }(),
            kTimeout);
        PostMouse(fixture.window, B_MOUSE_UP, BPoint(50, 150), 0);
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        int32 selection = fixture.list->CurrentSelection();
        // The selected row is the one shown at the bottom edge.
        BRect bounds = fixture.list->Bounds();
        QVERIFY(bounds.top > 0);
        QCOMPARE(fixture.list->ItemFrame(selection).bottom, bounds.bottom);
        fixture.window->Unlock();
        // Released, the list stays where it is.
        QTest::qWait(200);
        fixture.window->Lock();
        QCOMPARE(fixture.list->CurrentSelection(), selection);
        fixture.window->Unlock();
        Close(fixture);
    }

    void scrollBarArrowsTrackAndKnobScrollTheList()
    {
        Fixture fixture = MakeList(40);
        fixture.window->Lock();
        // The bar sits just right of the list at the same height and is tied to it as its target.
        auto* bar = new BScrollBar(BRect(110, 10, 123, 109), "bar", fixture.list, 0, 0, B_VERTICAL);
        fixture.window->AddChild(bar);
        fixture.window->Unlock();
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        float min = -1, max = -1, small = 0, big = 0;
        bar->GetRange(&min, &max);
        bar->GetSteps(&small, &big);
        // The range runs to the content height less the visible height: 40 rows of 16 is 640,
        // minus 100, is 540.
        QCOMPARE(max, 640.0f - 100);
        QCOMPARE(small, kRowHeight);
        fixture.window->Unlock();

        // The lower arrow scrolls a row, the track below the knob a page less a row.
        PostClick(fixture.window, BPoint(116, 104));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->Bounds().top, kRowHeight);
        fixture.window->Unlock();
        // With the knob now near the top, this point lies on the track below it, so the list
        // scrolls by the big step.
        PostClick(fixture.window, BPoint(116, 90));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        QCOMPARE(fixture.list->Bounds().top, kRowHeight + big);
        QCOMPARE(bar->Value(), kRowHeight + big);
        fixture.window->Unlock();
        // The knob, dragged past the end, stops at the last page.
        PostDrag(fixture.window, BPoint(116, 40), BPoint(116, 250));
        QVERIFY(Settle(fixture.window));
        fixture.window->Lock();
        // 540 is the range's maximum found above, the offset of the last page.
        QCOMPARE(fixture.list->Bounds().top, 540.0f);
        fixture.window->Unlock();
        // The list's own scrolling moves the knob.
        fixture.window->Lock();
        fixture.list->Select(0);
        fixture.list->ScrollToSelection();
        QCOMPARE(bar->Value(), 0.0f);
        fixture.window->Unlock();
        Close(fixture);
    }

    void onlyTheRowsInViewAreDrawn()
    {
        // 65535 rows make 1,048,560 pixels of content, a check that drawing and hit-testing stay
        // exact at large offsets.
        Fixture fixture = MakeList(65535);
        fixture.window->Lock();
        CountingItem::sDrawn = 0;
        fixture.list->Invalidate();
        // UpdateIfNeeded draws right away under the lock, so the count covers exactly this one
        // redraw.
        fixture.window->UpdateIfNeeded();
        // 100 pixels of 16-pixel rows touch 7 rows.
        QVERIFY(CountingItem::sDrawn > 0);
        QVERIFY(CountingItem::sDrawn <= 7);
        // 32768 rows of 16 pixels put the top at 524288, and IndexOf must name exactly that row.
        fixture.list->ScrollTo(BPoint(0, 32768 * kRowHeight));
        CountingItem::sDrawn = 0;
        fixture.window->UpdateIfNeeded();
        QVERIFY(CountingItem::sDrawn <= 7);
        QCOMPARE(fixture.list->IndexOf(fixture.list->Bounds().LeftTop()), 32768);
        fixture.window->Unlock();
        QImage pixels = WindowPixels(fixture.window);
        // No row is selected, so the visible rows are painted white.
        QVERIFY(SameColor(pixels.pixelColor(50, 50), Qt::white));
        Close(fixture);
    }

    void rowsOfDifferentHeights()
    {
        auto* window = new RecordingWindow(BRect(100, 100, 299, 299));
        auto* list = new TestList(BRect(0, 0, 99, 99));
        // Heights 10, 20 and 30 give frames 0 to 9, 10 to 29 and 30 to 59, so points 9, 10, 59 and
        // 60 probe each border.
        CountingItem rows[] = { CountingItem(10), CountingItem(20), CountingItem(30) };
        for (CountingItem& row : rows)
            list->AddItem(&row);
        window->AddChild(list);
        window->Lock();
        QCOMPARE(list->ItemFrame(2), BRect(0, 30, 99, 59));
        QCOMPARE(list->IndexOf(BPoint(5, 9)), 0);
        QCOMPARE(list->IndexOf(BPoint(5, 10)), 1);
        QCOMPARE(list->IndexOf(BPoint(5, 59)), 2);
        QCOMPARE(list->IndexOf(BPoint(5, 60)), -1);
        QCOMPARE(list->IndexOf(&rows[1]), 1);
        // There is no row 3, so its frame is not a valid rectangle.
        QVERIFY(!list->ItemFrame(3).IsValid());
        // The rows live in this stack array, so they are taken out of the list before the window
        // goes away.
        list->MakeEmpty();
        window->Quit();
    }

    void removingRowsKeepsTheSelectionOnItsRow()
    {
        Fixture fixture = MakeList(5);
        fixture.window->Lock();
        fixture.list->Select(3);
        BListItem* selected = fixture.list->ItemAt(3);
        // The cast picks the overload that removes by index and returns the item; the selection on
        // the old row 3 moves down with it to index 2.
        delete fixture.list->RemoveItem(int32(0));
        QCOMPARE(fixture.list->CurrentSelection(), 2);
        QCOMPARE(fixture.list->ItemAt(2), selected);
        int changes = fixture.list->changes;
        // Taking the selected row out is a change of the selection.
        QVERIFY(fixture.list->RemoveItem(selected));
        QVERIFY(!selected->IsSelected());
        delete selected;
        QCOMPARE(fixture.list->changes, changes + 1);
        QCOMPARE(fixture.list->CurrentSelection(), -1);
        // Three rows remain, and Close deletes them.
        QCOMPARE(fixture.list->CountItems(), 3);
        fixture.window->Unlock();
        Close(fixture);
    }

private:
    BApplication* fApplication = nullptr;
};

// QtTest makes no application object here, so the BApplication from initTestCase is the only one.
QTEST_APPLESS_MAIN(ListViewTest)
#include "ListViewTest.moc"
