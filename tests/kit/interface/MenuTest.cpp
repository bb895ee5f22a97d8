// Menus: layout from the items' own sizes, drawing through their hooks, choosing with the
// keyboard and the mouse, shortcuts, radio mode and menu fields.
#include <Application.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <Window.h>

#include "MenuSession.h"
#include <RecordingWindow.h>
#include <WindowProbe.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// An item whose content is larger than its label by a fixed amount.
class GrowItem : public BMenuItem {
public:
    // Each item gets its own new message, and only the two extras differ from a plain BMenuItem,
    // so any change in layout between the two menus comes from GetContentSize alone.
    GrowItem(const char* label, float extraWidth, float extraHeight)
        : BMenuItem(label, new BMessage('Tgro'))
        , fExtraWidth(extraWidth)
        , fExtraHeight(extraHeight)
    {
    }

protected:
    // Starts from the base size, so the label is still measured as usual, then adds the fixed
    // extras. With a label 120 wide and extraWidth 30, the item asks for 150, and in a column the
    // whole menu becomes 30 wider.
    void GetContentSize(float* width, float* height) override
    {
        BMenuItem::GetContentSize(width, height);
        *width += fExtraWidth;
        *height += fExtraHeight;
    }

private:
    // Set once in the constructor; zero in either field leaves that dimension as the base item
    // reports it.
    float fExtraWidth;
    float fExtraHeight;
};

// An item that paints a red block where its content starts, then lets the label follow
// from a pen moved past the block.
class SwatchItem : public BMenuItem {
public:
    // Uses the same label measurement as a plain item; only the content width and drawing differ.
    explicit SwatchItem(const char* label)
        : BMenuItem(label, new BMessage('Tswa'))
    {
    }

    // Counts DrawContent calls. The test waits until this is above zero before grabbing pixels,
    // because the pop-up window can exist before anything has been painted into it.
    int drawn = 0;
    // ContentLocation from the latest draw, in the menu's coordinates; the test uses it as the
    // origin of the block and of the label checks.
    BPoint location;

protected:
    // Adds 14: the block spans 10 pixels (x to x+9) plus a 4-pixel gap, so the label shifted by 14
    // still fits inside the item.
    void GetContentSize(float* width, float* height) override
    {
        BMenuItem::GetContentSize(width, height);
        *width += 14;
    }

    // Paints into the menu view, not into the item itself, so every colour and pen change here
    // affects the menu's drawing state.
    void DrawContent() override
    {
        drawn++;
        location = ContentLocation();
        // Red for the block, then back to black before the label, so the label comes out dark
        // enough to pass the test's gray-below-100 check.
        Menu()->SetHighColor(255, 0, 0);
        Menu()->FillRect(BRect(location.x, location.y, location.x + 9, location.y + 5));
        Menu()->SetHighColor(0, 0, 0);
        // Moves the pen exactly 14 past the content start; the test looks for dark pixels from
        // there and for none between the item's left edge and the content.
        Menu()->MovePenTo(location.x + 14, location.y);
        BMenuItem::DrawContent();
    }
};

// A window that records the 'T' messages it receives and its menu hooks.
class MenuWindowUnderTest : public test_support::RecordingWindow {
public:
    // The filter keeps only messages whose code has 'T' as its highest byte, which the
    // four-character test constants here all have, so messages the kit sends on its own are not
    // recorded.
    explicit MenuWindowUnderTest(BRect frame)
        : test_support::RecordingWindow(
            frame, "Menus", 0, [](uint32 what) { return (what >> 24) == 'T'; })
    {
    }

    // Counts every call and then runs the optional hook. The hook can change items, such as
    // disabling one, before a menu opens or a shortcut is matched.
    void MenusBeginning() override
    {
        beginnings++;
        if (onMenusBeginning)
            onMenusBeginning();
    }

    // Compared against beginnings to see that each menu session ends once.
    void MenusEnded() override { endings++; }

    // Empty by default; MenusBeginning checks it before calling.
    std::function<void()> onMenusBeginning;
    int beginnings = 0;
    int endings = 0;
};

// A view that counts the presses it hears.
class PressCounter : public BView {
public:
    // B_FOLLOW_NONE keeps the view's frame fixed; the test only needs it under a known point.
    explicit PressCounter(BRect frame)
        : BView(frame, "counter", B_FOLLOW_NONE, B_WILL_DRAW)
    {
    }

    // Counts presses of any button; the test checks that one right-button press reaches it.
    void MouseDown(BPoint) override { presses++; }

    int presses = 0;
};

using test_support::Settle;

// Builds a B_KEY_DOWN with the fields a real key press carries and posts it to the window itself
// as handler, so the window dispatches it as if typed.
void PostKey(BWindow* window, char key, uint32 modifiers = 0)
{
    // A one-character, null-terminated string for the "bytes" field.
    char bytes[2] = { key, '\0' };
    BMessage message(B_KEY_DOWN);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", static_cast<int32>(modifiers));
    // Cast through uchar so a byte above 127 is not sign-extended into a negative int32.
    message.AddInt32("raw_char", static_cast<uchar>(key));
    message.AddString("bytes", bytes);
    window->PostMessage(&message, window);
}

// Posts a mouse message at a point in the window's coordinates; the button mask is 0 for a
// release.
void PostMouse(BWindow* window, uint32 what, BPoint where, uint32 buttons)
{
    BMessage message(what);
    message.AddInt64("when", system_time());
    message.AddPoint("where", where);
    message.AddInt32("modifiers", 0);
    message.AddInt32("buttons", static_cast<int32>(buttons));
    // Only a press carries a click count, always a single click.
    if (what == B_MOUSE_DOWN)
        message.AddInt32("clicks", 1);
    window->PostMessage(&message, window);
}

