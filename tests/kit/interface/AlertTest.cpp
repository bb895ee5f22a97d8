// BAlert: its layout, and Go answering with the pressed button from either thread.
#include "ControlsTestSupport.h"

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Invoker.h>
#include <KitWait.h>
#include <TextView.h>

#include <WindowProbe.h>

#include <QImage>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Command of the messages counted on other windows: one posted by a timer while an alert waits,
// and the one an invoker delivers with the pressed button.
constexpr uint32 kMsgAnswer = 'Tans';

// Builds an alert with one to three buttons. Labels past the count are null, so two buttons give
// Cancel and Retry and no third. The message is long enough to wrap, which layout() relies on when
// it expects more than one line.
BAlert* MakeAlert(int buttons, alert_type type = B_WARNING_ALERT)
{
    const char* labels[3]
        = { "Cancel", buttons > 1 ? "Retry" : nullptr, buttons > 2 ? "Delete" : nullptr };
    return new BAlert("", "The tracker could not be reached. Check the address and try again.",
        labels[0], labels[1], labels[2], B_WIDTH_AS_USUAL, type);
}

// Presses button index of the alert shown next, from the event loop, with its shortcut key.
void PressLater(BAlert* alert, int32 index)
{
    // The shortcut is set before Go runs, and the key comes 50 ms later from the timer. For index
    // 1 the letter is 'b', so pressing it must make Go return 1.
    alert->SetShortcut(index, static_cast<char>('a' + index));
    QTimer::singleShot(50, [alert, index] {
        // PostKey takes a C string, hence the terminating NUL after the single key byte.
        char bytes[2] = { static_cast<char>('a' + index), '\0' };
        PostKey(alert, bytes);
    });
}

} // namespace

// One BApplication serves every case: it is made in initTestCase and deleted in cleanupTestCase.
// Each case makes its own alerts and windows and ends them with Go or with Lock and Quit.
class AlertTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void layout_data();
    void layout();
    void growsAndTakesAChildOnTop();
    void goReturnsThePressedButton_data();
    void goReturnsThePressedButton();
    void enterPressesTheLastButton();
    void escapePressesTheEscapeButton_data();
    void escapePressesTheEscapeButton();
    void goFromAWorkerThread();
    void goWithAnInvokerReturnsAtOnce();

private:
    BApplication* fApplication = nullptr;
};

void AlertTest::initTestCase()
{
    fApplication = new BApplication("application/x-vnd.kit-alert-test");
}

void AlertTest::cleanupTestCase()
{
    delete fApplication;
}

void AlertTest::layout_data()
{
    QTest::addColumn<int>("buttons");
    // The alert type travels as a plain int and is cast back to alert_type in layout().
    QTest::addColumn<int>("type");

    QTest::newRow("info, one button") << 1 << int(B_INFO_ALERT);
    QTest::newRow("idea, two buttons") << 2 << int(B_IDEA_ALERT);
    QTest::newRow("warning, three buttons") << 3 << int(B_WARNING_ALERT);
    QTest::newRow("stop, two buttons") << 2 << int(B_STOP_ALERT);
    QTest::newRow("no icon") << 1 << int(B_EMPTY_ALERT);
}

