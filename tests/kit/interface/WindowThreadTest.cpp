// Windows built and driven from a worker thread: every Qt object they need is made and
// touched on the GUI thread, so Qt has nothing to warn about, and the worker's alert answers.
#include "ControlsTestSupport.h"

#include <Alert.h>
#include <Application.h>
#include <KitWait.h>
#include <Messenger.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <WindowProbe.h>

#include "ViewPrivate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kTimeout = 10000;

// Warnings Qt gives when an object is made or used on the wrong thread.
const char* const kThreadWarnings[] = { "different thread", "GUI thread", "QObject::setParent",
    "Timers cannot", "another thread", "QWidget", "QPixmap" };

std::mutex sWarningsLock;
QStringList sWarnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    for (const char* warning : kThreadWarnings) {
        if (text.contains(QLatin1String(warning))) {
            std::lock_guard locker(sWarningsLock);
            sWarnings << text;
            return;
        }
    }
}

QStringList TakeWarnings()
{
    std::lock_guard locker(sWarningsLock);
    QStringList taken = sWarnings;
    sWarnings.clear();
    return taken;
}

// Waits on the worker, without time limits of its own: the test's waits bound it.
void WaitFor(const std::atomic<bool>& flag)
{
    for (int step = 0; step < kTimeout / 5 && !flag.load(); step++)
        snooze(5000);
}

} // namespace

class WindowThreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init() { TakeWarnings(); }
    void alertBuiltAndAnsweredOnAWorker();
    void alertsOfSeveralWorkersComeOneAfterAnother();
    void windowBuiltShownAndQuitOnAWorker();
    void windowQuitByAWorkerWhilePainting();

private:
    BApplication* fApplication = nullptr;
    QtMessageHandler fPreviousHandler = nullptr;
};

void WindowThreadTest::initTestCase()
{
    fPreviousHandler = qInstallMessageHandler(RecordWarning);
    fApplication = new BApplication("application/x-vnd.kit-window-thread-test");
}

void WindowThreadTest::cleanupTestCase()
{
    delete fApplication;
    qInstallMessageHandler(fPreviousHandler);
}

void WindowThreadTest::alertBuiltAndAnsweredOnAWorker()
{
    // As a query thread reports a failure: it builds the alert, adds a pulsing title under
    // the window's lock, and waits in Go for the user.
    std::atomic<BAlert*> shown { nullptr };
    std::atomic<int32> answer { -1 };
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        auto* alert = new BAlert("", "Cannot connect to SOCKS5 server", "OK", "Retry", nullptr,
            B_WIDTH_AS_USUAL, B_INFO_ALERT);
        alert->ResizeBy(10, 40);
        alert->TextView()->MoveBy(0, 35);
        auto* title = new BView(BRect(50, 10, 500, 32), "title", B_FOLLOW_LEFT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_PULSE_NEEDED);
        if (alert->Lock()) {
            alert->AddChild(title);
            alert->Unlock();
        }
        title->Sync();
        alert->SetShortcut(0, 'o');
        shown = alert;
        answer = alert->Go();
        finished = true;
        kit_wake_waiters();
    });

    // The user sees the alert with its title, and presses its first button.
    bool visible = QTest::qWaitFor(
        [&] {
            BAlert* alert = shown.load();
            return alert != nullptr && test_support::WindowShown(alert);
        },
        kTimeout);
    bool hasTitle = false;
    float textTop = 0;
    if (visible) {
        BAlert* alert = shown.load();
        alert->Lock();
        hasTitle = alert->FindView("title") != nullptr;
        textTop = alert->TextView()->Frame().top;
        alert->Unlock();
        PostKey(alert, "o");
    }
    bool done = QTest::qWaitFor([&] { return finished.load(); }, kTimeout);
    worker.join();
    QVERIFY(visible);
    QVERIFY(done);
    QVERIFY(hasTitle);
    QCOMPARE(textTop, 6.0f + 35);
    QCOMPARE(answer.load(), 0);
    QCOMPARE(TakeWarnings(), QStringList());
}