// A click in the middle of rect (window coordinates).
void PostClick(BWindow* window, BRect rect)
{
    // Uses the rectangle's centre, so a click lands inside an item's frame whatever its size.
    BPoint middle((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    PostMouse(window, B_MOUSE_DOWN, middle, B_PRIMARY_MOUSE_BUTTON);
    PostMouse(window, B_MOUSE_UP, middle, 0);
}

// BWindow::Quit needs the window locked and deletes it, so the pointer is gone once this returns.
void Close(BWindow* window)
{
    window->Lock();
    window->Quit();
}

// Runs input on the open pop-up once Go has shown it.
void WhenOpen(BMenu* menu, std::function<void(BWindow*)> input)
{
    // A zero-delay timer fires on a later pass of the Qt event loop, so it must be queued before
    // the blocking Go. If the menu has no window by then, the input is dropped.
    QTimer::singleShot(0, [menu, input] {
        if (menu->Window() != nullptr)
            input(menu->Window());
    });
}

// Solid colours come out exactly as the kit's values.
bool Same(QColor color, rgb_color expected)
{
    // Alpha is ignored; only the three colour channels must match.
    return color.red() == expected.red && color.green() == expected.green
        && color.blue() == expected.blue;
}

QImage Grab(BWindow* window)
{
    // All pixel checks go through this; its images are in the window's own coordinates.
    return test_support::WindowGrab(window);
}

// The popup used by the choosing tests: three plain items, a disabled one, a separator and
// a submenu.
BPopUpMenu* MakeChoices()
{
    // Built with radio mode and label-from-marked both off. Item indices are 0 Alpha, 1 Beta, 2
    // disabled Gamma, 3 separator and 4 the More submenu, which the data rows' "click N" steps
    // rely on.
    auto* menu = new BPopUpMenu("choices", false, false);
    menu->AddItem(new BMenuItem("Alpha", new BMessage('Talp')));
    menu->AddItem(new BMenuItem("Beta", new BMessage('Tbet')));
    auto* disabled = new BMenuItem("Gamma", new BMessage('Tgam'));
    disabled->SetEnabled(false);
    menu->AddItem(disabled);
    menu->AddSeparatorItem();
    auto* submenu = new BMenu("More");
    submenu->AddItem(new BMenuItem("Delta", new BMessage('Tdel')));
    menu->AddItem(submenu);
    return menu;
}

// The screen's usable area, where menus must stay.
BRect UsableArea()
{
    // availableGeometry leaves out areas reserved by panels. QRect's right and bottom are
    // inclusive, like BRect's edges, so Height() here is the pixel count less one.
    QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return BRect(area.left(), area.top(), area.right(), area.bottom());
}

// A menu of sounds twice as tall as the screen, "<none>" and "Other…" last, as a sound
// menu with a full folder. The last item sends 'Toth', the others 'Tsnd'.
BPopUpMenu* MakeLongMenu(const std::vector<std::string>& firstLabels = {})
{
    // Radio mode and label-from-marked are off, so marking an item in the tests leaves the others
    // as they are.
    auto* menu = new BPopUpMenu("sounds", false, false);
    for (const std::string& label : firstLabels)
        menu->AddItem(new BMenuItem(label.c_str(), new BMessage('Tsnd')));
    float width = 0;
    float oneItem = 0;
    // The first sound item is added before measuring. With no first labels, oneItem is then one
    // item's height.
    menu->AddItem(new BMenuItem("sound-000.wav", new BMessage('Tsnd')));
    menu->GetPreferredSize(&width, &oneItem);
    // Height()+1 is the area's height in pixels. With an area 1040 pixels tall and items 20 high,
    // count is 2*1040/20 = 104 sound items.
    const int count = int(2 * (UsableArea().Height() + 1) / oneItem);
    for (int index = 1; index < count; index++) {
        // Zero-pads to three digits: index 7 gives "1007", then "007", so labels read
        // sound-007.wav.
        std::string label = "sound-" + std::to_string(1000 + index).substr(1) + ".wav";
        menu->AddItem(new BMenuItem(label.c_str(), new BMessage('Tsnd')));
    }
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("<none>", new BMessage('Tsnd')));
    menu->AddItem(new BMenuItem("Other…", new BMessage('Toth')));
    return menu;
}

// Whether the whole of item shows between the scroll arrows of its open menu.
bool Shown(const BMenuItem* item)
{
    // While a menu scrolls, its bounds' top moves with the scroll. Item frames stay in the menu's
    // coordinates, so comparing the two tells which items fall between the two arrow strips.
    BRect bounds = item->Menu()->Bounds();
    BRect frame = item->Frame();
    return frame.top >= bounds.top + MenuSession::kScrollArrowHeight
        && frame.bottom <= bounds.bottom - MenuSession::kScrollArrowHeight;
}

int32 FirstShown(const BMenu* menu)
{
    // Returns the lowest index that is wholly shown, or -1 if none is. Separators count as items
    // here.
    for (int32 index = 0; index < menu->CountItems(); index++) {
        if (Shown(menu->ItemAt(index)))
            return index;
    }
    return -1;
}

int32 ShownCount(const BMenu* menu)
{
    // Counts items wholly between the arrows; an item cut by an arrow strip is not counted.
    int32 shown = 0;
    for (int32 index = 0; index < menu->CountItems(); index++)
        shown += Shown(menu->ItemAt(index)) ? 1 : 0;
    return shown;
}

int32 SelectedIndex(BMenu* menu)
{
    // Gives -1 when nothing is selected, which tests compare against real indices.
    BMenuItem* selected = MenuSession::SelectedItem(menu);
    return selected != nullptr ? menu->IndexOf(selected) : -1;
}

void PostWheel(BWindow* window, BPoint where, float notches)
{
    // A positive vertical delta scrolls down: the wheel test expects one notch of 1 to move the
    // first shown item to index 3.
    BMessage message(B_MOUSE_WHEEL_CHANGED);
    message.AddInt64("when", system_time());
    message.AddFloat("be:wheel_delta_x", 0);
    message.AddFloat("be:wheel_delta_y", notches);
    // The point the wheel event applies to, in the pop-up's coordinates.
    message.AddPoint("_kit_where_", where);
    window->PostMessage(&message, window);
}

// Opens menu on its own at where and waits for its window.
BWindow* OpenAsync(BPopUpMenu* menu, BPoint where, bool deliver = false)
{
    // Keeps the menu object alive after it closes, so tests can still read its bounds and then
    // delete it themselves.
    menu->SetAsyncAutoDestruct(false);
    // The last argument asks for an asynchronous Go, which returns at once. The third opens the
    // menu even when the point is at the screen's edge.
    menu->Go(where, deliver, true, true);
    // Polls for up to 5 seconds while processing events. On timeout it returns null, which every
    // caller checks with QVERIFY before going on.
    if (!QTest::qWaitFor([menu] { return menu->Window() != nullptr; }, 5000))
        return nullptr;
    return menu->Window();
}

} // namespace

// QtTest runs the private slots in the order declared; each slot ending in _data supplies the rows
// of the slot with the same name.
class MenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void contentSizeShapesTheLayout_data();
    void contentSizeShapesTheLayout();
    void drawContentOverrideDrawsInTheMenu();
    void disabledItemIsNotInvoked();
    void goReturnsTheChosenItem_data();
    void goReturnsTheChosenItem();
    void goDeliversWhenAsked();
    void shortcutsWorkWithTheMenuClosed_data();
    void shortcutsWorkWithTheMenuClosed();
    void menuBarOpensAfterMenusBeginning();
    void radioModeMarksOneItem();
    void menuFieldShowsTheMarkedLabel();
    void menuFieldWithoutLabelShowsItsFocusUnderTheButton();
    void quickClickLeavesTheMenuFieldOpen();
    void pressAfterTheMenuTookTheReleaseReachesTheViewUnderIt();
    void rendersMenuBarAndOpenMenu();
    void longMenuIsCutToTheScreen_data();
    void longMenuIsCutToTheScreen();
    void keysScrollALongMenu();
    void wheelAndArrowsScrollALongMenu();
    void typingJumpsToAnItem_data();
    void typingJumpsToAnItem();
    void menusStayOnTheScreen();

private:
    // Created before any window or menu exists and deleted after the last test.
    BApplication* fApplication = nullptr;
};

void MenuTest::initTestCase()
{
    // Kit windows and menus need an application object, so it is made once before any test slot
    // runs.
    fApplication = new BApplication("application/x-vnd.kit-menu-test");
}

void MenuTest::cleanupTestCase()
{
    delete fApplication;
}

void MenuTest::contentSizeShapesTheLayout_data()
{
    // The layout is kept as an int and cast back to menu_layout when the menus are built.
    QTest::addColumn<int>("layout");
    QTest::addColumn<float>("extraWidth");
    QTest::addColumn<float>("extraHeight");

    // Each row gives the extra size added by the GrowItem; rows that add no height check only the
    // width.
    QTest::newRow("column, wider") << int(B_ITEMS_IN_COLUMN) << 30.0f << 0.0f;
    QTest::newRow("column, taller") << int(B_ITEMS_IN_COLUMN) << 0.0f << 9.0f;
    QTest::newRow("column, both") << int(B_ITEMS_IN_COLUMN) << 20.0f << 4.0f;
    QTest::newRow("row, wider") << int(B_ITEMS_IN_ROW) << 25.0f << 0.0f;
}

