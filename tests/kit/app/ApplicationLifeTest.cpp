// The application's life seen from its workers: work they hand to the GUI thread after Run
// has returned, and posts that race with the application going away. Each test builds and
// deletes its own application, which owns the Qt application object.

#include <Alert.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <KitWait.h>
#include <Looper.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const char* const kSignature = "application/x-vnd.kit-application-life-test";

// Polls condition for up to five seconds.
template <typename Condition> bool WaitFor(Condition condition)
{
    for (int tries = 0; tries < 1000; tries++) {
        if (condition())
            return true;
        snooze(5000);
    }
    return condition();
}

} // namespace

class ApplicationLifeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workerNeedingTheGuiThreadAfterRunReturns()
    {
        auto* application = new BApplication(kSignature);
        struct Shared {
            std::atomic<bool> runEnded { false };
            std::atomic<bool> ran { false };
            std::atomic<bool> finished { false };
        };
        auto shared = std::make_shared<Shared>();
        std::thread worker([shared] {
            WaitFor([&] { return shared->runEnded.load(); });
            kit_run_on_gui_thread([shared] { shared->ran = true; });
            shared->finished = true;
        });
        QTimer::singleShot(0, [] { be_app->PostMessage(B_QUIT_REQUESTED); });
        application->Run();
        shared->runEnded = true;
        // The worker asks for the GUI thread, which no longer serves anything.
        snooze(20000);
        delete application;
        // A worker left waiting fails the test instead of hanging it.
        bool finished = WaitFor([&] { return shared->finished.load(); });
        if (finished)
            worker.join();
        else
            worker.detach();
        QVERIFY(finished);
        QVERIFY(shared->ran.load());
    }

    void alertsCloseWhenTheApplicationQuits()
    {
        // Two workers wait in their alerts' Go when the user quits, one alert on the screen
        // and the other waiting for its turn: the application ends, each Go returns as if
        // its escape button were pressed (-1 without one), and an alert raised after the
        // quit is answered at once.
        auto* application = new BApplication(kSignature);
        std::atomic<int32> escaped { -2 };
        std::atomic<int32> plain { -2 };
        std::atomic<int32> late { -2 };
        std::thread withEscape([&] {
            auto* alert = new BAlert("", "Cannot connect", "Retry", "Cancel");
            alert->SetShortcut(1, B_ESCAPE);
            escaped = alert->Go();
            kit_wake_waiters();
        });
        std::thread withoutEscape([&] {
            plain = (new BAlert("", "Could not connect to tracker", "OK"))->Go();
            kit_wake_waiters();
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&watch] {
            int shown = 0;
            for (int32 index = 0; index < be_app->CountWindows(); index++)
                shown += be_app->WindowAt(index)->IsHidden() ? 0 : 1;
            if (shown == 1 && be_app->CountWindows() == 2) {
                watch.stop();
                be_app->PostMessage(B_QUIT_REQUESTED);
            }
        });
        watch.start(10);
        application->Run();
        std::thread after([&] {
            auto* alert = new BAlert("", "Too late", "OK", "Cancel");
            alert->SetShortcut(1, B_ESCAPE);
            late = alert->Go();
            kit_wake_waiters();
        });
        status_t waited = kit_wait_while(
            [&] { return escaped.load() == -2 || plain.load() == -2 || late.load() == -2; },
            10000000);
        withEscape.join();
        withoutEscape.join();
        after.join();
        delete application;
        QCOMPARE(waited, B_OK);
        QCOMPARE(escaped.load(), 1);
        QCOMPARE(plain.load(), -1);
        QCOMPARE(late.load(), 1);
    }

    void applicationDeletedWhileAWorkerWaitsInAnAlert()
    {
        // The application goes without a quit while a worker waits in an alert: the alert
        // answers it as if its escape button were pressed, and goes with the application
        // without the worker touching it again.
        auto* application = new BApplication(kSignature);
        application->BLooper::Run();
        std::atomic<int32> answer { -2 };
        std::thread worker([&] {
            auto* alert = new BAlert("", "Cannot connect", "Retry", "Cancel");
            alert->SetShortcut(1, B_ESCAPE);
            answer = alert->Go();
        });
        QVERIFY(WaitFor([] {
            QCoreApplication::processEvents();
            return be_app->CountWindows() == 1 && !be_app->WindowAt(0)->IsHidden();
        }));
        delete application;
        bool answered = WaitFor([&] { return answer.load() != -2; });
        if (answered)
            worker.join();
        else
            worker.detach();
        QVERIFY(answered);
        QCOMPARE(answer.load(), 1);
    }

    void workersPostingWhileTheApplicationGoes()
    {
        // Workers post to the application and hand work to the GUI thread while it goes;
        // a second and third application each get the queues working again.
        for (int round = 0; round < 3; round++) {
            auto* application = new BApplication(kSignature);
            application->BLooper::Run();
            BMessenger messenger(application);
            auto stop = std::make_shared<std::atomic<bool>>(false);
            auto handled = std::make_shared<std::atomic<int>>(0);
            std::vector<std::thread> workers;
            for (int index = 0; index < 3; index++) {
                workers.emplace_back([messenger, stop, handled, index] {
                    while (!stop->load()) {
                        if (index == 0)
                            kit_run_on_gui_thread([handled] { (*handled)++; });
                        else
                            messenger.SendMessage('PING');
                    }
                });
            }
            QTRY_VERIFY_WITH_TIMEOUT(handled->load() > 10, 5000);
            delete application;
            snooze(10000);
            *stop = true;
            // Nothing of theirs waits for the application any more.
            for (auto& worker : workers)
                worker.join();
            QCOMPARE(messenger.SendMessage('PING'), B_BAD_PORT_ID);
        }
    }
};

QTEST_APPLESS_MAIN(ApplicationLifeTest)
#include "ApplicationLifeTest.moc"