void WindowThreadTest::alertsOfSeveralWorkersComeOneAfterAnother()
{
    // Several query threads fail at once: their alerts show one at a time, so that the one
    // on the screen is always the one the user can answer, and each is answered in turn.
    constexpr int kAlerts = 4;
    std::atomic<int> answered { 0 };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> workers;
    for (int index = 0; index < kAlerts; index++) {
        workers.emplace_back([&] {
            auto* alert = new BAlert("", "Could not connect to tracker", "OK");
            if (alert->Go() == 0)
                answered++;
            else
                wrong++;
            kit_wake_waiters();
        });
    }
    int mostShown = 0;
    int pressed = 0;
    bool hidden = true;
    bool done = QTest::qWaitFor(
        [&] {
            std::vector<BAlert*> shown;
            for (int32 index = 0; index < be_app->CountWindows(); index++) {
                auto* alert = dynamic_cast<BAlert*>(be_app->WindowAt(index));
                if (alert != nullptr && !alert->IsHidden() && test_support::WindowShown(alert))
                    shown.push_back(alert);
            }
            mostShown = std::max(mostShown, static_cast<int>(shown.size()));
            if (shown.size() == 1 && pressed < kAlerts) {
                PostKey(shown[0], "\n");
                pressed++;
                // Answered: it hides before the next one shows.
                // (Reached through its messenger: once answered it may go at any turn.)
                BMessenger answeredAlert(shown[0]);
                hidden = hidden
                    && QTest::qWaitFor(
                        [answeredAlert] {
                            BLooper* looper = nullptr;
                            answeredAlert.Target(&looper);
                            return looper == nullptr || static_cast<BWindow*>(looper)->IsHidden();
                        },
                        kTimeout);
            }
            return answered.load() + wrong.load() == kAlerts;
        },
        kTimeout * 2);
    for (auto& worker : workers)
        worker.join();
    QVERIFY(done);
    QVERIFY(hidden);
    QCOMPARE(answered.load(), kAlerts);
    QCOMPARE(mostShown, 1);
    QCOMPARE(TakeWarnings(), QStringList());
}

void WindowThreadTest::windowBuiltShownAndQuitOnAWorker()
{
    std::atomic<BWindow*> shown { nullptr };
    std::atomic<bool> checked { false };
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        auto* window = new BWindow(BRect(40, 40, 239, 139), "worker", B_TITLED_WINDOW, 0);
        auto* box = new BView(BRect(10, 10, 189, 89), "box", B_FOLLOW_ALL, B_WILL_DRAW);
        box->AddChild(new BTextView(BRect(5, 5, 100, 40), "text", BRect(0, 0, 95, 35),
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
        if (window->Lock()) {
            window->AddChild(box);
            box->MoveBy(5, 5);
            window->Unlock();
        }
        window->Show();
        shown = window;
        WaitFor(checked);
        if (window->Lock())
            window->Quit();
        finished = true;
        kit_wake_waiters();
    });

    bool visible = QTest::qWaitFor(
        [&] {
            BWindow* window = shown.load();
            return window != nullptr && test_support::WindowShown(window);
        },
        kTimeout);
    // The text view's native widget sits on the GUI thread, where its view is.
    QRect nativeFrame;
    if (visible) {
        BWindow* window = shown.load();
        window->Lock();
        BView* text = window->FindView("text");
        QWidget* native = text != nullptr ? text->Private()->native.data() : nullptr;
        QThread* gui = QCoreApplication::instance()->thread();
        if (native != nullptr && native->thread() == gui
            && test_support::WindowWidget(window)->thread() == gui)
            nativeFrame = native->geometry();
        window->Unlock();
    }
    checked = true;
    bool done = QTest::qWaitFor([&] { return finished.load(); }, kTimeout);
    worker.join();
    QVERIFY(visible);
    QVERIFY(done);
    QCOMPARE(nativeFrame, QRect(20, 20, 96, 36));
    QCOMPARE(TakeWarnings(), QStringList());
}

void WindowThreadTest::windowQuitByAWorkerWhilePainting()
{
    // The worker holds the window's lock when a paint begins, so the paint waits for the
    // lock and meanwhile runs the worker's quit, which deletes the window under the paint.
    std::atomic<BWindow*> shown { nullptr };
    std::atomic<bool> seen { false };
    std::atomic<bool> locked { false };
    std::atomic<bool> painting { false };
    std::atomic<bool> finished { false };
    std::thread worker([&] {
        auto* window = new BWindow(BRect(40, 40, 239, 139), "painted", B_TITLED_WINDOW, 0);
        window->AddChild(new BView(BRect(10, 10, 189, 89), "box", B_FOLLOW_ALL, B_WILL_DRAW));
        window->Show();
        shown = window;
        WaitFor(seen);
        window->Lock();
        locked = true;
        WaitFor(painting);
        snooze(100000);
        window->Quit();
        finished = true;
        kit_wake_waiters();
    });

    bool visible = QTest::qWaitFor(
        [&] {
            BWindow* window = shown.load();
            return window != nullptr && test_support::WindowShown(window);
        },
        kTimeout);
    QPointer<QWidget> widget;
    if (visible)
        widget = test_support::WindowWidget(shown.load());
    seen = true;
    bool lockedInTime = QTest::qWaitFor([&] { return locked.load(); }, kTimeout);
    painting = true;
    if (visible && lockedInTime)
        widget->repaint();
    bool done = QTest::qWaitFor([&] { return finished.load(); }, kTimeout);
    worker.join();
    QVERIFY(visible);
    QVERIFY(lockedInTime);
    QVERIFY(done);
    // The widget outlived its window only until the paint was over.
    QTRY_VERIFY_WITH_TIMEOUT(widget.isNull(), kTimeout);
}

QTEST_APPLESS_MAIN(WindowThreadTest)
#include "WindowThreadTest.moc"
