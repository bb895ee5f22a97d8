// Many worker threads at once build alerts and windows, lock them, post to them and wait for
// replies, while the GUI thread runs nested waits (an alert's Go, a pop-up menu's Go) and
// quits windows; then the application is asked to quit in the middle of it all. Nothing may
// dead-lock: a watchdog prints every thread's stack and fails the run when any thread makes
// no progress for ten seconds. Afterwards Run has returned and every worker has ended.
#include <Alert.h>
#include <Application.h>
#include <KitWait.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <TextView.h>
#include <View.h>
#include <Window.h>

#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWorkers = 8;
// How long the GUI thread keeps up its nested waits before it asks the application to quit,
// and how long the workers go on after that.
constexpr bigtime_t kBeforeQuit = 2500000;
constexpr bigtime_t kAfterQuit = 1500000;
constexpr bigtime_t kStall = 10000000;

constexpr uint32 kMsgGuiRound = 'tGUI';
constexpr uint32 kMsgPing = 'tPNG';
constexpr uint32 kMsgPong = 'tPOG';
constexpr uint32 kMsgItem = 'tITM';

// One slot for each thread the watchdog watches: the GUI thread, then the workers.
struct Slot {
    std::atomic<bigtime_t> lastProgress { 0 };
    std::atomic<bool> active { false };
    std::atomic<bool> registered { false };
    pthread_t thread {};
    std::string name;
};

std::array<Slot, kWorkers + 2> sSlots;

// Warnings Qt gives when one of its objects is made or used on the wrong thread.
std::mutex sWarningsLock;
QStringList sThreadWarnings;

void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    for (const char* warning : { "different thread", "GUI thread", "another thread",
             "Timers cannot", "QObject::setParent", "QPixmap" }) {
        if (text.contains(QLatin1String(warning))) {
            std::lock_guard locker(sWarningsLock);
            sThreadWarnings << text;
        }
    }
}

void Progress(int slot)
{
    sSlots[slot].lastProgress = system_time();
}

void Register(int slot, const char* name)
{
    sSlots[slot].name = name;
    sSlots[slot].thread = pthread_self();
    sSlots[slot].lastProgress = system_time();
    sSlots[slot].registered = true;
    sSlots[slot].active = true;
}

void PrintStack(int)
{
    void* frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    const char line[] = "----\n";
    (void)!write(STDERR_FILENO, line, sizeof(line) - 1);
}

// Prints the stack of every watched thread, then ends the run as failed.
[[noreturn]] void FailStalled(int slot)
{
    std::fprintf(stderr, "FAIL: thread \"%s\" made no progress for %lld s; stacks:\n",
        sSlots[slot].name.c_str(), static_cast<long long>(kStall / 1000000));
    std::fflush(stderr);
    // The debugger names every frame, where it is installed and may attach.
    if (access("/usr/bin/gdb", X_OK) == 0) {
        std::string command = "/usr/bin/gdb -q -batch -p " + std::to_string(getpid())
            + " -ex 'thread apply all bt 40' 1>&2";
        if (std::system(command.c_str()) == 0)
            std::_Exit(3);
    }
    for (auto& each : sSlots) {
        if (!each.registered || !each.active)
            continue;
        std::fprintf(stderr, "== %s\n", each.name.c_str());
        std::fflush(stderr);
        pthread_kill(each.thread, SIGUSR2);
        usleep(300000);
    }
    std::_Exit(3);
}

// A window that answers pings and counts posts; workers lock it, post to it and send to it.
class TargetWindow : public BWindow {
public:
    TargetWindow()
        : BWindow(BRect(20, 20, 219, 119), "target", B_TITLED_WINDOW, 0)
    {
        fBox = new BView(BRect(10, 10, 60, 60), "box", B_FOLLOW_NONE, B_WILL_DRAW);
        AddChild(fBox);
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgPing) {
            BMessage pong(kMsgPong);
            message->SendReply(&pong);
            return;
        }
        BWindow::MessageReceived(message);
    }

    BView* Box() const { return fBox; }

private:
    BView* fBox;
};

class TortureApp : public BApplication {
public:
    TortureApp()
        : BApplication("application/x-vnd.kit-threading-torture-test")
    {
    }

