// The window's keyboard: Tab stops and Command+Tab groups, shortcuts added to the window
// against those of its menus, and keys that reach the focused view.
#include "ControlsTestSupport.h"

#include <Application.h>
#include <Box.h>
#include <Button.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <TextView.h>
#include <View.h>

#include <WindowProbe.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <string>
#include <vector>

namespace {

// A view that records the keys and the messages it receives.
class KeyView : public BView {
public:
    // B_NAVIGABLE makes each KeyView a Tab stop, which the navigation rows rely on.
    KeyView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        // Each call is kept as one string of raw bytes, so a multi-byte character stays a single
        // entry.
        keys.emplace_back(bytes, static_cast<size_t>(numBytes));
    }

    void MessageReceived(BMessage* message) override
    {
        // Only codes whose top byte is 'T' are recorded; every message this test sends is named
        // that way. Anything else goes on to BView so the kit's own messages are still handled.
        if ((message->what >> 24) == 'T')
            received.push_back(message->what);
        else
            BView::MessageReceived(message);
    }

    std::vector<std::string> keys;
    std::vector<uint32> received;
};

// A window with a loose Tab stop, then a toolbar and a form, each a group of two stops.
RecordingWindow* MakeGroups()
{
    // The layout gives four kinds of position: a stop directly in the window, two stops in the
    // toolbar group, and two stops one level deeper in the form, inside a plain row view.
    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    window->AddChild(new KeyView(BRect(0, 0, 19, 19), "loose"));
    auto* toolbar = new BBox(BRect(0, 30, 299, 59), "toolbar");
    toolbar->AddChild(new KeyView(BRect(5, 5, 24, 24), "back"));
    toolbar->AddChild(new KeyView(BRect(30, 5, 49, 24), "forward"));
    window->AddChild(toolbar);
    auto* form = new BBox(BRect(0, 70, 299, 149), "form");
    // The row has no B_NAVIGABLE flag, so it is no stop itself. Its children are the nested stops
    // the Ctrl+Tab rows test.
    auto* row = new BView(BRect(5, 5, 294, 74), "row", B_FOLLOW_NONE, 0);
    row->AddChild(new KeyView(BRect(0, 0, 99, 19), "name"));
    row->AddChild(new KeyView(BRect(0, 30, 99, 49), "address"));
    form->AddChild(row);
    window->AddChild(form);
    // The window is already shown when it is returned, so callers must lock it before they change
    // the focus.
    window->Show();
    return window;
}

} // namespace

// Each test builds its own window and quits it before comparing, so a failed comparison leaves no
// window behind.
class WindowKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A single BApplication serves every test and is deleted in cleanupTestCase.
    void initTestCase() { fApplication = new BApplication("application/x-vnd.kit-keyboard-test"); }
    void cleanupTestCase() { delete fApplication; }
    void tabStopsAndGroups_data();
    void tabStopsAndGroups();
    void shortcutsReachTheirTargets_data();
    void shortcutsReachTheirTargets();
    void escapeReachesTheFocusedView();
    void editingKeysGoToTheFocusedTextView_data();
    void editingKeysGoToTheFocusedTextView();
    void escapePressesCancelOrClosesADialog_data();
    void escapePressesCancelOrClosesADialog();

private:
    BApplication* fApplication = nullptr;
};

