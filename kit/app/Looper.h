// BLooper: a handler with a message queue of its own. Loopers do not run threads of their
// own: every queue is drained on the GUI thread, one message at a time, in posting order
// (see the threading notes in LooperPrivate.h). A looper owns the messages in its queue and
// deletes itself when it quits; it does not own the handlers added to it.
#pragma once

#include <AppDefs.h>
#include <Handler.h>
#include <OS.h>

#include <memory>
#include <vector>

class BMessage;
class BMessenger;
struct LooperQueue;

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    ~BLooper() override;

    void MessageReceived(BMessage* message) override;

    // Hands one message to its handler; override to see every message before the handlers
    // do. B_QUIT_REQUESTED is answered here: QuitRequested() and, when it agrees, Quit().
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual bool QuitRequested();

    // Ends the looper: messages still queued are dropped and the object is deleted. Called
    // while one of its messages is handled, the deletion waits until that handling ends.
    virtual void Quit();

    // Starts delivering queued messages. Returns the id of the thread that runs the queues
    // (the GUI thread).
    virtual thread_id Run();

    // Posting is safe from any thread. The looper takes ownership of nothing: each form
    // queues a copy. With a null handler the message goes to the preferred handler (or the
    // looper itself).
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

    // The message being handled; owned by the looper, valid until the handler returns.
    BMessage* CurrentMessage() const;
    // Takes the current message away from the looper; the caller must delete it.
    BMessage* DetachCurrentMessage();

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;
    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // On the GUI thread Lock is immediate and re-entrant. On another thread it waits until
    // the GUI thread is between messages, and holds every looper off until Unlock.
    bool Lock();
    void Unlock();
    status_t LockWithTimeout(bigtime_t timeout);
    bool IsLocked() const;
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const;
    team_id Team() const;
    bool IsMessageWaiting() const;

    static BLooper* LooperForThread(thread_id thread);

protected:
    // Kit-private: the queue and its bookkeeping, shared with the dispatcher.
    LooperQueue* Queue() const { return fQueue.get(); }

private:
    friend class BApplication;
    friend class BWindow;
    friend class BMessenger;
    friend struct LooperDispatcher;

    status_t PostCopy(const BMessage& message, BHandler* handler, const BMessenger* replyTo);
    // Quit's work on the GUI thread: deletes the looper now, or once the code lower on the
    // GUI thread's stack that still uses it is done with it.
    void FinishQuit();

    // Kit-private access to a message's delivery bookkeeping.
    static std::shared_ptr<void>& ReplyChannelOf(BMessage* message);
    static void MarkDelivered(BMessage* message);
    static void SetReplyAddress(BMessage* message, const BMessenger& replyTo);
    static void MarkDropped(BMessage* message);

    std::vector<BHandler*> fHandlers;
    BHandler* fPreferred = nullptr;
    std::shared_ptr<LooperQueue> fQueue;
    BMessage* fCurrentMessage = nullptr;
    bool fRunning = false;
};