void MenuTest::contentSizeShapesTheLayout()
{
    QFETCH(int, layout);
    QFETCH(float, extraWidth);
    QFETCH(float, extraHeight);

    // The same menu twice, once with a plain item and once with one that grows.
    // The first label is the widest, so the menus' widths follow it.
    BMenu plain("plain", static_cast<menu_layout>(layout));
    // This label is much longer than "Cut", so the first item sets the menu's width in a column.
    plain.AddItem(new BMenuItem("Open Recent Trackers", new BMessage('Topn')));
    plain.AddItem(new BMenuItem("Cut", new BMessage('Tcut')));
    BMenu grown("grown", static_cast<menu_layout>(layout));
    grown.AddItem(new GrowItem("Open Recent Trackers", extraWidth, extraHeight));
    grown.AddItem(new BMenuItem("Cut", new BMessage('Tcut')));

    // Both menus are measured the same way; the frames are read only after both GetPreferredSize
    // calls.
    float plainWidth = 0, plainHeight = 0, grownWidth = 0, grownHeight = 0;
    plain.GetPreferredSize(&plainWidth, &plainHeight);
    grown.GetPreferredSize(&grownWidth, &grownHeight);
    BRect plainFirst = plain.ItemAt(0)->Frame();
    BRect grownFirst = grown.ItemAt(0)->Frame();

    if (layout == B_ITEMS_IN_COLUMN) {
        // In a column the grown item is taller by exactly extraHeight, and because it is the
        // widest item the menu grows by exactly extraWidth. For the "column, both" row that is 4
        // and 20.
        QCOMPARE(grownFirst.Height() - plainFirst.Height(), extraHeight);
        QCOMPARE(grownWidth - plainWidth, extraWidth);
        // Items below follow the grown one; every item spans the menu's width.
        QCOMPARE(grown.ItemAt(1)->Frame().top, grownFirst.bottom + 1);
        QCOMPARE(grown.ItemAt(1)->Frame().Width(), grownFirst.Width());
    } else {
        // In a row each item keeps its own width, so only the grown item widens.
        QCOMPARE(grownFirst.Width() - plainFirst.Width(), extraWidth);
        // The next item starts one pixel after the grown one's inclusive right edge, so no gap or
        // overlap appears.
        QCOMPARE(grown.ItemAt(1)->Frame().left, grownFirst.right + 1);
    }
    // The content starts inside the item, at the same place for both.
    QVERIFY(grownFirst.Contains(grown.ItemAt(0)->Frame().LeftTop()));
}

void MenuTest::drawContentOverrideDrawsInTheMenu()
{
    // Radio mode and label-from-marked are off. The "Above" item puts the swatch below the menu's
    // top, so its content location is not at the origin.
    auto* menu = new BPopUpMenu("swatch", false, false);
    auto* swatch = new SwatchItem("Swatch");
    menu->AddItem(new BMenuItem("Above", new BMessage('Tabo')));
    menu->AddItem(swatch);
    menu->SetAsyncAutoDestruct(false);
    // Opened asynchronously, with the menu not deleted on close, so the test can read the window
    // and then delete the menu.
    menu->Go(BPoint(40, 40), false, true, true);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() != nullptr; }, 5000));
    BWindow* popup = menu->Window();
    // The window appears before the first draw, so grabbing right after it opens could miss the
    // block.
    QVERIFY(QTest::qWaitFor([swatch] { return swatch->drawn > 0; }, 5000));

    QImage image = Grab(popup);
    BPoint at = swatch->location;
    // Two pixels into the block in both directions, well inside the 10x6 area the override fills.
    QRgb block = image.pixel(int(at.x) + 2, int(at.y) + 2);
    QVERIFY(qRed(block) > 250 && qGreen(block) < 5 && qBlue(block) < 5);
    // The label comes after the block, from the pen the override moved: dark pixels right
    // of the block, none left of the content.
    BRect frame = swatch->Frame();
    // Counts pixels darker than gray 100 in an inclusive rectangle of the grabbed image.
    auto darkIn = [&image](int left, int top, int right, int bottom) {
        int dark = 0;
        for (int y = top; y <= bottom; y++) {
            for (int x = left; x <= right; x++)
                dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        return dark;
    };
    // Looks from the pen's new position up to 26 pixels further right, where the label's first
    // letters should be.
    QVERIFY(darkIn(int(at.x) + 14, int(frame.top), int(at.x) + 40, int(frame.bottom)) > 0);
    // Starts one pixel inside the item and stops one short of the content, so only unwanted
    // drawing before the content start could count.
    QCOMPARE(darkIn(int(frame.left) + 1, int(frame.top), int(at.x) - 1, int(frame.bottom)), 0);

    // Escape closes the pop-up without a choice. The menu is deleted only after its window is
    // gone, since auto-destruct was turned off.
    PostKey(popup, B_ESCAPE);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    delete menu;
}

void MenuTest::disabledItemIsNotInvoked()
{
    // Shown so its message loop runs and messages from Invoke are recorded.
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 299, 199));
    window->Show();
    // A lone item, not in any menu, targeted at the window.
    BMenuItem item("Remove", new BMessage('Trem'));
    item.SetTarget(window);
    item.SetEnabled(false);
    // A disabled item refuses Invoke with an error rather than sending anything.
    QVERIFY(item.Invoke() != B_OK);
    // A disabled menu disables its items too.
    BMenu menu("menu");
    // The item stays enabled itself; only the menu is disabled.
    auto* inside = new BMenuItem("Inside", new BMessage('Tins'));
    inside->SetTarget(window);
    menu.AddItem(inside);
    menu.SetEnabled(false);
    // IsEnabled reports the menu's state too, not just the item's own flag.
    QVERIFY(!inside->IsEnabled());
    QVERIFY(inside->Invoke() != B_OK);
    menu.SetEnabled(true);
    // Re-enabling the menu makes the item work again, and its message reaches the window.
    QCOMPARE(inside->Invoke(), B_OK);
    // Settle lets the window handle what was posted before the received list is read.
    QVERIFY(Settle(window));
    QCOMPARE(window->received.size(), size_t(1));
    QCOMPARE(window->received[0].what, uint32('Tins'));
    // Invoke adds the item's index in its menu, the time and the item as source; the index is 0
    // because it is the only item.
    QCOMPARE(window->received[0].FindInt32("index"), 0);
    QVERIFY(window->received[0].HasInt64("when"));
    QCOMPARE(window->received[0].FindPointer("source"), static_cast<void*>(inside));
    Close(window);
}

void MenuTest::goReturnsTheChosenItem_data()
{
    // Each row is a comma-separated list of steps and the label Go should return, empty when
    // nothing is chosen.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("chosen");

    // Keys: d down, u up, r right, l left, e enter, x escape. Mouse: "click N" on item N.
    QTest::newRow("first item") << "de"
                                << "Alpha";
    QTest::newRow("down twice") << "dde"
                                << "Beta";
    // With nothing selected, up wraps to the last item, More; the first Enter opens its submenu
    // with Delta selected and the second chooses Delta.
    QTest::newRow("up wraps, enter goes into the submenu") << "uee"
                                                           << "Delta";
    // Down goes Alpha, Beta, then straight to More, past Gamma and the separator; one up returns
    // to Beta.
    QTest::newRow("disabled and separator are skipped") << "dddue"
                                                        << "Beta";
    QTest::newRow("right goes into the submenu") << "ure"
                                                 << "Delta";
    // Up to More, right into Delta, left back to More, then down wraps round to Alpha.
    QTest::newRow("left leaves the submenu") << "urlde"
                                             << "Alpha";
    QTest::newRow("escape") << "dx"
                            << "";
    // Enter with nothing selected leaves the menu open, and Escape then closes it.
    QTest::newRow("enter on nothing chooses nothing") << "ex"
                                                      << "";
    QTest::newRow("click") << "click 1"
                           << "Beta";
    // A click on the disabled Gamma leaves the menu open; the Escape step then closes it.
    QTest::newRow("click on a disabled item") << "click 2,x"
                                              << "";
    // Index -1 stands for a click outside the pop-up.
    QTest::newRow("click outside") << "click -1"
                                   << "";
}