void WindowKeyboardTest::tabStopsAndGroups_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");

    // Tab visits the stops in order; the groups themselves are no stops.
    QTest::newRow("Tab into a group") << "loose" << 0 << "back";
    QTest::newRow("Tab within a group") << "back" << 0 << "forward";
    QTest::newRow("Tab across groups") << "forward" << 0 << "name";
    QTest::newRow("Tab wraps") << "address" << 0 << "loose";
    QTest::newRow("Shift+Tab wraps") << "loose" << int(Qt::ShiftModifier) << "address";
    // An empty from means nothing has the focus. In that case Tab starts at the first stop and
    // Shift+Tab at the last.
    QTest::newRow("Tab from nowhere") << "" << 0 << "loose";
    QTest::newRow("Shift+Tab from nowhere") << "" << int(Qt::ShiftModifier) << "address";
    // Ctrl+Tab goes to the first stop of the next group, the window's loose stops forming one.
    QTest::newRow("Ctrl+Tab to the toolbar") << "loose" << int(Qt::ControlModifier) << "back";
    QTest::newRow("Ctrl+Tab to the form") << "back" << int(Qt::ControlModifier) << "name";
    // Address sits inside row inside form. Ctrl+Tab still leaves the form as a whole and wraps
    // round to the group of loose window stops.
    QTest::newRow("Ctrl+Tab from a nested stop")
        << "address" << int(Qt::ControlModifier) << "loose";
    // Going back one group from the form reaches the toolbar, whose first stop is back.
    QTest::newRow("Ctrl+Shift+Tab back a group")
        << "address" << int(Qt::ControlModifier | Qt::ShiftModifier) << "back";
}

void WindowKeyboardTest::tabStopsAndGroups()
{
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    RecordingWindow* window = MakeGroups();
    // The focus is changed only under the window's lock.
    if (!from.isEmpty()) {
        window->Lock();
        window->FindView(from.toUtf8().constData())->MakeFocus(true);
        window->Unlock();
    }
    // Through Qt, as the desktop delivers the key.
    QTest::keyClick(test_support::WindowWidget(window), Qt::Key_Tab,
        static_cast<Qt::KeyboardModifiers>(modifiers));
    QVERIFY(Settle(window));
    window->Lock();
    BView* focus = window->CurrentFocus();
    // If nothing has the focus, the result is an empty string, which fails against every expected
    // name in the rows.
    QString focused = focus != nullptr ? QString::fromUtf8(focus->Name()) : QString();
    // The name is copied before Quit, since the window and its views are gone once it quits.
    window->Quit();
    QCOMPARE(focused, expected);
}

void WindowKeyboardTest::shortcutsReachTheirTargets_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<uint>("toWindow");
    QTest::addColumn<uint>("toView");

    // Key is the text as posted, modifiers use the kit's B_ flags, and a zero code means that side
    // must receive nothing.
    QTest::newRow("Ctrl+K to its target view") << "k" << int(B_COMMAND_KEY) << 0u << uint('Tkey');
    // Shift turns the posted letter into "K". It must match the shortcut registered as 'k' with
    // B_SHIFT_KEY, and not the plain 'K' shortcut meant for the view.
    QTest::newRow("Ctrl+Shift+K to the window")
        << "K" << int(B_COMMAND_KEY | B_SHIFT_KEY) << uint('TKey') << 0u;
    // The window's 'o' shortcut and the menu item's 'O' both sit on Command+O. The menu item's
    // message must be the only one delivered.
    QTest::newRow("the menu item's Ctrl+O wins") << "o" << int(B_COMMAND_KEY) << uint('Tmnu') << 0u;
    // Without Command, no shortcut fires and neither side gets a message.
    QTest::newRow("K alone is typing") << "k" << 0 << 0u << 0u;
}

