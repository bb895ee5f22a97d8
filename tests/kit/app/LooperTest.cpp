// Loopers and messengers on the GUI thread: posting order, posting from other threads,
// queues that hold fast workers back, replies with their time-outs, pulses during a flood,
// and the nested waits and quits that must neither dead-lock nor touch a deleted looper.

#include <Application.h>
#include <KitWait.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include "FlatMessageBuilder.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTimeout = 5000;

// Records the codes it receives; answers 'ASK?' with 'ANS!'.
class RecordingLooper : public BLooper {
public:
    explicit RecordingLooper(int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY)
        : BLooper("recorder", B_NORMAL_PRIORITY, capacity)
    {
    }

    ~RecordingLooper() override
    {
        if (gone != nullptr)
            *gone = true;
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
        } else if (message->what == 'RELS' && releases != nullptr) {
            *releases = true;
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
    // Set by 'RELS', when given.
    std::atomic<bool>* releases = nullptr;
    std::vector<int32> indexes;
    std::atomic<bool> released { false };
    std::unique_ptr<BMessage> kept;
    std::atomic<bool>* gone = nullptr;
};

// On 'SEND', sends 'ASK?' to target and waits for the answer, holding the target's lock
// meanwhile when told to; records what the send returned.
class SendingLooper : public BLooper {
public:
    SendingLooper(BLooper* target, bool lockTarget)
        : BLooper("sender")
        , fTarget(target)
        , fLockTarget(lockTarget)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != 'SEND') {
            BLooper::MessageReceived(message);
            return;
        }
        if (fLockTarget)
            fTarget->Lock();
        BMessage question('ASK?');
        BMessage reply;
        // Bounded, so that a send that is never answered fails the test instead of hanging it.
        status = BMessenger(fTarget).SendMessage(&question, &reply, 3000000, 3000000);
        if (fLockTarget)
            fTarget->Unlock();
        sent = true;
    }

    std::atomic<status_t> status { B_OK };
    std::atomic<bool> sent { false };

private:
    BLooper* fTarget;
    bool fLockTarget;
};

// Counts its pulses.
class PulseView : public BView {
public:
    PulseView()
        : BView(BRect(0, 0, 10, 10), "pulse", B_FOLLOW_NONE, B_PULSE_NEEDED)
    {
    }
    void Pulse() override { pulses++; }
    std::atomic<int> pulses { 0 };
};

// The application of the tests: counts its pulses and 'FLOD' messages, forwards these to a
// window, and quits on 'DONE'.
class TestApplication : public BApplication {
public:
    TestApplication()
        : BApplication("application/x-vnd.kit-looper-test")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case 'FLOD':
            if (forwardTo != nullptr)
                forwardTo->PostMessage(message);
            break;
        case 'DONE':
            Quit();
            break;
        default:
            BApplication::MessageReceived(message);
            break;
        }
    }

    void Pulse() override { pulses++; }

    std::atomic<int> pulses { 0 };
    BLooper* forwardTo = nullptr;
};

// A window whose QuitRequested waits in a nested loop, as one that asks "save changes?"
// does, the first time it is asked.
class AskingWindow : public BWindow {
public:
    struct Probe {
        std::atomic<int> asked { 0 };
        std::atomic<bool> answered { false };
        std::atomic<int> deleted { 0 };
    };

    explicit AskingWindow(Probe* probe)
        : BWindow(BRect(10, 10, 110, 60), "asking", B_TITLED_WINDOW, 0)
        , fProbe(probe)
    {
    }
    ~AskingWindow() override { fProbe->deleted++; }

    bool QuitRequested() override
    {
        // The probe lives outside, so that this stays sound even if the window were gone.
        Probe* probe = fProbe;
        if (probe->asked++ == 0)
            kit_wait_while([probe] { return !probe->answered.load(); });
        return true;
    }

private:
    Probe* fProbe;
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
    void initTestCase() { fApp = new TestApplication; }
    void cleanupTestCase() { delete fApp; }

    void deliversInPostingOrderFromManyThreads()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        constexpr int kThreads = 4;
        constexpr int kPerThread = 200;
        std::vector<std::thread> threads;
        std::atomic<int> finished { 0 };
        for (int thread = 0; thread < kThreads; thread++) {
            threads.emplace_back([looper, thread, &finished] {
                for (int index = 0; index < kPerThread; index++) {
                    BMessage message('T000' + static_cast<uint32>(thread));
                    message.AddInt32("index", index);
                    looper->PostMessage(&message);
                }
                finished++;
            });
        }
        // More than the queue holds: the posters wait for room while the GUI thread drains.
        QTRY_COMPARE_WITH_TIMEOUT(finished.load(), kThreads, kTimeout);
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

