// What screen readers are given of a window's views: roles, names, states and text of the
// kit's controls as virtual children of the window widget; actions delivered through the
// window's looper, never by calling the view at once; interfaces of views that went away
// left invalid and deleted; and a tree walked on the GUI thread while a worker changes the
// views (run under the thread sanitizer).
#include "ControlsTestSupport.h"

#include <Application.h>
#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <TextView.h>

#include "WindowPrivate.h"

#include <QAccessible>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr uint32 kMsgOk = 'Tok_';
constexpr int kTimeout = 10000;

struct Dialog {
    RecordingWindow* window;
    BTextControl* name;
    BButton* ok;
    BStringView* status;
    BView* background;
};

Dialog MakeDialog()
{
    Dialog dialog {};
    dialog.window = new RecordingWindow(BRect(100, 100, 399, 249));
    BRect bounds = dialog.window->Bounds();
    dialog.background = new BView(bounds, "background", B_FOLLOW_ALL, B_WILL_DRAW);
    dialog.window->AddChild(dialog.background);
    uint32 flags = B_WILL_DRAW | B_NAVIGABLE;
    dialog.name = new BTextControl(BRect(10, 10, 280, 30), "name", "Name:", "first", nullptr,
        B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    dialog.ok = new BButton(BRect(200, 100, 280, 120), "ok", "OK", new BMessage(kMsgOk),
        B_FOLLOW_LEFT | B_FOLLOW_TOP, flags);
    dialog.status = new BStringView(BRect(10, 40, 280, 55), "status", "Ready");
    dialog.background->AddChild(dialog.name);
    dialog.background->AddChild(dialog.status);
    dialog.background->AddChild(dialog.ok);
    dialog.window->SetDefaultButton(dialog.ok);
    dialog.window->Show();
    return dialog;
}

QAccessibleInterface* WindowInterface(BWindow* window)
{
    window->Private()->Realize();
    return QAccessible::queryAccessibleInterface(window->Private()->widget);
}

// The first interface under root (root included) for which match holds, depth first.
QAccessibleInterface* Find(
    QAccessibleInterface* root, const std::function<bool(QAccessibleInterface*)>& match)
{
    if (root == nullptr)
        return nullptr;
    if (match(root))
        return root;
    for (int index = 0; index < root->childCount(); index++) {
        if (QAccessibleInterface* found = Find(root->child(index), match))
            return found;
    }
    return nullptr;
}

QAccessibleInterface* FindNamed(
    QAccessibleInterface* root, QAccessible::Role role, const char* name)
{
    return Find(root, [role, name](QAccessibleInterface* node) {
        return node->role() == role && node->text(QAccessible::Name) == QLatin1String(name);
    });
}

// Walks every node under root, reading what a screen reader reads; returns how many.
int Walk(QAccessibleInterface* root)
{
    if (root == nullptr || !root->isValid())
        return 0;
    (void)root->text(QAccessible::Name);
    (void)root->role();
    (void)root->state();
    (void)root->rect();
    int count = 1;
    for (int index = 0; index < root->childCount(); index++)
        count += Walk(root->child(index));
    return count;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void viewsShowTheirRolesNamesAndStates();
    void actionsGoThroughTheLooper();
    void goneViewsLeaveInvalidInterfaces();
    void treeWalkedWhileAWorkerChangesIt();

private:
    BApplication* fApplication = nullptr;
};

void AccessibilityTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-accessibility-test");
}

void AccessibilityTest::cleanupTestCase()
{
    delete fApplication;
}