void MenuTest::goReturnsTheChosenItem()
{
    QFETCH(QString, input);
    QFETCH(QString, chosen);

    BPopUpMenu* menu = MakeChoices();
    // The menu is not scrolled here, so item frames serve as pop-up coordinates.
    WhenOpen(menu, [menu, input](BWindow* popup) {
        for (const QString& step : input.split(QLatin1Char(','))) {
            if (step.startsWith(QLatin1String("click "))) {
                int index = step.mid(6).toInt();
                // The rectangle for -1 lies at negative coordinates, outside the pop-up window.
                BRect frame = index >= 0 ? menu->ItemAt(index)->Frame() : BRect(-30, -30, -20, -20);
                PostClick(popup, frame);
                continue;
            }
            for (QChar key : step) {
                switch (key.toLatin1()) {
                case 'd':
                    PostKey(popup, B_DOWN_ARROW);
                    break;
                case 'u':
                    PostKey(popup, B_UP_ARROW);
                    break;
                case 'r':
                    PostKey(popup, B_RIGHT_ARROW);
                    break;
                case 'l':
                    PostKey(popup, B_LEFT_ARROW);
                    break;
                case 'e':
                    PostKey(popup, B_ENTER);
                    break;
                case 'x':
                    PostKey(popup, B_ESCAPE);
                    break;
                // Any other character in a step is ignored.
                default:
                    break;
                }
            }
        }
    });
    // Escape as a last resort, so a failing row cannot hang the run.
    QTimer guard;
    // Ten seconds is well beyond what a passing row needs; stopping the timer once Go returns
    // keeps it from posting anything afterwards.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [menu] {
        if (menu->Window() != nullptr)
            PostKey(menu->Window(), B_ESCAPE);
    });
    guard.start(10000);
    // Without the asynchronous argument Go blocks until the menu closes and returns the chosen
    // item or null. Delivery is off, so no message is sent.
    BMenuItem* item = menu->Go(BPoint(50, 50), false, true);
    guard.stop();
    // A null result compares as an empty label, matching the rows that choose nothing.
    QCOMPARE(QString::fromUtf8(item != nullptr ? item->Label() : ""), chosen);
    // Go returns only after the pop-up window is gone.
    QVERIFY(menu->Window() == nullptr);
    delete menu;
}

void MenuTest::goDeliversWhenAsked()
{
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 299, 199));
    window->Show();
    // The same choice is made twice. Only the run with delivery on may send the chosen item's
    // message.
    for (bool deliver : { false, true }) {
        BPopUpMenu* menu = MakeChoices();
        // Every item, including those in the submenu, targets the window, so a delivered message
        // would be recorded.
        menu->SetTargetForItems(window);
        WhenOpen(menu, [](BWindow* popup) {
            PostKey(popup, B_DOWN_ARROW);
            PostKey(popup, B_ENTER);
        });
        // Down then Enter picks Alpha, the first item, in both passes.
        BMenuItem* item = menu->Go(BPoint(50, 50), deliver, true);
        QVERIFY(item != nullptr);
        QVERIFY(Settle(window));
        // Settle has already drained the window, so a count of zero means no message was sent, not
        // that it is still on its way.
        QCOMPARE(window->received.size(), size_t(deliver ? 1 : 0));
        if (deliver)
            QCOMPARE(window->received[0].what, uint32('Talp'));
        // Cleared so the second pass counts only its own messages.
        window->received.clear();
        delete menu;
    }
    Close(window);
}

void MenuTest::shortcutsWorkWithTheMenuClosed_data()
{
    // The expected column holds the message code, or 0 when nothing should be sent.
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("modifiers");
    QTest::addColumn<uint>("expected");

    QTest::newRow("Ctrl+O") << "o" << uint(B_COMMAND_KEY) << uint('Topn');
    // Save and Save As share the letter S; only Shift tells them apart.
    QTest::newRow("Ctrl+Shift+S") << "s" << uint(B_COMMAND_KEY | B_SHIFT_KEY) << uint('Tsas');
    QTest::newRow("Ctrl+S is another item") << "s" << uint(B_COMMAND_KEY) << uint('Tsav');
    QTest::newRow("in a submenu") << "e" << uint(B_COMMAND_KEY) << uint('Texp');
    // The Find Next item's shortcut must fail because the window's MenusBeginning hook disables it
    // first.
    QTest::newRow("disabled by MenusBeginning") << "g" << uint(B_COMMAND_KEY) << 0u;
    QTest::newRow("without Ctrl") << "o" << 0u << 0u;
}

void MenuTest::shortcutsWorkWithTheMenuClosed()
{
    QFETCH(QString, key);
    QFETCH(uint, modifiers);
    QFETCH(uint, expected);

    auto* window = new MenuWindowUnderTest(BRect(100, 100, 399, 299));
    // Given a height of 10; the bar adjusts its own size once attached.
    auto* bar = new BMenuBar(BRect(0, 0, 299, 10), "MENUBAR");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("Open", new BMessage('Topn'), 'O'));
    file->AddItem(new BMenuItem("Save", new BMessage('Tsav'), 'S'));
    // Save As needs Shift on top of the command key.
    file->AddItem(new BMenuItem("Save As", new BMessage('Tsas'), 'S', B_SHIFT_KEY));
    auto* more = new BMenu("Export");
    // The shortcut lives one menu level down and must still be found with the menus closed.
    more->AddItem(new BMenuItem("Export", new BMessage('Texp'), 'E'));
    file->AddItem(more);
    auto* next = new BMenuItem("Find Next", new BMessage('Tfnx'), 'G');
    file->AddItem(next);
    bar->AddItem(file);
    window->AddChild(bar);
    // The hook disables the item permanently. Each row builds a fresh window, so other rows are
    // not affected.
    window->onMenusBeginning = [next] { next->SetEnabled(false); };
    window->Show();

    // Sends the lowercase letter while the shortcuts are uppercase, so these rows expect the match
    // to ignore case.
    PostKey(window, key.toLatin1()[0], modifiers);
    QVERIFY(Settle(window));
    QCOMPARE(window->received.size(), size_t(expected != 0 ? 1 : 0));
    if (expected != 0)
        QCOMPARE(window->received[0].what, uint32(expected));
    // The window prepared its items before the shortcut, as before a menu opens.
    QCOMPARE(window->beginnings, (modifiers & B_COMMAND_KEY) != 0 ? 1 : 0);
    // The bar is the window's only menu bar and becomes its key menu bar.
    QVERIFY(window->KeyMenuBar() == bar);
    Close(window);
}

