// Loopers and messengers on the GUI thread: posting order, posting from other threads,
// replies with their time-outs, and the nested waits that keep blocked calls from
// dead-locking.

#include <Application.h>
#include <KitWait.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kTimeout = 5000;

// Records the codes it receives; answers 'ASK?' with 'ANS!'.
class RecordingLooper : public BLooper {
public:
    RecordingLooper()
        : BLooper("recorder")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        {
            std::lock_guard locker(lock);
            received.push_back(message->what);
            if (message->HasInt32("index"))
                indexes.push_back(message->FindInt32("index"));
        }
        if (message->what == 'ASK?') {
            BMessage answer('ANS!');
            answer.AddInt32("value", message->FindInt32("value") * 2);
            message->SendReply(&answer);
        } else if (message->what == 'KEEP') {
            // Holds the message unanswered until the looper goes.
            kept.reset(DetachCurrentMessage());
        } else if (message->what == 'WAIT') {
            // Blocks this looper (not the others) until released.
            kit_wait_while([this] { return !released.load(); });
        } else if (message->what != 'SLNT') {
            BLooper::MessageReceived(message);
        }
    }

    std::vector<uint32> Received()
    {
        std::lock_guard locker(lock);
        return received;
    }

    size_t Count()
    {
        std::lock_guard locker(lock);
        return received.size();
    }

    std::mutex lock;
    std::vector<uint32> received;
    std::vector<int32> indexes;
    std::atomic<bool> released { false };
    std::unique_ptr<BMessage> kept;
};

// Polls condition for up to five seconds.
template <typename Condition> bool WaitFor(Condition condition)
{
    for (int tries = 0; tries < 1000; tries++) {
        if (condition())
            return true;
        snooze(5000);
    }
    return false;
}

} // namespace

class LooperTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fApp = new BApplication("application/x-vnd.kit-looper-test"); }
    void cleanupTestCase() { delete fApp; }

    void deliversInPostingOrderFromManyThreads()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        constexpr int kThreads = 4;
        constexpr int kPerThread = 200;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < kThreads; thread++) {
            threads.emplace_back([looper, thread] {
                for (int index = 0; index < kPerThread; index++) {
                    BMessage message('T000' + static_cast<uint32>(thread));
                    message.AddInt32("index", index);
                    looper->PostMessage(&message);
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QTRY_COMPARE_WITH_TIMEOUT(looper->Count(), size_t(kThreads * kPerThread), kTimeout);
        // Each thread's messages arrive in the order that thread posted them.
        std::vector<uint32> codes = looper->Received();
        std::vector<int32> next(kThreads, 0);
        {
            // Released before Quit, which deletes the looper and the mutex with it.
            std::lock_guard locker(looper->lock);
            for (size_t at = 0; at < codes.size(); at++) {
                int thread = static_cast<int>(codes[at] - 'T000');
                QCOMPARE(looper->indexes[at], next[static_cast<size_t>(thread)]++);
            }
        }
        looper->Lock();
        looper->Quit();
    }

    void messagesWaitUntilRun()
    {
        auto* looper = new RecordingLooper;
        looper->PostMessage('SLNT');
        QTest::qWait(50);
        QCOMPARE(looper->Count(), size_t(0));
        looper->Run();
        QTRY_COMPARE_WITH_TIMEOUT(looper->Count(), size_t(1), kTimeout);
        looper->Quit();
    }

    void sendMessageWaitsForTheReply_data()
    {
        QTest::addColumn<bool>("fromWorker");
        QTest::newRow("from the GUI thread") << false;
        QTest::newRow("from a worker") << true;
    }

    void sendMessageWaitsForTheReply()
    {
        QFETCH(bool, fromWorker);
        auto* looper = new RecordingLooper;
        looper->Run();
        BMessenger messenger(looper);
        QVERIFY(messenger.IsValid());
        BMessage reply;
        status_t status = B_ERROR;
        auto ask = [&] {
            BMessage question('ASK?');
            question.AddInt32("value", 21);
            status = messenger.SendMessage(&question, &reply);
        };
        if (fromWorker) {
            std::atomic<bool> done { false };
            std::thread worker([&] {
                ask();
                done = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(done.load(), kTimeout);
            worker.join();
        } else {
            ask();
        }
        QCOMPARE(status, B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));
        QCOMPARE(reply.FindInt32("value"), 42);
        QVERIFY(reply.IsReply());
        looper->Quit();
    }

    void unansweredMessageRepliesNoReply()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        BMessage reply;
        BMessage message('SLNT');
        QCOMPARE(BMessenger(looper).SendMessage(&message, &reply), B_OK);
        QCOMPARE(reply.what, uint32(B_NO_REPLY));
        looper->Quit();
    }

    void sendTimeOuts_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("delivered");
        // Never taken: the delivery time-out fires and the message is never delivered.
        QTest::newRow("delivery") << false << false;
        // Taken but never answered in time: the reply time-out fires.
        QTest::newRow("reply") << true << true;
    }

    void sendTimeOuts()
    {
        QFETCH(bool, running);
        QFETCH(bool, delivered);
        auto* looper = new RecordingLooper;
        if (running)
            looper->Run();
        BMessage reply;
        BMessage message('KEEP');
        QCOMPARE(BMessenger(looper).SendMessage(&message, &reply, 50000, 50000), B_TIMED_OUT);
        if (!running)
            looper->Run();
        QTest::qWait(50);
        QCOMPARE(looper->Count(), size_t(delivered ? 1 : 0));
        looper->Quit();
    }

    void sendingToAGoneLooperFails()
    {
        auto* looper = new RecordingLooper;
        BMessenger messenger(looper);
        looper->Quit();
        QVERIFY(!messenger.IsValid());
        QCOMPARE(messenger.SendMessage('SLNT'), B_BAD_PORT_ID);
    }

    void blockedLooperReceivesNothingWhileOthersWork()
    {
        // The GUI thread ends up inside the blocked handler's nested wait, so a worker drives
        // the test and releases the block.
        auto* blocked = new RecordingLooper;
        auto* other = new RecordingLooper;
        blocked->Run();
        other->Run();
        std::atomic<bool> otherServed { false };
        std::atomic<size_t> blockedMeanwhile { 99 };
        std::thread driver([&] {
            blocked->PostMessage('WAIT');
            WaitFor([&] { return blocked->Count() == 1; });
            blocked->PostMessage('SLNT');
            other->PostMessage('SLNT');
            otherServed = WaitFor([&] { return other->Count() == 1; });
            snooze(50000);
            blockedMeanwhile = blocked->Count();
            blocked->released = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(blocked->Count(), size_t(2), kTimeout);
        driver.join();
        QVERIFY(otherServed.load());
        QCOMPARE(blockedMeanwhile.load(), size_t(1));
        blocked->Quit();
        other->Quit();
    }

    void workerBlockingOnTheGuiThreadWhileItWaitsForThatWorker()
    {
        // The GUI thread, inside a handler, waits for a worker; the worker meanwhile needs
        // the GUI thread (as an alert's Go does) and then the looper's lock. Neither may
        // wait for ever.
        std::atomic<bool> ranOnGui { false };
        std::atomic<bool> locked { false };
        auto* looper = new RecordingLooper;
        looper->Run();
        struct Context {
            std::atomic<bool>* ranOnGui;
            std::atomic<bool>* locked;
            BLooper* looper;
        } context { &ranOnGui, &locked, looper };
        thread_id worker = spawn_thread(
            [](void* data) -> int32 {
                auto* context = static_cast<Context*>(data);
                kit_run_on_gui_thread([context] { *context->ranOnGui = kit_is_gui_thread(); });
                if (context->looper->Lock()) {
                    *context->locked = true;
                    context->looper->Unlock();
                }
                return 7;
            },
            "alerting worker", B_NORMAL_PRIORITY, &context);
        QVERIFY(worker > 0);

        std::atomic<bool> done { false };
        status_t exitValue = 0;
        kit_run_on_gui_thread([&] {
            // As a handler would: the GUI thread holds the lock while it waits.
            looper->Lock();
            resume_thread(worker);
            kit_wait_for_thread(worker, &exitValue);
            looper->Unlock();
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), kTimeout);
        QVERIFY(ranOnGui.load());
        QVERIFY(locked.load());
        QCOMPARE(exitValue, 7);
        looper->Quit();
    }

    void lockFromWorkerWaitsForTheGuiThread()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        QVERIFY(looper->Lock());
        QVERIFY(looper->IsLocked());
        std::atomic<int> state { 0 };
        std::thread worker([&] {
            state = looper->LockWithTimeout(20000) == B_TIMED_OUT ? 1 : 2;
            if (looper->Lock()) {
                state = 3;
                looper->Unlock();
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(state.load(), 1, kTimeout);
        looper->Unlock();
        QTRY_COMPARE_WITH_TIMEOUT(state.load(), 3, kTimeout);
        worker.join();
        looper->Quit();
    }

    void applicationQuitEndsRun()
    {
        QTimer::singleShot(0, [] { be_app->PostMessage(B_QUIT_REQUESTED); });
        QVERIFY(fApp->Run() > 0);
    }

private:
    BApplication* fApp = nullptr;
};

QTEST_MAIN(LooperTest)
#include "LooperTest.moc"
