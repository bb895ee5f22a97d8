// BHandler: something that can receive messages. A handler belongs to at most one looper,
// which does not own it (a window owns its views through the view tree, not as handlers).
#pragma once

#include <SupportDefs.h>

#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Called for each message this handler is the target of. The default passes the message
    // to the next handler; at the end of the chain a message whose sender waits for a reply
    // is answered with B_MESSAGE_NOT_UNDERSTOOD.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const;
    void SetName(const char* name);
    const char* Name() const;

    virtual void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const;

    // Lock the looper this handler belongs to; false when it has none or it went away.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

    // A process-wide number that stays unique for the handler's life; messengers keep it
    // instead of a pointer, so a message to a deleted handler is refused, not delivered.
    int32 Token() const { return fToken; }

private:
    friend class BLooper;

    std::string fName;
    BLooper* fLooper = nullptr;
    BHandler* fNextHandler = nullptr;
    int32 fToken = -1;
};