void MenuTest::menuBarOpensAfterMenusBeginning()
{
    // Four-character message codes starting with 'T' are recorded; only the choice of About should
    // arrive.
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 399, 299));
    auto* bar = new BMenuBar(BRect(0, 0, 299, 10), "MENUBAR");
    auto* file = new BMenu("File");
    auto* connect = new BMenuItem("Connect", new BMessage('Tcon'));
    file->AddItem(connect);
    file->AddItem(new BMenuItem("About", new BMessage('Tabt')));
    bar->AddItem(file);
    auto* edit = new BMenu("Edit");
    edit->AddItem(new BMenuItem("Find", new BMessage('Tfnd')));
    bar->AddItem(edit);
    window->AddChild(bar);
    // Starts as true, so the later check also fails if the hook never runs.
    bool openedBefore = true;
    // Records whether the File menu was already on screen when the hook ran, and disables Connect
    // so the opening menu must skip it.
    window->onMenusBeginning = [&openedBefore, file, connect] {
        openedBefore = file->Window() != nullptr;
        connect->SetEnabled(false);
    };
    window->Show();
    // Resized to fit its font, over the window's width.
    QVERIFY(bar->Bounds().Height() > 10);
    // Width 299 is the window's width less one, since BRect widths exclude the last pixel.
    QCOMPARE(bar->Bounds().Width(), 299.0f);

    // The bar sits at the window's origin, so its item frames are already window coordinates.
    PostClick(window, bar->ItemAt(0)->Frame());
    QVERIFY(QTest::qWaitFor([file] { return file->Window() != nullptr; }, 5000));
    QCOMPARE(window->beginnings, 1);
    // The hook ran before the menu's window existed.
    QVERIFY(!openedBefore);
    // The first choosable item is the second: Connect was disabled before the menu opened.
    BWindow* popup = file->Window();
    // Down selects the first enabled item, which is About now that Connect is disabled.
    PostKey(popup, B_DOWN_ARROW);
    PostKey(popup, B_ENTER);
    QVERIFY(QTest::qWaitFor([file] { return file->Window() == nullptr; }, 5000));
    QVERIFY(Settle(window));
    QCOMPARE(window->received.size(), size_t(1));
    QCOMPARE(window->received[0].what, uint32('Tabt'));
    // One session, one end.
    QCOMPARE(window->endings, 1);

    // Right from the File menu moves to the Edit menu; Escape closes everything.
    PostClick(window, bar->ItemAt(0)->Frame());
    // Opens File again for a second session.
    QVERIFY(QTest::qWaitFor([file] { return file->Window() != nullptr; }, 5000));
    // Right moves from File's menu to the next title on the bar.
    PostKey(file->Window(), B_RIGHT_ARROW);
    QVERIFY(QTest::qWaitFor([edit] { return edit->Window() != nullptr; }, 5000));
    // Only one menu of the bar is open at a time.
    QVERIFY(file->Window() == nullptr);
    PostKey(edit->Window(), B_ESCAPE);
    QVERIFY(QTest::qWaitFor([edit] { return edit->Window() == nullptr; }, 5000));
    QVERIFY(Settle(window));
    // Escape sends nothing, so the count stays at one from the first session.
    QCOMPARE(window->received.size(), size_t(1));
    // Two sessions so far, each starting with a single MenusBeginning; moving from File to Edit
    // does not call it again.
    QCOMPARE(window->beginnings, 2);
    Close(window);
}

void MenuTest::radioModeMarksOneItem()
{
    // MakeChoices builds the menu with radio mode off, so it is turned on here.
    BPopUpMenu* menu = MakeChoices();
    menu->SetRadioMode(true);
    menu->ItemAt(0)->SetMarked(true);
    // In radio mode marking Beta clears Alpha's mark.
    menu->ItemAt(1)->SetMarked(true);
    QVERIFY(!menu->ItemAt(0)->IsMarked());
    QVERIFY(menu->FindMarked() == menu->ItemAt(1));

    // Choosing marks the chosen item.
    WhenOpen(menu, [](BWindow* popup) {
        PostKey(popup, B_DOWN_ARROW);
        PostKey(popup, B_ENTER);
    });
    // Down then Enter chooses Alpha, which radio mode marks in place of Beta.
    BMenuItem* item = menu->Go(BPoint(50, 50), false, true);
    QVERIFY(item == menu->ItemAt(0));
    QVERIFY(menu->FindMarked() == item);
    QVERIFY(!menu->ItemAt(1)->IsMarked());

    // Outside radio mode marks add up.
    menu->SetRadioMode(false);
    // With radio mode off again, marking Beta leaves Alpha marked.
    menu->ItemAt(1)->SetMarked(true);
    QVERIFY(menu->ItemAt(0)->IsMarked() && menu->ItemAt(1)->IsMarked());
    delete menu;
}

void MenuTest::menuFieldShowsTheMarkedLabel()
{
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 399, 199));
    // The default constructor arguments are used here, and the field's label checks below depend
    // on the marked item.
    auto* menu = new BPopUpMenu("file");
    menu->AddItem(new BMenuItem("bell.wav", new BMessage('Tbel')));
    menu->AddItem(new BMenuItem("chime.wav", new BMessage('Tchi')));
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("<none>", new BMessage('Tnon')));
    // The field's frame is in window coordinates; the menu becomes the field's.
    auto* field = new BMenuField(BRect(10, 10, 250, 30), "filemenu", "Sound File:", menu);
    field->SetDivider(80);
    window->AddChild(field);
    window->Show();

    // With nothing marked, the button shows the menu's own name.
    QCOMPARE(QString::fromUtf8(field->MenuItem()->Label()), QStringLiteral("file"));
    menu->FindItem("<none>")->SetMarked(true);
    // Marking an item changes the button's label at once, without the menu opening.
    QCOMPARE(QString::fromUtf8(field->MenuItem()->Label()), QStringLiteral("<none>"));
    QCOMPARE(field->Divider(), 80.0f);
    // The button starts at the divider, in the field's coordinates.
    QCOMPARE(field->MenuBar()->Frame().left, 80.0f);

    // Opening the field and choosing an item marks it, shows it and sends its message to
    // the field's window.
    BRect button = field->ConvertToParent(field->MenuBar()->Frame());
    // Converted into window coordinates, since PostClick posts to the window.
    PostClick(window, button);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() != nullptr; }, 5000));
    PostKey(menu->Window(), B_DOWN_ARROW);
    PostKey(menu->Window(), B_DOWN_ARROW);
    PostKey(menu->Window(), B_ENTER);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    QVERIFY(Settle(window));
    QCOMPARE(QString::fromUtf8(field->MenuItem()->Label()), QStringLiteral("chime.wav"));
    QVERIFY(menu->FindMarked() == menu->ItemAt(1));
    QCOMPARE(window->received.size(), size_t(1));
    // The field's window receives the item's message, so the items target it without any SetTarget
    // call.
    QCOMPARE(window->received[0].what, uint32('Tchi'));

    // A disabled field does not open.
    field->SetEnabled(false);
    // The same button area is clicked again, now with the field disabled.
    PostClick(window, button);
    QVERIFY(Settle(window));
    // Settle drains the window first, so the menu had its chance to open and did not.
    QVERIFY(menu->Window() == nullptr);
    Close(window);
}

void MenuTest::menuFieldWithoutLabelShowsItsFocusUnderTheButton()
{
    // A narrow pop-up button beside a text field, as dialogs place a menu of presets.
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 299, 159));
    // A menu with an empty name and a single item.
    auto* menu = new BMenu("");
    menu->AddItem(new BMenuItem("Retro Den", new BMessage('Tden')));
    // An empty label, and a field only 9 pixels wide from 100 to 108.
    auto* field = new BMenuField(BRect(100, 10, 108, 40), "Bookmarks", "", menu);
    window->AddChild(field);
    window->Show();
    // The focus checks below run only once the window is active.
    QVERIFY(QTest::qWaitFor([window] { return window->IsActive(); }, 5000));

    // The field's frames belong to the window's thread, so they are read under its lock.
    window->Lock();
    BRect bar = field->ConvertToParent(field->MenuBar()->Frame());
    window->Unlock();
    // The sampled row two pixels under the button must still lie inside the field, or no focus
    // mark could be drawn there.
    QVERIFY(bar.bottom + 2 <= field->Frame().bottom);
    const int x = int(bar.left + bar.Width() / 2);
    // Sampled halfway across the button, two pixels below its bottom edge.
    const int y = int(bar.bottom + 2);
    rgb_color navigation = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
    QColor line(navigation.red, navigation.green, navigation.blue);
    // Before the field takes focus, that pixel is not the navigation colour.
    QVERIFY(Grab(window).pixelColor(x, y) != line);

    window->Lock();
    field->MakeFocus(true);
    window->Unlock();
    // Drawing happens in the window's thread, so the test polls grabs until the mark shows.
    QVERIFY(QTest::qWaitFor([&] { return Grab(window).pixelColor(x, y) == line; }, 5000));

    window->Lock();
    field->MakeFocus(false);
    window->Unlock();
    // Losing focus removes the mark again.
    QVERIFY(QTest::qWaitFor([&] { return Grab(window).pixelColor(x, y) != line; }, 5000));
    Close(window);
}