void WindowKeyboardTest::shortcutsReachTheirTargets()
{
    QFETCH(QString, key);
    QFETCH(int, modifiers);
    QFETCH(uint, toWindow);
    QFETCH(uint, toView);

    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    auto* bar = new BMenuBar(BRect(0, 0, 299, 10), "bar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("Open", new BMessage('Tmnu'), 'O'));
    bar->AddItem(file);
    window->AddChild(bar);
    auto* view = new KeyView(BRect(0, 30, 99, 59), "target");
    window->AddChild(view);
    window->Lock();
    // Registered as 'K' while the row posts lowercase "k", so the letter's case does not matter
    // here. The target is the view, so 'Tkey' goes to KeyView::MessageReceived and not to the
    // window.
    window->AddShortcut('K', 0, new BMessage('Tkey'), view);
    window->AddShortcut('k', B_SHIFT_KEY, new BMessage('TKey'));
    window->AddShortcut('o', 0, new BMessage('Twin'));
    view->MakeFocus(true);
    window->Unlock();
    window->Show();

    PostKey(window, key.toUtf8().constData(), static_cast<uint32>(modifiers));
    QVERIFY(Settle(window));
    window->Lock();
    std::vector<uint32> windowGot;
    for (const BMessage& message : window->received)
        windowGot.push_back(message.what);
    // Copied under the lock, before Quit deletes the view.
    std::vector<uint32> viewGot = view->received;
    window->Quit();
    // Expects exactly one message or none, so a shortcut delivered twice fails as well.
    QCOMPARE(windowGot, toWindow != 0 ? std::vector<uint32> { toWindow } : std::vector<uint32>());
    QCOMPARE(viewGot, toView != 0 ? std::vector<uint32> { toView } : std::vector<uint32>());
}

void WindowKeyboardTest::escapeReachesTheFocusedView()
{
    RecordingWindow* window = MakeGroups();
    window->Lock();
    auto* name = static_cast<KeyView*>(window->FindView("name"));
    name->MakeFocus(true);
    window->Unlock();
    QTest::keyClick(test_support::WindowWidget(window), Qt::Key_Escape);
    QVERIFY(Settle(window));
    window->Lock();
    std::vector<std::string> keys = name->keys;
    window->Quit();
    // The window has no buttons, so Escape is not claimed elsewhere. It must reach KeyDown once,
    // as the single byte B_ESCAPE.
    QCOMPARE(keys, std::vector<std::string> { std::string(1, static_cast<char>(B_ESCAPE)) });
}

void WindowKeyboardTest::editingKeysGoToTheFocusedTextView_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("undoFirst");
    QTest::addColumn<uint>("toWindow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboard");

    // The field holds "one two" ("one" set, " two" typed), "two" selected; the clipboard
    // holds "three". The window's menu has Ctrl+A, and shortcuts on the other keys.
    const int control = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("Ctrl+A selects all")
        << "field" << int(Qt::Key_A) << control << false << 0u << "one two"
        << "one two"
        << "three";
    QTest::newRow("Ctrl+C copies")
        << "field" << int(Qt::Key_C) << control << false << 0u << "one two"
        << "two"
        << "two";
    // Cutting the selected "two" leaves "one " with its trailing space and no selection, and puts
    // "two" on the clipboard.
    QTest::newRow("Ctrl+X cuts") << "field" << int(Qt::Key_X) << control << false << 0u << "one "
                                 << QString() << "two";
    // The selected "two" is replaced by the clipboard's "three".
    QTest::newRow("Ctrl+V pastes") << "field" << int(Qt::Key_V) << control << false << 0u
                                   << "one three" << QString() << "three";
    // Only the typed " two" is undone, back to the "one" set by SetText.
    QTest::newRow("Ctrl+Z undoes the typing")
        << "field" << int(Qt::Key_Z) << control << false << 0u << "one" << QString() << "three";
    // The Ctrl+Z pressed first removes " two"; the Shift+Ctrl+Z under test brings it back.
    QTest::newRow("Shift+Ctrl+Z redoes it") << "field" << int(Qt::Key_Z) << (control | shift)
                                            << true << 0u << "one two" << QString() << "three";
    // A read-only view still selects, so it keeps Ctrl+A from the menu item.
    QTest::newRow("read-only text: Ctrl+A still selects")
        << "read-only" << int(Qt::Key_A) << control << false << 0u << "one two"
        << "one two"
        << "three";
    // The text view does not claim Shift+Ctrl+A. The window's shortcut registered with B_SHIFT_KEY
    // fires, and the selection stays "two".
    QTest::newRow("Shift+Ctrl+A is the window's")
        << "field" << int(Qt::Key_A) << (control | shift) << false << uint('TAdd') << "one two"
        << "two"
        << "three";
    // The focused view is a KeyView, so the menu item's Ctrl+A fires and the text view's selection
    // is untouched.
    QTest::newRow("no text view focused: the menu's Ctrl+A")
        << "list" << int(Qt::Key_A) << control << false << uint('Tadd') << "one two"
        << "two"
        << "three";
    // With no text view focused, Ctrl+C is the window's 'Tcpy' shortcut and the clipboard keeps
    // "three".
    QTest::newRow("no text view focused: the window's Ctrl+C")
        << "list" << int(Qt::Key_C) << control << false << uint('Tcpy') << "one two"
        << "two"
        << "three";
    // A text view that is neither editable nor selectable does not take Ctrl+A, even with the
    // focus.
    QTest::newRow("a text view that takes no part: the menu's Ctrl+A")
        << "passive" << int(Qt::Key_A) << control << false << uint('Tadd') << "one two"
        << "two"
        << "three";
}

