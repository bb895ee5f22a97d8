// The drop notice that tells a dragging window where its drop went: the window's request
// for the "Path" property is answered with the folder, the sender learns when the window is
// done, and neither a window that ignores the notice nor one held by a worker can keep the
// GUI thread waiting past the time-out. A drag released over its own window, where there is
// no display to drag on, brings the notice too.

#include <Application.h>
#include <Entry.h>
#include <KitWait.h>
#include <Message.h>
#include <Path.h>
#include <View.h>
#include <Window.h>
#include <WindowProbe.h>

#include "DragSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

constexpr int kTimeout = 5000;

// Answers the notice as a program writing files does, or ignores it.
class NoticeWindow final : public BWindow {
public:
    explicit NoticeWindow(bool answers)
        : BWindow(BRect(10, 10, 209, 109), "notice", B_TITLED_WINDOW, 0)
        , fAnswers(answers)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != 'MNOT' || !fAnswers) {
            BWindow::MessageReceived(message);
            return;
        }
        notices++;
        message->FindPoint("_old_drop_point_", &point);
        BMessage request(B_GET_PROPERTY);
        request.AddSpecifier("Path");
        BMessage reply;
        replyStatus = message->SendReply(&request, &reply);
        entry_ref ref;
        if (replyStatus == B_OK && reply.FindRef("result", &ref) == B_OK)
            folder = BPath(&ref).Path();
    }

    int notices = 0;
    BPoint point;
    status_t replyStatus = B_ERROR;
    std::string folder;

private:
    bool fAnswers;
};

class DropTarget final : public BView {
public:
    explicit DropTarget(BRect frame)
        : BView(frame, "target", B_FOLLOW_NONE, 0)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        if (message->WasDropped())
            drops++;
        else
            BView::MessageReceived(message);
    }
    int drops = 0;
};

} // namespace

class DropNoticeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fApp = new BApplication("application/x-vnd.kit-drop-notice-test"); }
    void cleanupTestCase() { delete fApp; }

    void windowTakesTheFolderOfTheDrop_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("withFolder");
        QTest::addColumn<bool>("taken");
        QTest::newRow("folder") << true << true << true;
        // The window asks, but nothing was dropped on a folder.
        QTest::newRow("no folder") << true << false << false;
        // The window leaves the notice to its base: the sender hears at once it is done.
        QTest::newRow("ignored") << false << true << false;
    }

    void windowTakesTheFolderOfTheDrop()
    {
        QFETCH(bool, answers);
        QFETCH(bool, withFolder);
        QFETCH(bool, taken);
        QTemporaryDir folder;
        entry_ref ref;
        QCOMPARE(get_ref_for_path(folder.path().toUtf8().constData(), &ref), B_OK);
        auto* window = new NoticeWindow(answers);
        window->Show();

        QElapsedTimer timer;
        timer.start();
        bool result = kit_private::ExchangeDrop(
            BMessenger(window), BPoint(12, 34), withFolder ? &ref : nullptr, 20000000);
        QCOMPARE(result, taken);
        QVERIFY(timer.elapsed() < 10000);
        window->Lock();
        QCOMPARE(window->notices, answers ? 1 : 0);
        if (answers) {
            QCOMPARE(window->point, BPoint(12, 34));
            QCOMPARE(window->replyStatus, B_OK);
        }
        QCOMPARE(QString::fromStdString(window->folder),
            taken ? QDir(folder.path()).canonicalPath() : QString());
        window->Quit();
    }

    void workerHoldingTheWindowDelaysTheNoticeOnly()
    {
        QTemporaryDir folder;
        entry_ref ref;
        QCOMPARE(get_ref_for_path(folder.path().toUtf8().constData(), &ref), B_OK);
        auto* window = new NoticeWindow(true);
        window->Show();
        std::atomic<bool> locked { false };
        std::thread worker([&] {
            window->Lock();
            locked = true;
            snooze(300000);
            window->Unlock();
        });
        QVERIFY(QTest::qWaitFor([&] { return locked.load(); }, kTimeout));
        QVERIFY(kit_private::ExchangeDrop(BMessenger(window), BPoint(1, 2), &ref, 20000000));
        worker.join();
        window->Lock();
        QCOMPARE(window->notices, 1);
        window->Quit();
    }

    void windowThatNeverGetsToTheNoticeTimesOut()
    {
        // The window is busy waiting for something else the whole time the notice waits.
        auto* window = new NoticeWindow(true);
        window->Show();
        std::atomic<bool> release { false };
        struct Waiter final : BHandler {
            explicit Waiter(std::atomic<bool>& release)
                : BHandler("waiter")
                , fRelease(release)
            {
            }
            void MessageReceived(BMessage*) override
            {
                kit_wait_while([this] { return !fRelease.load(); }, 10000000);
            }
            std::atomic<bool>& fRelease;
        };
        auto* waiter = new Waiter(release);
        window->Lock();
        window->AddHandler(waiter);
        window->Unlock();
        int result = -1;
        qint64 elapsed = 0;
        QTimer::singleShot(100, [&] {
            QElapsedTimer timer;
            timer.start();
            result = kit_private::ExchangeDrop(BMessenger(window), BPoint(1, 2), nullptr, 500000);
            elapsed = timer.elapsed();
            release = true;
        });
        BMessenger(waiter).SendMessage('WAIT');
        QTRY_VERIFY_WITH_TIMEOUT(result != -1, kTimeout);
        QCOMPARE(result, 0);
        QVERIFY(elapsed < 5000);
        // The late notice finds nobody answering: the window's request gives no folder, and
        // never hangs.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                window->Lock();
                bool done = window->notices == 1;
                window->Unlock();
                return done;
            }(),
            kTimeout);
        window->Lock();
        QVERIFY(window->folder.empty());
        window->RemoveHandler(waiter);
        delete waiter;
        window->Quit();
    }

    void dropOnTheDraggingWindowBringsTheNotice()
    {
        auto* window = new NoticeWindow(true);
        auto* target = new DropTarget(BRect(50, 50, 99, 99));
        window->AddChild(target);
        window->Show();
        QWidget* widget = test_support::WindowWidget(window);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        window->Lock();
        BMessage drag('DATA');
        target->DragMessage(&drag, BRect(0, 0, 9, 9));
        window->Unlock();
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                window->Lock();
                bool done = target->drops == 1 && window->notices == 1;
                window->Unlock();
                return done;
            }(),
            kTimeout);
        window->Lock();
        QCOMPARE(window->point, window->ConvertToScreen(BPoint(60, 70)));
        QVERIFY(window->folder.empty());
        window->Quit();
    }

private:
    BApplication* fApp = nullptr;
};

QTEST_APPLESS_MAIN(DropNoticeTest)
#include "DropNoticeTest.moc"