void MenuTest::quickClickLeavesTheMenuFieldOpen()
{
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 399, 199));
    auto* menu = new BPopUpMenu("file");
    menu->AddItem(new BMenuItem("bell.wav", new BMessage('Tbel')));
    menu->AddItem(new BMenuItem("chime.wav", new BMessage('Tchi')));
    auto* field = new BMenuField(BRect(10, 10, 250, 30), "filemenu", "Sound File:", menu);
    field->SetDivider(80);
    window->AddChild(field);
    window->Show();
    // chime.wav is marked, so the field shows it and the test can see the mark stay put.
    menu->ItemAt(1)->SetMarked(true);

    // The menu opens over the field on the press; the release of the same click, over
    // whatever item lies there, chooses nothing.
    BRect button = field->ConvertToParent(field->MenuBar()->Frame());
    // Only a press is posted; the menu must open on it alone.
    PostMouse(
        window, B_MOUSE_DOWN, BPoint(button.left + 10, button.top + 5), B_PRIMARY_MOUSE_BUTTON);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() != nullptr; }, 5000));
    BWindow* popup = menu->Window();
    BRect bell = menu->ItemAt(0)->Frame();
    BPoint onBell((bell.left + bell.right) / 2, (bell.top + bell.bottom) / 2);
    // The release comes at once over bell.wav, within the same click.
    PostMouse(popup, B_MOUSE_UP, onBell, 0);
    QVERIFY(Settle(window));
    // Both windows are drained, so a late close or message would already have happened.
    QVERIFY(Settle(popup));
    QVERIFY(menu->Window() != nullptr);
    QVERIFY(window->received.empty());
    // The mark did not move to bell.wav.
    QVERIFY(menu->ItemAt(1)->IsMarked());

    // A second click chooses.
    QTest::qWait(int(MenuSession::kClickTime / 1000));
    PostMouse(popup, B_MOUSE_DOWN, onBell, B_PRIMARY_MOUSE_BUTTON);
    PostMouse(popup, B_MOUSE_UP, onBell, 0);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    QVERIFY(Settle(window));
    // The second click on bell.wav chooses it and sends its message.
    QCOMPARE(window->received.size(), size_t(1));
    QCOMPARE(window->received[0].what, uint32('Tbel'));
    QVERIFY(menu->ItemAt(0)->IsMarked());
    Close(window);
}

void MenuTest::pressAfterTheMenuTookTheReleaseReachesTheViewUnderIt()
{
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 399, 199));
    auto* menu = new BPopUpMenu("file");
    menu->AddItem(new BMenuItem("bell.wav", new BMessage('Tbel')));
    auto* field = new BMenuField(BRect(10, 10, 250, 30), "filemenu", "Sound File:", menu);
    field->SetDivider(80);
    window->AddChild(field);
    // Placed below the field, clear of the button at the top.
    auto* counter = new PressCounter(BRect(10, 50, 250, 90));
    window->AddChild(counter);
    window->Show();

    // The press opens the menu, which takes the pointer: the release goes to the menu, and
    // the window never hears it. The menu is then closed from the keyboard.
    BRect button = field->ConvertToParent(field->MenuBar()->Frame());
    PostMouse(
        window, B_MOUSE_DOWN, BPoint(button.left + 10, button.top + 5), B_PRIMARY_MOUSE_BUTTON);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() != nullptr; }, 5000));
    BWindow* popup = menu->Window();
    // The release goes straight to the pop-up, at a point in its own coordinates.
    PostMouse(popup, B_MOUSE_UP, BPoint(5, 5), 0);
    // Escape closes the menu without a choice.
    PostKey(popup, B_ESCAPE);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));

    // A right click on the other view is that view's, not the menu field's.
    PostMouse(window, B_MOUSE_DOWN, BPoint(100, 70), B_SECONDARY_MOUSE_BUTTON);
    // The counter only counts presses, so this release does not change its count.
    PostMouse(window, B_MOUSE_UP, BPoint(100, 70), 0);
    QVERIFY(Settle(window));
    // Exactly one press reached the view: the right-button press after the menu closed.
    QCOMPARE(counter->presses, 1);
    // The right click did not reopen the field's menu.
    QVERIFY(menu->Window() == nullptr);
    Close(window);
}

void MenuTest::rendersMenuBarAndOpenMenu()
{
    // A window large enough for the bar and the open File menu, so the snapshot shows both.
    auto* window = new MenuWindowUnderTest(BRect(100, 100, 419, 319));
    auto* bar = new BMenuBar(BRect(0, 0, 319, 10), "MENUBAR");
    auto* file = new BMenu("File");
    // Shortcuts, a disabled item, a marked item, a submenu and separators give the snapshot every
    // kind of item.
    file->AddItem(new BMenuItem("New Window", new BMessage('Tnew'), 'N'));
    file->AddItem(new BMenuItem("Open…", new BMessage('Topn'), 'O'));
    auto* disabled = new BMenuItem("Delete Tracker", new BMessage('Tdel'));
    disabled->SetEnabled(false);
    file->AddItem(disabled);
    file->AddSeparatorItem();
    auto* marked = new BMenuItem("Show Servers", new BMessage('Tshw'));
    marked->SetMarked(true);
    file->AddItem(marked);
    auto* recent = new BMenu("Recent");
    recent->AddItem(new BMenuItem("home.hlb", new BMessage('Trec')));
    file->AddItem(recent);
    file->AddSeparatorItem();
    file->AddItem(new BMenuItem("Quit", new BMessage('Tqui'), 'Q'));
    bar->AddItem(file);
    bar->AddItem(new BMenu("Edit"));
    bar->AddItem(new BMenu("Help"));
    window->AddChild(bar);
    window->Show();

    PostClick(window, bar->ItemAt(0)->Frame());
    QVERIFY(QTest::qWaitFor([file] { return file->Window() != nullptr; }, 5000));
    BWindow* popup = file->Window();
    // Item frames serve as pop-up coordinates here; three pixels below the top keeps the pointer
    // inside Open…
    PostMouse(popup, B_MOUSE_MOVED, BPoint(30, file->ItemAt(1)->Frame().top + 3), 0);
    // The plain menu background, which the highlighted item must be darker than.
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    QColor expected(background.red, background.green, background.blue);
    // The item under the pointer turns darker.
    BRect open = file->ItemAt(1)->Frame();
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Sampled two pixels in from the item's right and top edges.
            return Grab(popup).pixelColor(int(open.right) - 2, int(open.top) + 2).lightness()
                < expected.lightness();
        },
        5000));

    QImage windowImage = Grab(window);
    QImage menuImage = Grab(popup);
    BRect menuFrame = popup->Frame();
    BRect windowFrame = window->Frame();
    // Same size as the window's image, so any part of the menu outside the window is left out.
    QImage shot(windowImage.size(), QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        painter.drawImage(0, 0, windowImage);
        // The menu is drawn at the offset between the two windows' screen frames.
        painter.drawImage(int(menuFrame.left - windowFrame.left),
            int(menuFrame.top - windowFrame.top), menuImage);
    }
    // KIT_TEST_BINARY_DIR comes from the build; no check reads the file back.
    shot.save(QStringLiteral(KIT_TEST_BINARY_DIR "/MenuSnapshot.png"));

    // The bar and the menu are the menu grey away from their items' text.
    QVERIFY(Same(windowImage.pixelColor(int(bar->Bounds().right) - 3, 5), background));
    BRect quit = file->ItemAt(file->CountItems() - 1)->Frame();
    // Three in from the right of the last item, Quit, where no text is drawn.
    QVERIFY(Same(menuImage.pixelColor(int(quit.right) - 3, int(quit.top) + 2), background));
    // The disabled label is lighter than an enabled one.
    auto darkest = [&menuImage](BRect frame) {
        int result = 255;
        for (int y = int(frame.top); y <= int(frame.bottom); y++) {
            for (int x = int(frame.left) + 16; x < int(frame.left) + 60; x++)
                result = std::min(result, qGray(menuImage.pixel(x, y)));
        }
        return result;
    };
    // The disabled label's darkest pixel is lighter than the darkest pixel of New Window.
    QVERIFY(darkest(disabled->Frame()) > darkest(file->ItemAt(0)->Frame()));
    PostKey(popup, B_ESCAPE);
    QVERIFY(QTest::qWaitFor([file] { return file->Window() == nullptr; }, 5000));
    Close(window);
}