void WindowKeyboardTest::editingKeysGoToTheFocusedTextView()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, undoFirst);
    QFETCH(uint, toWindow);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboard);

    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    auto* bar = new BMenuBar(BRect(0, 0, 299, 10), "bar");
    auto* file = new BMenu("File");
    file->AddItem(new BMenuItem("Add Tracker", new BMessage('Tadd'), 'A'));
    bar->AddItem(file);
    window->AddChild(bar);
    auto* field = new BTextView(BRect(0, 30, 199, 49), "field", BRect(2, 1, 197, 18),
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    window->AddChild(field);
    auto* list = new KeyView(BRect(0, 60, 99, 99), "list");
    window->AddChild(list);
    window->Lock();
    // These shortcuts clash with the text view's copy and select-all. They check that the focused
    // text view wins on the plain keys and the window wins on the rest.
    window->AddShortcut('C', 0, new BMessage('Tcpy'));
    window->AddShortcut('A', B_SHIFT_KEY, new BMessage('TAdd'));
    // The read-only rows can select but not edit; the passive rows can do neither.
    if (focus == "read-only") {
        field->MakeEditable(false);
    } else if (focus == "passive") {
        field->MakeEditable(false);
        field->MakeSelectable(false);
    }
    window->Unlock();
    window->Show();

    window->Lock();
    // In field rows " two" is typed after this, so Ctrl+Z has typing to undo. The other rows set
    // the full text directly, since a non-editable view takes no typing.
    field->SetText("one");
    field->MakeFocus(true);
    // The caret is placed after "one", at offset 3, so the typed text appends.
    field->Select(3, 3);
    window->Unlock();
    if (focus == "field")
        PostText(window, " two");
    QVERIFY(Settle(window));
    window->Lock();
    if (focus != "field")
        field->SetText("one two");
    // Offsets 4 to 7 of "one two" select "two".
    field->Select(4, 7);
    // Moving the focus to the list afterwards leaves the field's selection in place for the
    // comparison.
    if (focus == "list")
        list->MakeFocus(true);
    window->Unlock();
    // Set after the typing and the setup, so every row starts with "three" on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("three"));

    QWidget* widget = test_support::WindowWidget(window);
    if (undoFirst)
        QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(Settle(window));

    window->Lock();
    std::vector<uint32> windowGot;
    for (const BMessage& message : window->received)
        windowGot.push_back(message.what);
    QString got = QString::fromUtf8(field->Text());
    int32 start = 0;
    int32 end = 0;
    field->GetSelection(&start, &end);
    // The selection is read by byte offsets; this is the same as characters here because all the
    // test text is ASCII.
    QString selection = QString::fromUtf8(field->Text() + start, end - start);
    window->Quit();
    QCOMPARE(windowGot, toWindow != 0 ? std::vector<uint32> { toWindow } : std::vector<uint32>());
    QCOMPARE(got, text);
    QCOMPARE(selection, selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

void WindowKeyboardTest::escapePressesCancelOrClosesADialog_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<int>("feel");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<uint>("toWindow");
    QTest::addColumn<bool>("toFocus");

    // Short names for the look and feel most rows use.
    const int titled = B_TITLED_WINDOW_LOOK;
    const int normal = B_NORMAL_WINDOW_FEEL;
    // A Cancel button that closes the window, one labelled so that sends its own message.
    QTest::newRow("Cancel closing the window")
        << titled << normal << "closes" << 0 << true << 0u << false;
    QTest::newRow("Cancel with its own message")
        << titled << normal << "message" << 0 << false << uint('Tcan') << false;
    // A disabled Cancel is passed over, and Escape goes to the focused view as a key.
    QTest::newRow("a disabled Cancel: the focused view's")
        << titled << normal << "disabled" << 0 << false << 0u << true;
    QTest::newRow("a modal dialog's Cancel") << titled << int(B_MODAL_APP_WINDOW_FEEL) << "message"
                                             << 0 << false << uint('Tcan') << false;
    // With no Cancel, a floating panel or a modal dialog closes on Escape. A normal titled window
    // instead passes the key to the focused view.
    QTest::newRow("a floating panel without Cancel closes")
        << int(B_FLOATING_WINDOW_LOOK) << normal << "" << 0 << true << 0u << false;
    QTest::newRow("a modal dialog without Cancel closes")
        << titled << int(B_MODAL_APP_WINDOW_FEEL) << "" << 0 << true << 0u << false;
    QTest::newRow("a document window without Cancel: the focused view's")
        << titled << normal << "" << 0 << false << 0u << true;
    // With Control held, Escape presses no button and still reaches the focused view.
    QTest::newRow("Ctrl+Escape presses nothing")
        << titled << normal << "message" << int(Qt::ControlModifier) << false << 0u << true;
}

void WindowKeyboardTest::escapePressesCancelOrClosesADialog()
{
    QFETCH(int, look);
    QFETCH(int, feel);
    QFETCH(QString, cancel);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    QFETCH(uint, toWindow);
    QFETCH(bool, toFocus);

    auto* window = new RecordingWindow(BRect(100, 100, 349, 199));
    window->SetLook(static_cast<window_look>(look));
    window->SetFeel(static_cast<window_feel>(feel));
    auto* field = new KeyView(BRect(10, 10, 109, 29), "field");
    window->AddChild(field);
    // The OK button is present in every row. Its 'Tok_' is expected in none of them, so Escape
    // must never press it.
    window->AddChild(new BButton(BRect(10, 60, 79, 79), "ok", "OK", new BMessage('Tok_')));
    if (!cancel.isEmpty()) {
        auto* button = new BButton(BRect(90, 60, 159, 79), "cancel", "Cancel",
            new BMessage(cancel == "closes" ? uint32(B_QUIT_REQUESTED) : uint32('Tcan')));
        window->AddChild(button);
        if (cancel == "disabled")
            button->SetEnabled(false);
    }
    window->Lock();
    field->MakeFocus(true);
    window->Unlock();
    window->Show();
    // Taken before the key is sent. Once the window has quit the messenger becomes invalid, which
    // is how a close is detected with no live pointer.
    BMessenger messenger(window);

    QTest::keyClick(
        test_support::WindowWidget(window), Qt::Key_Escape, Qt::KeyboardModifiers(modifiers));
    if (closes) {
        QTRY_VERIFY(!messenger.IsValid());
        // The window is already gone, so there is nothing left to lock or quit.
        return;
    }
    QVERIFY(Settle(window));
    window->Lock();
    std::vector<uint32> windowGot;
    for (const BMessage& message : window->received)
        windowGot.push_back(message.what);
    // Only whether any key reached the view is compared, not which one.
    bool focusGot = !field->keys.empty();
    window->Quit();
    QCOMPARE(windowGot, toWindow != 0 ? std::vector<uint32> { toWindow } : std::vector<uint32>());
    QCOMPARE(focusGot, toFocus);
}

// QTEST_APPLESS_MAIN creates no application object, so initTestCase makes the BApplication before
// any test runs.
QTEST_APPLESS_MAIN(WindowKeyboardTest)
#include "WindowKeyboardTest.moc"