    void ReadyToRun() override
    {
        auto* target = new TargetWindow;
        target->Show();
        fTargetMessenger = BMessenger(target);
        fQuitAt = system_time() + kBeforeQuit;
        for (int index = 0; index < kWorkers; index++)
            fWorkers.emplace_back([this, index] { Work(index); });
        fAnswerer = std::thread([this] { Answer(); });
        PostMessage(kMsgGuiRound);
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kMsgGuiRound) {
            BApplication::MessageReceived(message);
            return;
        }
        Progress(0);
        GuiRound(fRound++);
        Progress(0);
        if (system_time() < fQuitAt)
            PostMessage(kMsgGuiRound);
        else
            PostMessage(B_QUIT_REQUESTED);
    }

    // After Run: the workers end by themselves; the GUI thread keeps serving them meanwhile.
    bool JoinWorkers()
    {
        fStopAt = system_time() + kAfterQuit;
        fStop = true;
        status_t waited = kit_wait_while([this] { return fFinished.load() < kWorkers; }, 60000000);
        for (auto& worker : fWorkers)
            worker.join();
        fAnswering = false;
        fAnswerer.join();
        return waited == B_OK;
    }

    std::atomic<int> alertsAnswered { 0 };
    std::atomic<int> windowsBuilt { 0 };
    std::atomic<int> replies { 0 };
    int guiAlerts = 0;
    int guiMenus = 0;

private:
    // The GUI thread's share: nested waits in the middle of the workers' traffic.
    void GuiRound(int round)
    {
        switch (round % 3) {
        case 0: {
            auto* alert = new BAlert("gui", "Answered by a timer", "OK", "Cancel");
            alert->SetShortcut(0, 'o');
            alert->SetShortcut(1, B_ESCAPE);
            BMessenger target(alert);
            QTimer::singleShot(20, [target] { PostKey(target, 'o'); });
            if (alert->Go() >= 0)
                guiAlerts++;
            break;
        }
        case 1: {
            auto* menu = new BPopUpMenu("menu");
            menu->AddItem(new BMenuItem("One", new BMessage(kMsgItem)));
            menu->AddItem(new BMenuItem("Two", new BMessage(kMsgItem)));
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [menu] {
                if (menu->Window() != nullptr)
                    PostKey(BMessenger(menu->Window()), B_ESCAPE);
            });
            closer.start(20);
            menu->Go(BPoint(40, 40), false, true);
            closer.stop();
            delete menu;
            guiMenus++;
            break;
        }
        default: {
            auto* window = new BWindow(BRect(60, 60, 159, 159), "gui", B_TITLED_WINDOW, 0);
            window->AddChild(new BView(BRect(0, 0, 50, 50), "v", B_FOLLOW_ALL, B_WILL_DRAW));
            window->Show();
            window->Lock();
            window->Quit();
            break;
        }
        }
    }

    static void PostKey(const BMessenger& target, char key)
    {
        char bytes[2] = { key, '\0' };
        BMessage message(B_KEY_DOWN);
        message.AddInt64("when", system_time());
        message.AddInt32("modifiers", 0);
        message.AddInt32("raw_char", static_cast<uchar>(key));
        message.AddString("bytes", bytes);
        target.SendMessage(&message);
    }

    // Presses the first button of each alert the workers raise, as a user would.
    void Answer()
    {
        Register(kWorkers + 1, "answerer");
        while (fAnswering) {
            Progress(kWorkers + 1);
            std::deque<BMessenger> pending;
            {
                std::lock_guard locker(fAlertsLock);
                pending.swap(fAlerts);
            }
            for (const BMessenger& alert : pending)
                PostKey(alert, 'o');
            snooze(2000);
        }
        sSlots[kWorkers + 1].active = false;
    }

    // What a query thread does, and more: every call a worker may make on windows.
    void Work(int index)
    {
        int slot = index + 1;
        Register(slot, ("worker " + std::to_string(index)).c_str());
        for (int step = index; !fStop || system_time() < fStopAt; step++) {
            Progress(slot);
            switch (step % 5) {
            case 0:
                RaiseAlert();
                break;
            case 1:
                BuildShowAndQuitWindow();
                break;
            case 2:
                // The target goes when the application quits: reached through its
                // messenger only.
                if (fTargetMessenger.LockTarget()) {
                    BLooper* looper = nullptr;
                    fTargetMessenger.Target(&looper);
                    auto* target = static_cast<TargetWindow*>(looper);
                    target->Box()->MoveTo(10 + step % 7, 10);
                    target->Box()->Invalidate();
                    target->SetTitle(step % 2 == 0 ? "target" : "target!");
                    target->Unlock();
                }
                break;
            case 3: {
                BMessage ping(kMsgPing);
                BMessage reply;
                if (fTargetMessenger.SendMessage(&ping, &reply) == B_OK && reply.what == kMsgPong)
                    replies++;
                fTargetMessenger.SendMessage(kMsgItem);
                break;
            }
            default: {
                auto* window = new BWindow(BRect(0, 0, 99, 99), "never shown", B_TITLED_WINDOW, 0);
                window->AddChild(new BView(BRect(0, 0, 9, 9), "v", B_FOLLOW_NONE, 0));
                window->Lock();
                window->Quit();
                break;
            }
            }
        }
        sSlots[slot].active = false;
        fFinished++;
        kit_wake_waiters();
    }

    // The calls the program's own alert makes as it is built on a query thread.
    void RaiseAlert()
    {
        auto* alert = new BAlert("", "Could not connect to tracker", "OK", nullptr, nullptr,
            B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        alert->ResizeBy(10, 40);
        if (BTextView* text = alert->TextView())
            text->MoveBy(0, 35);
        auto* title = new BView(BRect(50, 10, 500, 32), "title", B_FOLLOW_LEFT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_PULSE_NEEDED);
        if (alert->Lock()) {
            alert->AddChild(title);
            alert->Unlock();
        }
        title->Sync();
        alert->SetShortcut(0, 'o');
        {
            std::lock_guard locker(fAlertsLock);
            fAlerts.push_back(BMessenger(alert));
        }
        if (alert->Go() >= -1)
            alertsAnswered++;
    }

    void BuildShowAndQuitWindow()
    {
        auto* window = new BWindow(BRect(80, 80, 279, 179), "worker", B_TITLED_WINDOW, 0);
        auto* box = new BView(BRect(10, 10, 189, 89), "box", B_FOLLOW_ALL, B_WILL_DRAW);
        box->AddChild(new BTextView(BRect(5, 5, 100, 40), "text", BRect(0, 0, 95, 35),
            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
        window->AddChild(box);
        // Once shown, the window is the application's to quit at any moment: reached
        // through its messenger only.
        BMessenger messenger(window);
        window->Show();
        if (messenger.LockTarget()) {
            box->MoveBy(3, 3);
            box->ResizeBy(-5, -5);
            window->SetTitle("worker, moved");
            window->ResizeBy(10, 10);
            window->Quit();
        }
        windowsBuilt++;
    }

    BMessenger fTargetMessenger;
    bigtime_t fQuitAt = 0;
    std::atomic<bigtime_t> fStopAt { 0 };
    std::atomic<bool> fStop { false };
    std::atomic<bool> fAnswering { true };
    std::atomic<int> fFinished { 0 };
    int fRound = 0;
    std::vector<std::thread> fWorkers;
    std::thread fAnswerer;
    std::mutex fAlertsLock;
    std::deque<BMessenger> fAlerts;
};

} // namespace

class ThreadingTortureTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workersAndNestedWaitsThenQuit();
};