void MenuTest::longMenuIsCutToTheScreen_data()
{
    // x and y are shares of the usable area, from 0 to 1.
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<int>("marked");

    // Where the menu is asked to open, as a share of the screen, and the item marked
    // (counted from the end when negative).
    QTest::newRow("top left") << 0.0f << 0.0f << -1000;
    QTest::newRow("middle") << 0.5f << 0.5f << -1000;
    QTest::newRow("bottom right") << 1.0f << 1.0f << -1000;
    // -3 marks the item three from the end, counting from CountItems(), near the bottom of the
    // long menu.
    QTest::newRow("marked item far down") << 0.3f << 0.4f << -3;
}

void MenuTest::longMenuIsCutToTheScreen()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(int, marked);

    BPopUpMenu* menu = MakeLongMenu();
    // Negative values count back from CountItems(); only -1000 leaves the menu unmarked.
    BMenuItem* markedItem = marked > -1000 ? menu->ItemAt(menu->CountItems() + marked) : nullptr;
    if (markedItem != nullptr)
        markedItem->SetMarked(true);
    float width = 0;
    float height = 0;
    // Measured before opening, to confirm that this menu cannot fit on the screen.
    menu->GetPreferredSize(&width, &height);
    BRect area = UsableArea();
    QVERIFY(height > area.Height());
    BWindow* popup
        = OpenAsync(menu, BPoint(area.left + x * area.Width(), area.top + y * area.Height()));
    QVERIFY(popup != nullptr);

    // The window is the usable area's height, on it, and the menu shows a part of its items
    // between two arrows.
    BRect frame = popup->Frame();
    // The pop-up is cut to the area's height, even though the menu's preferred height is larger.
    QCOMPARE(frame.Height(), area.Height());
    QVERIFY(area.Contains(frame));
    // The menu view fills the window, with its bounds moved while it scrolls.
    QCOMPARE(menu->Bounds().Height(), frame.Height());
    int32 shown = ShownCount(menu);
    QVERIFY(shown > 3);
    // The menu is about twice the screen's height, so fewer than half its items plus one can be
    // visible.
    QVERIFY(shown < menu->CountItems() / 2 + 1);
    if (markedItem != nullptr) {
        // A marked item is scrolled into view when the menu opens.
        QVERIFY(Shown(markedItem));
    } else {
        // Without a mark, the menu opens at its first item.
        QCOMPARE(FirstShown(menu), 0);
    }
    PostKey(popup, B_ESCAPE);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    // Closed, it is whole again.
    QCOMPARE(menu->Bounds().top, 0.0f);
    delete menu;
}

void MenuTest::keysScrollALongMenu()
{
    BPopUpMenu* menu = MakeLongMenu();
    // Opened near the top left corner; the pop-up is cut to the screen as in the previous test.
    BWindow* popup = OpenAsync(menu, BPoint(20, 20));
    QVERIFY(popup != nullptr);
    const int32 last = menu->CountItems() - 1;
    // Measured right after opening, when the first item is at the top; later checks use it as the
    // page size.
    const int32 shown = ShownCount(menu);
    // Posts the key several times in a row without waiting between presses.
    auto press = [&](char key, int32 times = 1) {
        for (int32 time = 0; time < times; time++)
            PostKey(popup, key);
    };
    // Polls up to 5 seconds for the selection to reach the index.
    auto selectedBecomes = [menu](int32 index) {
        return QTest::qWaitFor([menu, index] { return SelectedIndex(menu) == index; }, 5000);
    };

    // End reaches the last item, scrolled into view; Home the first.
    press(B_END);
    QVERIFY(selectedBecomes(last));
    QVERIFY(Shown(menu->ItemAt(last)));
    // Reaching the last item scrolls the menu, so the first item is no longer shown.
    QVERIFY(FirstShown(menu) > 0);
    press(B_HOME);
    QVERIFY(selectedBecomes(0));
    QCOMPARE(FirstShown(menu), 0);

    // Down past the lower edge scrolls the items up by one each time.
    press(B_DOWN_ARROW, shown + 2);
    // From item 0, shown+2 downs select index shown+2.
    QVERIFY(selectedBecomes(shown + 2));
    QVERIFY(Shown(menu->ItemAt(shown + 2)));
    // With 40 shown, selecting index 42 scrolls the items 3 to 42 into view, so the first shown is
    // 3.
    QCOMPARE(FirstShown(menu), 3);
    // Up past the upper edge scrolls back.
    press(B_UP_ARROW, shown + 2);
    // The same number of ups comes back to the first item.
    QVERIFY(selectedBecomes(0));
    QCOMPARE(FirstShown(menu), 0);
    // Up from the first item wraps round to the last.
    press(B_UP_ARROW);
    QVERIFY(selectedBecomes(last));
    QVERIFY(Shown(menu->ItemAt(last)));

    // Page Down and Page Up move by a page less an item, the one selected before staying in
    // view.
    press(B_HOME);
    QVERIFY(selectedBecomes(0));
    // With 40 shown, Page Down from item 0 moves to 39, a page less one item, which is the last
    // row still visible.
    press(B_PAGE_DOWN);
    QVERIFY(selectedBecomes(shown - 1));
    QVERIFY(Shown(menu->ItemAt(shown - 1)));
    press(B_PAGE_UP);
    // Page Up returns to the top.
    QVERIFY(selectedBecomes(0));
    press(B_END);
    QVERIFY(selectedBecomes(last));
    press(B_PAGE_UP);
    // With 40 shown, Page Up from the last item moves back 39 items, and the new selection is
    // scrolled into view.
    QVERIFY(selectedBecomes(last - (shown - 1)));
    QVERIFY(Shown(menu->ItemAt(last - (shown - 1))));
    press(B_PAGE_DOWN);
    // Page Down from there returns to the last item.
    QVERIFY(selectedBecomes(last));

    PostKey(popup, B_ESCAPE);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    delete menu;
}