void AccessibilityTest::viewsShowTheirRolesNamesAndStates()
{
    Dialog dialog = MakeDialog();
    QAccessibleInterface* window = WindowInterface(dialog.window);
    QVERIFY(window != nullptr);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Test"));
    QCOMPARE(window->childCount(), 1);

    QAccessibleInterface* ok = FindNamed(window, QAccessible::Button, "OK");
    QVERIFY(ok != nullptr);
    QVERIFY(ok->state().defaultButton);
    QVERIFY(!ok->state().disabled);
    QVERIFY(ok->parent() == window->child(0));
    QVERIFY(ok->actionInterface() != nullptr);
    QVERIFY(
        ok->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // The text control is seen as its field, named by its label, with its text.
    QAccessibleInterface* field = FindNamed(window, QAccessible::EditableText, "Name:");
    QVERIFY(field != nullptr);
    QVERIFY(field->textInterface() != nullptr);
    QCOMPARE(field->textInterface()->text(0, -1), QStringLiteral("first"));
    QVERIFY(field->state().editable);
    QVERIFY(field->parent() == window->child(0));
    QVERIFY(field->parent()->indexOfChild(field) >= 0);

    QAccessibleInterface* status = FindNamed(window, QAccessible::StaticText, "Ready");
    QVERIFY(status != nullptr);
    dialog.status->SetText("Busy");
    QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Busy"));

    dialog.ok->SetEnabled(false);
    QVERIFY(ok->state().disabled);
    dialog.window->Lock();
    dialog.window->Quit();
}

void AccessibilityTest::actionsGoThroughTheLooper()
{
    Dialog dialog = MakeDialog();
    QAccessibleInterface* window = WindowInterface(dialog.window);
    QAccessibleInterface* ok = FindNamed(window, QAccessible::Button, "OK");
    QVERIFY(ok != nullptr);
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Nothing happens before the window's looper gets to it.
    QCOMPARE(dialog.window->Count(kMsgOk), 0);
    QVERIFY(QTest::qWaitFor([&] { return dialog.window->Count(kMsgOk) == 1; }, kTimeout));

    // Text put in through the field's editing goes to the view on its looper too.
    QAccessibleInterface* field = FindNamed(window, QAccessible::EditableText, "Name:");
    QVERIFY(field != nullptr && field->editableTextInterface() != nullptr);
    field->editableTextInterface()->insertText(5, QStringLiteral(" second"));
    QCOMPARE(QString::fromUtf8(dialog.name->Text()), QStringLiteral("first"));
    QVERIFY(QTest::qWaitFor(
        [&] { return QString::fromUtf8(dialog.name->Text()) == QStringLiteral("first second"); },
        kTimeout));
    dialog.window->Lock();
    dialog.window->Quit();
}

void AccessibilityTest::goneViewsLeaveInvalidInterfaces()
{
    Dialog dialog = MakeDialog();
    QAccessibleInterface* window = WindowInterface(dialog.window);
    QAccessibleInterface* status = FindNamed(window, QAccessible::StaticText, "Ready");
    QVERIFY(status != nullptr);
    QAccessible::Id id = QAccessible::uniqueId(status);

    // A worker takes the view out and deletes it, as a window's thread may.
    std::thread worker([&] {
        dialog.window->Lock();
        dialog.status->RemoveSelf();
        delete dialog.status;
        dialog.window->Unlock();
    });
    worker.join();
    QVERIFY(!status->isValid() || QAccessible::accessibleInterface(id) == nullptr);
    QVERIFY(FindNamed(window, QAccessible::StaticText, "Ready") == nullptr);
    // Its interface is deleted on the GUI thread soon after.
    QVERIFY(QTest::qWaitFor(
        [id] { return QAccessible::accessibleInterface(id) == nullptr; }, kTimeout));
    dialog.window->Lock();
    dialog.window->Quit();
}

void AccessibilityTest::treeWalkedWhileAWorkerChangesIt()
{
    Dialog dialog = MakeDialog();
    QAccessibleInterface* window = WindowInterface(dialog.window);
    std::atomic<bool> stop = false;
    std::atomic<int> rounds = 0;
    std::thread worker([&] {
        while (!stop) {
            dialog.window->Lock();
            auto* label = new BStringView(BRect(10, 60, 200, 75), "label", "Changing");
            dialog.background->AddChild(label);
            label->SetText("Changed");
            dialog.ok->SetEnabled(rounds % 2 == 0);
            dialog.window->Unlock();
            dialog.window->Lock();
            label->RemoveSelf();
            delete label;
            dialog.window->Unlock();
            rounds++;
        }
    });
    int walked = 0;
    for (int round = 0; round < 300 || rounds < 20; round++) {
        walked += Walk(window);
        QCoreApplication::processEvents();
        if (round > 100000)
            break;
    }
    stop = true;
    worker.join();
    QVERIFY(walked > 0);
    QVERIFY(rounds >= 20);
    dialog.window->Lock();
    dialog.window->Quit();
}

QTEST_APPLESS_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