void AlertTest::layout()
{
    QFETCH(int, buttons);
    QFETCH(int, type);
    BAlert* alert = MakeAlert(buttons, static_cast<alert_type>(type));
    alert->Lock();
    BRect bounds = alert->Bounds();
    // B_EMPTY_ALERT is the only row without an icon. It decides both the text's left edge (55 with
    // an icon, 10 without) and the expected stripe colour.
    bool hasIcon = type != B_EMPTY_ALERT;

    // The message: right of the icon stripe, read-only, wrapped, above the buttons.
    BTextView* text = alert->TextView();
    QVERIFY(text != nullptr);
    QVERIFY(!text->IsEditable());
    QVERIFY(text->DoesWordWrap());
    QVERIFY(text->CountLines() > 1);
    QCOMPARE(text->Frame().left, hasIcon ? 55.0f : 10.0f);

    // The buttons: in order from left to right, flush with the right edge, the last the
    // default, none beyond the count.
    QCOMPARE(alert->ButtonAt(buttons), static_cast<BButton*>(nullptr));
    // The last button has index buttons - 1, so with three buttons it is index 2. Its right edge
    // sits 10 units inside the bounds, and it alone is the default.
    BButton* last = alert->ButtonAt(buttons - 1);
    QCOMPARE(last->Frame().right, bounds.right - 10);
    QVERIFY(last->IsDefault());
    QCOMPARE(alert->DefaultButton(), last);
    for (int index = 0; index < buttons; index++) {
        BButton* button = alert->ButtonAt(index);
        QVERIFY(button->Frame().top > text->Frame().bottom);
        // Every button shares one bottom edge, 10 units above the window's bottom, and lies wholly
        // below the message.
        QCOMPARE(button->Frame().bottom, bounds.bottom - 10);
        if (index > 0)
            QVERIFY(alert->ButtonAt(index - 1)->Frame().right < button->Frame().left);
    }

    // The stripe down the left edge, darker than the panel, only with an icon.
    alert->Show();
    // The lock is released while waiting for the window to appear. It is taken again for
    // UpdateIfNeeded so that the pending drawing is done before the grab.
    alert->Unlock();
    QVERIFY(test_support::WaitUntilShown(alert, 5000));
    alert->Lock();
    alert->UpdateIfNeeded();
    alert->Unlock();
    QImage image = test_support::WindowGrab(alert);
    // Only the warning row keeps its picture, in the build folder.
    if (type == B_WARNING_ALERT)
        image.save(QStringLiteral(KIT_TEST_BINARY_DIR "/alert.png"));
    // The pixel 5 units from the left edge and 5 above the bottom lies inside the stripe when
    // there is an icon: 184 grey there, otherwise the 216 grey of the panel.
    QColor stripe = image.pixelColor(5, static_cast<int>(bounds.bottom) - 5);
    QVERIFY2(SameColor(stripe, hasIcon ? QColor(184, 184, 184) : QColor(216, 216, 216)),
        qPrintable(stripe.name()));
    alert->Lock();
    alert->Quit();
}

void AlertTest::growsAndTakesAChildOnTop()
{
    // What the program's own alert does to a plain one.
    BAlert* alert = MakeAlert(2, B_INFO_ALERT);
    alert->Lock();
    BRect before = alert->Bounds();
    BRect buttonBefore = alert->ButtonAt(1)->Frame();
    // After growing by 10 by 40 and moving the text 35 down, the text's top is expected at 41,
    // which puts it at 6 before the move. The buttons move by the full growth, 10 and 40.
    alert->ResizeBy(10, 40);
    alert->TextView()->MoveBy(0, 35);
    auto* title
        = new BView(BRect(50, 10, 500, 32), "TEST", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    alert->AddChild(title);
    QCOMPARE(alert->Bounds().Width(), before.Width() + 10);
    QCOMPARE(alert->Bounds().Height(), before.Height() + 40);
    QCOMPARE(alert->TextView()->Frame().top, 6.0f + 35);
    // The buttons keep to the bottom right corner.
    QCOMPARE(alert->ButtonAt(1)->Frame(), buttonBefore.OffsetByCopy(10, 40));
    QCOMPARE(alert->FindView("TEST"), title);
    alert->Unlock();

    PressLater(alert, 1);
    QCOMPARE(alert->Go(), 1);
}

void AlertTest::goReturnsThePressedButton_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("pressed");

    QTest::newRow("one button") << 1 << 0;
    QTest::newRow("two, the first") << 2 << 0;
    QTest::newRow("two, the second") << 2 << 1;
    QTest::newRow("three, the middle") << 3 << 1;
    QTest::newRow("three, the last") << 3 << 2;
}

void AlertTest::goReturnsThePressedButton()
{
    QFETCH(int, buttons);
    QFETCH(int, pressed);
    BAlert* alert = MakeAlert(buttons);
    PressLater(alert, pressed);
    QCOMPARE(alert->Go(), pressed);
}