    void aNestedWaitLeavesTheOtherReadyLoopersRunning()
    {
        // Two loopers become ready in the same turn of the dispatcher; the first waits, in a
        // nested wait, for the second to handle its message. Nothing else wakes the GUI
        // thread: the nested loop must drain the rest of the ready list by itself.
        auto* waiting = new RecordingLooper;
        auto* other = new RecordingLooper;
        other->releases = &waiting->released;
        waiting->Run();
        other->Run();
        std::atomic<bool> rescued { false };
        // Only so that a failure cannot hang the run.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [waiting, &rescued] {
            rescued = !waiting->released.load();
            waiting->released = true;
        });
        rescue.start(3000);
        waiting->PostMessage('WAIT');
        other->PostMessage('RELS');
        QTRY_COMPARE_WITH_TIMEOUT(waiting->Count(), size_t(1), kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(other->Count(), size_t(1), kTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(waiting->released.load(), kTimeout);
        rescue.stop();
        QVERIFY(!rescued.load());
        for (RecordingLooper* looper : { waiting, other }) {
            looper->Lock();
            looper->Quit();
        }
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
        // A message posted after it arrives after it, if at all.
        looper->PostMessage('SLNT');
        QTRY_VERIFY_WITH_TIMEOUT(
            looper->Count() > 0 && looper->Received().back() == 'SLNT', kTimeout);
        const std::vector<uint32> expected
            = delivered ? std::vector<uint32> { 'KEEP', 'SLNT' } : std::vector<uint32> { 'SLNT' };
        QCOMPARE(looper->Received(), expected);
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

    // A messenger carried in a message and read back after flattening still reaches its
    // looper; one whose looper has gone, or an empty one, comes back unusable.
    void messengersSurviveFlattening()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        auto* gone = new RecordingLooper;
        BMessenger goneMessenger(gone);
        gone->Quit();

        BMessage message('CARY');
        QCOMPARE(message.AddMessenger("target", BMessenger(looper)), B_OK);
        QCOMPARE(message.AddMessenger("target", goneMessenger), B_OK);
        QCOMPARE(message.AddMessenger("empty", BMessenger()), B_OK);
        QVERIFY(message.HasMessenger("target", 1));
        std::string flat(static_cast<size_t>(message.FlattenedSize()), '\0');
        QCOMPARE(message.Flatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
        BMessage copy;
        QCOMPARE(copy.Unflatten(flat.data()), B_OK);

        BMessenger found;
        QCOMPARE(copy.FindMessenger("target", &found), B_OK);
        QVERIFY(found == BMessenger(looper));
        QVERIFY(found.IsTargetLocal());
        BMessage question('ASK?');
        question.AddInt32("value", 4);
        BMessage reply;
        QCOMPARE(found.SendMessage(&question, &reply), B_OK);
        QCOMPARE(reply.FindInt32("value"), 8);
        QVERIFY(found.LockTarget());
        looper->Unlock();

        QCOMPARE(copy.FindMessenger("target", 1, &found), B_OK);
        QVERIFY(!found.IsValid());
        QCOMPARE(found.SendMessage('SLNT'), B_BAD_PORT_ID);
        QCOMPARE(copy.FindMessenger("empty", &found), B_OK);
        QVERIFY(!found.IsValid());
        QCOMPARE(copy.FindMessenger("target", 2, &found), B_BAD_INDEX);
        QCOMPARE(copy.FindMessenger("what", &found), B_NAME_NOT_FOUND);

        QCOMPARE(copy.ReplaceMessenger("empty", BMessenger(looper)), B_OK);
        QCOMPARE(copy.FindMessenger("empty", &found), B_OK);
        QVERIFY(found == BMessenger(looper));
        looper->Quit();
    }

    // Items written by another writer: either byte order, longer items (their first three
    // words count), and a team of another program, whose looper is out of reach.
    void messengerItemsFromOtherWriters()
    {
        auto* looper = new RecordingLooper;
        looper->Run();
        const auto looperToken = static_cast<uint32_t>(BMessenger(looper).LooperToken());
        const auto handlerToken = static_cast<uint32_t>(BMessenger(looper).HandlerToken());
        const auto self = static_cast<uint32_t>(getpid());
        const auto other = static_cast<uint32_t>(getppid());
        for (bool bigEndian : { false, true }) {
            auto item
                = [bigEndian, handlerToken](uint32_t looperWord, uint32_t team, int padding = 0) {
                      return flat::U32(looperWord, bigEndian) + flat::U32(handlerToken, bigEndian)
                          + flat::U32(team, bigEndian) + QByteArray(padding, '\0');
                  };
            flat::Field here { 'MSNG', "here", { item(looperToken, self) } };
            flat::Field longer { 'MSNG', "longer", { item(looperToken, self, 12) } };
            flat::Field there { 'MSNG', "there", { item(looperToken, other) } };
            flat::Field cut { 'MSNG', "cut", { item(looperToken, self).left(8) } };
            QByteArray bytes = flat::Message('CARY', { here, longer, there, cut }, bigEndian);
            BMessage message;
            QCOMPARE(message.Unflatten(bytes.constData()), B_OK);

            BMessenger found;
            QCOMPARE(message.FindMessenger("here", &found), B_OK);
            QVERIFY(found == BMessenger(looper));
            QCOMPARE(message.FindMessenger("longer", &found), B_OK);
            QVERIFY(found == BMessenger(looper));
            QCOMPARE(message.FindMessenger("there", &found), B_OK);
            QVERIFY(!found.IsTargetLocal());
            QCOMPARE(found.Team(), static_cast<team_id>(other));
            QVERIFY(!found.LockTarget());
            BLooper* owner = looper;
            QCOMPARE(found.Target(&owner), nullptr);
            QCOMPARE(owner, nullptr);
            QCOMPARE(message.FindMessenger("cut", &found), B_BAD_DATA);
        }
        looper->Quit();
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

    void workersWaitForRoomAndTheGuiThreadNever()
    {
        constexpr int kCapacity = 10;
        auto* looper = new RecordingLooper(kCapacity);
        looper->Run();
        std::atomic<int> posted { 0 };
        std::thread worker([&] {
            for (int index = 0; index < 3 * kCapacity; index++) {
                looper->PostMessage('SLNT');
                posted++;
            }
        });
        // The GUI thread handles nothing meanwhile: the worker stops at the capacity.
        snooze(100000);
        int heldAt = posted.load();
        // Posts from the GUI thread itself never wait, even past the capacity.
        for (int index = 0; index < 2 * kCapacity; index++)
            QCOMPARE(looper->PostMessage('SLNT'), B_OK);
        QTRY_COMPARE_WITH_TIMEOUT(posted.load(), 3 * kCapacity, kTimeout);
        worker.join();
        QCOMPARE(heldAt, kCapacity);
        QTRY_COMPARE_WITH_TIMEOUT(looper->Count(), size_t(5 * kCapacity), kTimeout);
        looper->Quit();
    }

    void sendingToAFullQueueHonoursTheTimeOut_data()
    {
        QTest::addColumn<bigtime_t>("timeout");
        QTest::addColumn<bool>("withReply");
        QTest::addColumn<status_t>("expected");
        QTest::newRow("no wait") << bigtime_t(0) << false << status_t(B_WOULD_BLOCK);
        QTest::newRow("bounded wait") << bigtime_t(20000) << false << status_t(B_TIMED_OUT);
        QTest::newRow("waiting for a reply") << bigtime_t(20000) << true << status_t(B_TIMED_OUT);
    }

    void sendingToAFullQueueHonoursTheTimeOut()
    {
        QFETCH(bigtime_t, timeout);
        QFETCH(bool, withReply);
        QFETCH(status_t, expected);
        constexpr int kCapacity = 2;
        auto* looper = new RecordingLooper(kCapacity);
        looper->Run();
        status_t status = B_ERROR;
        // The GUI thread drains nothing until the worker is done.
        std::thread worker([&] {
            BMessenger messenger(looper);
            for (int index = 0; index < kCapacity; index++)
                messenger.SendMessage('SLNT');
            BMessage message('SLNT');
            BMessage reply;
            status = withReply
                ? messenger.SendMessage(&message, &reply, timeout)
                : messenger.SendMessage(&message, static_cast<BHandler*>(nullptr), timeout);
        });
        worker.join();
        QCOMPARE(status, expected);
        QTRY_COMPARE_WITH_TIMEOUT(looper->Count(), size_t(kCapacity), kTimeout);
        looper->Quit();
    }

    void handlerWaitingForAWorkerTakesItsPostsPastCapacity()
    {
        // The worker fills the queue and waits for room; the first message parks the looper
        // in a wait for that very worker, which must then post the rest without room.
        constexpr int kCapacity = 5;
        auto* looper = new RecordingLooper(kCapacity);
        looper->Run();
        std::atomic<bool> finished { false };
        std::thread worker([&] {
            looper->PostMessage('WAIT');
            for (int index = 0; index < 4 * kCapacity; index++)
                looper->PostMessage('SLNT');
            looper->released = true;
            finished = true;
        });
        snooze(50000);
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), kTimeout);
        worker.join();
        QTRY_COMPARE_WITH_TIMEOUT(looper->Count(), size_t(4 * kCapacity + 1), kTimeout);
        looper->Quit();
    }

    void quitRequestedWaitingInANestedLoopKeepsItsWindow()
    {
        // The application asks the window, whose QuitRequested waits for the user; meanwhile
        // the window is asked to quit again. It must not go while its QuitRequested waits,
        // and goes exactly once when the application quits it.
        AskingWindow::Probe probe;
        auto* window = new AskingWindow(&probe);
        window->Show();
        BMessenger messenger(window);
        std::atomic<int> deletedMeanwhile { -1 };
        std::jthread driver([&] {
            WaitFor([&] { return probe.asked.load() == 1; });
            messenger.SendMessage(B_QUIT_REQUESTED);
            snooze(50000);
            deletedMeanwhile = probe.deleted.load();
            probe.answered = true;
        });
        bool agreed = fApp->QuitRequested();
        driver.join();
        QVERIFY(agreed);
        QCOMPARE(deletedMeanwhile.load(), 0);
        QCOMPARE(probe.asked.load(), 1);
        QCOMPARE(probe.deleted.load(), 1);
        QVERIFY(!messenger.IsValid());
    }

    void quitGivesBackEveryLevelOfTheLock_data()
    {
        QTest::addColumn<bool>("parked");
        QTest::addColumn<bool>("fromGui");
        QTest::addColumn<bool>("throughMessenger");
        QTest::newRow("worker, parked looper") << true << false << false;
        QTest::newRow("GUI thread, parked looper") << true << true << false;
        QTest::newRow("worker, locked through a messenger") << false << false << true;
    }

    void quitGivesBackEveryLevelOfTheLock()
    {
        QFETCH(bool, parked);
        QFETCH(bool, fromGui);
        QFETCH(bool, throughMessenger);
        auto* looper = new RecordingLooper;
        std::atomic<bool> gone { false };
        looper->gone = &gone;
        looper->Run();
        std::atomic<int> levelsKept { -1 };
        std::atomic<bool> goneWhileParked { false };
        std::atomic<bool> done { false };
        std::jthread driver([&] {
            if (parked) {
                looper->PostMessage('WAIT');
                WaitFor([&] { return looper->Count() == 1; });
            }
            auto lockAndQuit = [&] {
                int32 before = be_app->CountLocks();
                if (throughMessenger)
                    BMessenger(looper).LockTarget();
                else
                    looper->Lock();
                looper->Quit();
                levelsKept = be_app->CountLocks() - before;
                // Lets a level kept by mistake go, so that a failure does not freeze the rest.
                for (int32 level = levelsKept; level > 0; level--)
                    be_app->Unlock();
            };
            if (fromGui)
                kit_run_on_gui_thread(lockAndQuit);
            else
                lockAndQuit();
            if (parked) {
                // A parked looper goes only once its waiting handler returns.
                goneWhileParked = gone.load();
                looper->released = true;
            }
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load() && gone.load(), kTimeout);
        driver.join();
        QCOMPARE(levelsKept.load(), 0);
        QVERIFY(!goneWhileParked.load());
        // Nothing holds the kit lock any more: a worker locks at once.
        status_t locked = B_ERROR;
        std::thread locker([&] {
            locked = be_app->LockWithTimeout(1000000);
            if (locked == B_OK)
                be_app->Unlock();
        });
        locker.join();
        QCOMPARE(locked, B_OK);
    }

    // A worker that quits a looper it holds gives back the lock; the GUI thread, waiting for
    // that lock, may then unlock the looper and so delete it at once. The worker's Quit must
    // have done with the looper by then. Both threads share one processor, so the GUI thread
    // tends to run the moment the lock is free, in the middle of the worker's Quit.
    void aWorkersQuitIsDoneWithTheLooperOnceItGivesTheLockBack()
    {
        cpu_set_t before;
        QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof(before), &before), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof(one), &one), 0);
        for (int round = 0; round < 200; round++) {
            auto* looper = new RecordingLooper;
            std::atomic<bool> gone { false };
            looper->gone = &gone;
            looper->Run();
            std::atomic<bool> locked { false };
            std::atomic<bool> guiWaiting { false };
            std::thread worker([&] {
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                looper->Lock();
                locked = true;
                WaitFor([&] { return guiWaiting.load(); });
                // Lets the GUI thread reach its wait for the lock.
                for (int spin = 0; spin < 1000; spin++)
                    sched_yield();
                looper->Quit();
            });
            QVERIFY(WaitFor([&] { return locked.load(); }));
            guiWaiting = true;
            // Waits for the worker's Quit to give the lock back; the looper is still there,
            // its deletion posted to this thread, which is busy here.
            looper->Lock();
            looper->Unlock();
            worker.join();
            QTRY_VERIFY_WITH_TIMEOUT(gone.load(), kTimeout);
        }
        QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof(before), &before), 0);
    }

    void syncSendThatCanNeverBeAnsweredFailsAtOnce_data()
    {
        QTest::addColumn<bool>("lockTarget");
        // The target waits in a nested loop lower on the GUI thread's stack.
        QTest::newRow("target parked below") << false;
        // The sender holds the target's lock while it would wait.
        QTest::newRow("target locked by the sender") << true;
    }

    void syncSendThatCanNeverBeAnsweredFailsAtOnce()
    {
        QFETCH(bool, lockTarget);
        auto* target = new RecordingLooper;
        auto* sender = new SendingLooper(target, lockTarget);
        target->Run();
        sender->Run();
        std::jthread driver([&] {
            if (!lockTarget) {
                target->PostMessage('WAIT');
                WaitFor([&] { return target->Count() == 1; });
            }
            sender->PostMessage('SEND');
            WaitFor([&] { return sender->sent.load(); });
            target->released = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(sender->sent.load(), 2 * kTimeout);
        driver.join();
        QCOMPARE(sender->status.load(), B_WOULD_BLOCK);
        // The target has not received the question, and answers it later all the same.
        QTRY_COMPARE_WITH_TIMEOUT(target->Count(), size_t(lockTarget ? 0 : 1), kTimeout);
        BMessage question('ASK?');
        question.AddInt32("value", 1);
        BMessage reply;
        QCOMPARE(BMessenger(target).SendMessage(&question, &reply), B_OK);
        QCOMPARE(reply.what, uint32('ANS!'));
        sender->Lock();
        sender->Quit();
        target->Lock();
        target->Quit();
    }

    void pulsesKeepComingDuringAFlood()
    {
        // A worker floods the application, which forwards each message to a shown window;
        // both keep getting their pulses while the queues are never empty.
        constexpr int kPulses = 3;
        constexpr int kMostMessages = 50000;
        auto* window = new BWindow(BRect(10, 10, 110, 60), "pulsing", B_TITLED_WINDOW, 0);
        auto* view = new PulseView;
        window->AddChild(view);
        window->SetPulseRate(5000);
        window->Show();
        fApp->forwardTo = window;
        fApp->pulses = 0;
        fApp->SetPulseRate(5000);
        std::atomic<int> posted { 0 };
        std::thread worker([&] {
            BMessage record('FLOD');
            record.AddString("name", "Server");
            record.AddInt16("users", 12);
            while (posted < kMostMessages
                && (fApp->pulses.load() < kPulses || view->pulses.load() < kPulses)) {
                be_app->PostMessage(&record);
                posted++;
            }
            be_app->PostMessage('DONE');
        });
        int viewPulsesBefore = view->pulses.load();
        fApp->Run();
        worker.join();
        fApp->SetPulseRate(0);
        fApp->forwardTo = nullptr;
        QVERIFY2(posted.load() < kMostMessages, "pulses stopped during the flood");
        QVERIFY(fApp->pulses.load() >= kPulses);
        QVERIFY(view->pulses.load() - viewPulsesBefore > 0);
        window->Lock();
        window->Quit();
    }

    void applicationQuitEndsRun()
    {
        QTimer::singleShot(0, [] { be_app->PostMessage(B_QUIT_REQUESTED); });
        QVERIFY(fApp->Run() > 0);
    }

private:
    TestApplication* fApp = nullptr;
};

QTEST_MAIN(LooperTest)
#include "LooperTest.moc"