void ThreadingTortureTest::workersAndNestedWaitsThenQuit()
{
    signal(SIGUSR2, PrintStack);
    // backtrace loads what it needs on its first call, which a signal handler must not do.
    void* warm[1];
    backtrace(warm, 1);

    std::atomic<bool> watching { true };
    std::thread watchdog([&] {
        while (watching) {
            bigtime_t now = system_time();
            for (size_t slot = 0; slot < sSlots.size(); slot++) {
                if (sSlots[slot].active && now - sSlots[slot].lastProgress > kStall)
                    FailStalled(static_cast<int>(slot));
            }
            snooze(100000);
        }
    });

    QtMessageHandler previousHandler = qInstallMessageHandler(RecordWarning);
    auto* application = new TortureApp;
    Register(0, "GUI thread");
    // The GUI thread shows progress whenever its event loop turns, nested or not.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [] { Progress(0); });
    beat.start(50);
    application->Run();
    bool joined = application->JoinWorkers();
    beat.stop();
    sSlots[0].active = false;
    watching = false;
    watchdog.join();

    QVERIFY(joined);
    QVERIFY(application->alertsAnswered.load() > 0);
    QVERIFY(application->windowsBuilt.load() > 0);
    QVERIFY(application->replies.load() > 0);
    QVERIFY(application->guiAlerts > 0);
    QVERIFY(application->guiMenus > 0);
    delete application;
    qInstallMessageHandler(previousHandler);
    std::lock_guard locker(sWarningsLock);
    QCOMPARE(sThreadWarnings, QStringList());
}

QTEST_APPLESS_MAIN(ThreadingTortureTest)
#include "ThreadingTortureTest.moc"