void MenuTest::wheelAndArrowsScrollALongMenu()
{
    // A window at a different position to receive the chosen item's message.
    auto* window = new MenuWindowUnderTest(BRect(300, 100, 499, 199));
    window->Show();
    BPopUpMenu* menu = MakeLongMenu();
    menu->SetTargetForItems(window);
    // Opened with delivery on, so the chosen item's message is sent to the window.
    BWindow* popup = OpenAsync(menu, BPoint(20, 20), true);
    QVERIFY(popup != nullptr);
    // Points in the pop-up's coordinates: the menu's own less its scroll.
    const float width = menu->Bounds().Width();
    const float height = menu->Bounds().Height();
    // Rounded down to a whole pixel in the middle of the pop-up.
    const BPoint middle(std::floor(width / 2), std::floor(height / 2));
    // True when the selected item's frame, in menu coordinates, holds the pop-up's middle point
    // moved down by the current scroll.
    auto underPointer = [menu, middle] {
        BMenuItem* selected = menu->ItemAt(SelectedIndex(menu));
        return selected != nullptr
            && selected->Frame().Contains(middle + BPoint(0, menu->Bounds().top));
    };

    // A notch of the wheel down scrolls three lines, and the item now under the pointer is
    // selected; a notch up goes back.
    PostMouse(popup, B_MOUSE_MOVED, middle, 0);
    // One notch down moves three items, so index 3 becomes the first shown.
    PostWheel(popup, middle, 1);
    QVERIFY(QTest::qWaitFor([menu] { return FirstShown(menu) == 3; }, 5000));
    // The item now under the resting pointer is selected without further movement.
    QVERIFY(underPointer());
    PostWheel(popup, middle, -1);
    QVERIFY(QTest::qWaitFor([menu] { return FirstShown(menu) == 0; }, 5000));
    QVERIFY(underPointer());

    // The pointer resting on the lower arrow scrolls down to the end, where "Other…" shows;
    // on the upper arrow back to the top.
    const float band = MenuSession::kScrollArrowHeight;
    const BPoint lowerArrow(middle.x, height - band / 2);
    const BPoint upperArrow(middle.x, band / 2);
    BMenuItem* other = menu->ItemAt(menu->CountItems() - 1);
    PostMouse(popup, B_MOUSE_MOVED, lowerArrow, 0);
    // Scrolling by arrow goes step by step over about two screens' worth of items, hence the
    // longer 20-second limits.
    QVERIFY(QTest::qWaitFor([other] { return Shown(other); }, 20000));
    PostMouse(popup, B_MOUSE_MOVED, upperArrow, 0);
    QVERIFY(QTest::qWaitFor([menu] { return FirstShown(menu) == 0; }, 20000));
    PostMouse(popup, B_MOUSE_MOVED, lowerArrow, 0);
    // Moving back to the lower arrow scrolls down to the end again, with "Other…" in view for the
    // click below.
    QVERIFY(QTest::qWaitFor([other] { return Shown(other); }, 20000));

    // A click on it chooses it. Pop-up coordinates are the menu's less its scroll.
    BRect frame = other->Frame().OffsetByCopy(0, -menu->Bounds().top);
    PostClick(popup, frame);
    QVERIFY(QTest::qWaitFor([menu] { return menu->Window() == nullptr; }, 5000));
    QVERIFY(Settle(window));
    QCOMPARE(window->received.size(), size_t(1));
    // Only the last item sends 'Toth', so this message proves "Other…" was chosen.
    QCOMPARE(window->received[0].what, uint32('Toth'));
    delete menu;
    Close(window);
}

void MenuTest::typingJumpsToAnItem_data()
{
    // Each row gives the characters typed and the label Go must return after Enter.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");

    QTest::newRow("a letter") << "z"
                              << "zebra.wav";
    QTest::newRow("letters narrow the prefix, whatever their case") << "bi"
                                                                    << "Bird.wav";
    // With b.wav items in order bell, Bird, blip, a second b moves from bell to Bird.
    QTest::newRow("the same letter again moves on") << "bb"
                                                    << "Bird.wav";
    // A third b moves on to blip.
    QTest::newRow("three times") << "bbb"
                                 << "blip.wav";
    // The typed text includes a space, which the prefix matching includes.
    QTest::newRow("a space inside the prefix") << "add b"
                                               << "Add Bookmark";
    // b selects bell.wav; q then matches nothing, so the selection stays on bell.wav.
    QTest::newRow("no match keeps the selection") << "bq"
                                                  << "bell.wav";
    QTest::newRow("an item below the screen") << "<"
                                              << "<none>";
    // "o" alone could match only "Other…", the only label starting with that letter.
    QTest::newRow("the last item") << "ot"
                                   << "Other…";
}

void MenuTest::typingJumpsToAnItem()
{
    QFETCH(QString, typed);
    QFETCH(QString, chosen);

    // These six come before the sound items, which all start with "sound-", so their first letters
    // are unambiguous.
    BPopUpMenu* menu = MakeLongMenu(
        { "Add Tracker", "Add Bookmark", "bell.wav", "Bird.wav", "blip.wav", "zebra.wav" });
    WhenOpen(menu, [menu, typed](BWindow* popup) {
        QByteArray bytes = typed.toUtf8();
        // Each byte is posted as its own key; the rows use only ASCII characters.
        for (char letter : bytes)
            PostKey(popup, letter);
        PostKey(popup, B_ENTER);
    });
    // Escape as a last resort, so a failing row cannot hang the run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [menu] {
        if (menu->Window() != nullptr)
            PostKey(menu->Window(), B_ESCAPE);
    });
    // Same ten-second guard as in goReturnsTheChosenItem, stopped once Go returns.
    guard.start(10000);
    // Blocks until the menu closes; delivery is off, so only the returned item is checked.
    BMenuItem* item = menu->Go(BPoint(50, 50), false, true);
    guard.stop();
    QCOMPARE(QString::fromUtf8(item != nullptr ? item->Label() : ""), chosen);
    delete menu;
}

void MenuTest::menusStayOnTheScreen()
{
    BRect area = UsableArea();

    // A pop-up asked for at the screen's corner is shifted onto it.
    BPopUpMenu* popUp = MakeChoices();
    // Asked to open 5 pixels inside the area's bottom right corner, where the pop-up cannot fit as
    // placed.
    BWindow* popup = OpenAsync(popUp, area.RightBottom() - BPoint(5, 5));
    QVERIFY(popup != nullptr);
    QVERIFY(area.Contains(popup->Frame()));
    // Its submenu, with no room on the right, opens on the left.
    PostKey(popup, B_UP_ARROW);
    PostKey(popup, B_RIGHT_ARROW);
    // More is the last item in MakeChoices, so its submenu is found there.
    BMenu* more = popUp->SubmenuAt(popUp->CountItems() - 1);
    QVERIFY(QTest::qWaitFor([more] { return more->Window() != nullptr; }, 5000));
    BRect submenu = more->Window()->Frame();
    QVERIFY(area.Contains(submenu));
    // The submenu lies wholly to the left of the pop-up.
    QVERIFY(submenu.right < popup->Frame().left);
    // Escape in the submenu closes the whole pop-up, which is what the test waits for.
    PostKey(more->Window(), B_ESCAPE);
    QVERIFY(QTest::qWaitFor([popUp] { return popUp->Window() == nullptr; }, 5000));
    delete popUp;

    // A bar at the bottom of the screen opens its menu upwards, over the bar.
    auto* window = new MenuWindowUnderTest(
        BRect(area.left + 40, area.bottom - 60, area.left + 339, area.bottom - 20));
    // Given a height of 10, like the other bars; it adjusts its own size once attached.
    auto* bar = new BMenuBar(BRect(0, 0, 299, 10), "MENUBAR");
    auto* file = new BMenu("File");
    // Five items, all sending the same message; only the menu's placement is checked.
    for (const char* label : { "New", "Open", "Save", "Close", "Quit" })
        file->AddItem(new BMenuItem(label, new BMessage('Tfil')));
    bar->AddItem(file);
    window->AddChild(bar);
    window->Show();
    // The bar sits at the window's origin, so its item frame is a window point.
    PostClick(window, bar->ItemAt(0)->Frame());
    QVERIFY(QTest::qWaitFor([file] { return file->Window() != nullptr; }, 5000));
    BRect menuFrame = file->Window()->Frame();
    QVERIFY(area.Contains(menuFrame));
    // Converted under the window's lock, since the bar belongs to the window's thread.
    window->Lock();
    BRect title = bar->ConvertToScreen(bar->ItemAt(0)->Frame());
    window->Unlock();
    // Opening upwards, the menu ends above the bar's title.
    QVERIFY(menuFrame.bottom < title.top);
    float width = 0;
    float height = 0;
    file->GetPreferredSize(&width, &height);
    // The menu has its full preferred height, neither cut nor scrolled.
    QCOMPARE(menuFrame.Height(), height);
    PostKey(file->Window(), B_ESCAPE);
    QVERIFY(QTest::qWaitFor([file] { return file->Window() == nullptr; }, 5000));
    Close(window);
}

// Makes a Qt application and runs the slots. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_MAIN(MenuTest)
#include "MenuTest.moc"
