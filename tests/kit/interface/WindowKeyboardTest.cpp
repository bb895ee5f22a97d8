// The window's keyboard: Tab stops and Command+Tab groups, shortcuts added to the window
// against those of its menus, and keys that reach the focused view.
#include "ControlsTestSupport.h"

#include <Application.h>
#include <Box.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <View.h>

#include "WindowPrivate.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// A view that records the keys and the messages it receives.
class KeyView : public BView {
public:
    KeyView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        keys.emplace_back(bytes, static_cast<size_t>(numBytes));
    }

    void MessageReceived(BMessage* message) override
    {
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
    auto* window = new RecordingWindow(BRect(100, 100, 399, 299));
    window->AddChild(new KeyView(BRect(0, 0, 19, 19), "loose"));
    auto* toolbar = new BBox(BRect(0, 30, 299, 59), "toolbar");
    toolbar->AddChild(new KeyView(BRect(5, 5, 24, 24), "back"));
    toolbar->AddChild(new KeyView(BRect(30, 5, 49, 24), "forward"));
    window->AddChild(toolbar);
    auto* form = new BBox(BRect(0, 70, 299, 149), "form");
    auto* row = new BView(BRect(5, 5, 294, 74), "row", B_FOLLOW_NONE, 0);
    row->AddChild(new KeyView(BRect(0, 0, 99, 19), "name"));
    row->AddChild(new KeyView(BRect(0, 30, 99, 49), "address"));
    form->AddChild(row);
    window->AddChild(form);
    window->Show();
    return window;
}

} // namespace

class WindowKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fApplication = new BApplication("application/x-vnd.kit-keyboard-test"); }
    void cleanupTestCase() { delete fApplication; }
    void tabStopsAndGroups_data();
    void tabStopsAndGroups();
    void shortcutsReachTheirTargets_data();
    void shortcutsReachTheirTargets();
    void escapeReachesTheFocusedView();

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
    QTest::newRow("Tab from nowhere") << "" << 0 << "loose";
    QTest::newRow("Shift+Tab from nowhere") << "" << int(Qt::ShiftModifier) << "address";
    // Ctrl+Tab goes to the first stop of the next group, the window's loose stops forming one.
    QTest::newRow("Ctrl+Tab to the toolbar") << "loose" << int(Qt::ControlModifier) << "back";
    QTest::newRow("Ctrl+Tab to the form") << "back" << int(Qt::ControlModifier) << "name";
    QTest::newRow("Ctrl+Tab from a nested stop")
        << "address" << int(Qt::ControlModifier) << "loose";
    QTest::newRow("Ctrl+Shift+Tab back a group")
        << "address" << int(Qt::ControlModifier | Qt::ShiftModifier) << "back";
}

void WindowKeyboardTest::tabStopsAndGroups()
{
    QFETCH(QString, from);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    RecordingWindow* window = MakeGroups();
    if (!from.isEmpty()) {
        window->Lock();
        window->FindView(from.toUtf8().constData())->MakeFocus(true);
        window->Unlock();
    }
    // Through Qt, as the desktop delivers the key.
    QTest::keyClick(
        window->Private()->widget, Qt::Key_Tab, static_cast<Qt::KeyboardModifiers>(modifiers));
    QVERIFY(Settle(window));
    window->Lock();
    BView* focus = window->CurrentFocus();
    QString focused = focus != nullptr ? QString::fromUtf8(focus->Name()) : QString();
    window->Quit();
    QCOMPARE(focused, expected);
}

void WindowKeyboardTest::shortcutsReachTheirTargets_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<uint>("toWindow");
    QTest::addColumn<uint>("toView");

    QTest::newRow("Ctrl+K to its target view") << "k" << int(B_COMMAND_KEY) << 0u << uint('Tkey');
    QTest::newRow("Ctrl+Shift+K to the window")
        << "K" << int(B_COMMAND_KEY | B_SHIFT_KEY) << uint('TKey') << 0u;
    QTest::newRow("the menu item's Ctrl+O wins") << "o" << int(B_COMMAND_KEY) << uint('Tmnu') << 0u;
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
    std::vector<uint32> viewGot = view->received;
    window->Quit();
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
    QTest::keyClick(window->Private()->widget, Qt::Key_Escape);
    QVERIFY(Settle(window));
    window->Lock();
    std::vector<std::string> keys = name->keys;
    window->Quit();
    QCOMPARE(keys, std::vector<std::string> { std::string(1, static_cast<char>(B_ESCAPE)) });
}

QTEST_APPLESS_MAIN(WindowKeyboardTest)
#include "WindowKeyboardTest.moc"