void AlertTest::enterPressesTheLastButton()
{
    // Meanwhile another window goes on handling its messages.
    auto* other = new RecordingWindow(BRect(10, 10, 109, 109));
    other->Show();
    BAlert* alert = MakeAlert(3);
    // The other window's message comes at 50 ms and Enter at 100 ms. A count of 1 after Go shows
    // that window kept handling messages while Go blocked.
    QTimer::singleShot(50, [other] { other->PostMessage(kMsgAnswer, other); });
    QTimer::singleShot(100, [alert] { PostKey(alert, "\n"); });
    // Enter presses the last of the three buttons, index 2.
    QCOMPARE(alert->Go(), 2);
    QCOMPARE(other->Count(kMsgAnswer), 1);
    other->Lock();
    other->Quit();
}

void AlertTest::escapePressesTheEscapeButton_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("escapeShortcut");
    QTest::addColumn<int>("answer");

    // Escape, then Enter: the answer is the button Escape pressed, or the last one (Enter's)
    // when Escape pressed none.
    QTest::newRow("the button given Escape") << QStringList { "Delete", "Keep" } << 1 << 1;
    QTest::newRow("the shortcut before Cancel")
        << QStringList { "Cancel", "Stop", "Go on" } << 1 << 1;
    QTest::newRow("Cancel without a shortcut") << QStringList { "Cancel", "OK" } << -1 << 0;
    QTest::newRow("neither: Escape does nothing") << QStringList { "Later", "OK" } << -1 << 1;
}

void AlertTest::escapePressesTheEscapeButton()
{
    QFETCH(QStringList, labels);
    QFETCH(int, escapeShortcut);
    QFETCH(int, answer);

    // The UTF-8 copies hold the label bytes for as long as the constructor reads the pointers.
    // Rows with two labels pass null as the third.
    QByteArray names[3];
    for (int index = 0; index < labels.size(); index++)
        names[index] = labels[index].toUtf8();
    auto label
        = [&](int index) { return index < labels.size() ? names[index].constData() : nullptr; };
    auto* alert = new BAlert("", "Remove the tracker?", label(0), label(1), label(2));
    // -1 means Escape is given to no button. In the Cancel row Escape still answers 0; in the
    // Later and OK row it presses nothing, and Enter then answers 1.
    if (escapeShortcut >= 0)
        alert->SetShortcut(escapeShortcut, B_ESCAPE);
    // Both keys are posted in one callback, Escape first. When Escape presses a button, Go returns
    // that answer and the Enter that follows makes no difference.
    QTimer::singleShot(50, [alert] {
        PostKey(alert, "\x1b");
        PostKey(alert, "\n");
    });
    QCOMPARE(alert->Go(), answer);
}

void AlertTest::goFromAWorkerThread()
{
    BAlert* alert = MakeAlert(2);
    PressLater(alert, 0);
    std::atomic<int32> answer { -1 };
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        answer = alert->Go();
        finished = true;
        kit_wake_waiters();
    });
    // The GUI thread keeps running events while the worker waits for the user.
    bool done = QTest::qWaitFor([&] { return finished.load(); }, 10000);
    // The thread is joined before any check. A failing QVERIFY returns at once, and destroying a
    // std::thread that was never joined ends the program.
    worker.join();
    QVERIFY(done);
    QCOMPARE(answer.load(), 0);
}

void AlertTest::goWithAnInvokerReturnsAtOnce()
{
    auto* window = new RecordingWindow(BRect(10, 10, 109, 109));
    window->Show();
    BAlert* alert = MakeAlert(3);
    alert->SetShortcut(1, 'r');
    // Given an invoker, Go returns B_OK before any key is pressed. The answer comes later as a
    // kMsgAnswer message to the window, whose "which" is 1 because 'r' is button 1's shortcut.
    QCOMPARE(alert->Go(new BInvoker(new BMessage(kMsgAnswer), window)), B_OK);
    PostKey(alert, "r");
    QTRY_COMPARE_WITH_TIMEOUT(window->Count(kMsgAnswer), 1, 5000);
    QCOMPARE(window->received.front().FindInt32("which"), 1);
    window->Lock();
    window->Quit();
}

// The macro makes no Qt application object of its own; initTestCase makes the BApplication before
// any alert or window.
QTEST_APPLESS_MAIN(AlertTest)
#include "AlertTest.moc"
