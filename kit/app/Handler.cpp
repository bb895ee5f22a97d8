// BHandler: a named message receiver with a token the messengers use.

#include <Handler.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

#include "LooperPrivate.h"

// Gives each handler a process-wide token when it is built and gives the token back when it is
// destroyed, after first leaving its looper. The default MessageReceived walks the next-handler
// chain, and at its end answers a sender that waits. The lock helpers act through the looper the
// handler belongs to, so a handler with no looper fails to lock instead of touching a null
// pointer.
BHandler::BHandler(const char* name)
    : fName(name != nullptr ? name : "")
{
    fToken = kit_private::RegisterHandler(this);
}

BHandler::~BHandler()
{
    // Leaving the looper before the token goes keeps the looper's handler list free of a deleted
    // handler.
    if (fLooper != nullptr)
        fLooper->RemoveHandler(this);
    kit_private::UnregisterHandler(fToken);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (fNextHandler != nullptr) {
        fNextHandler->MessageReceived(message);
        return;
    }
    // A message whose what is B_NO_REPLY gets no answer, so a no-reply notice is never answered in
    // turn.
    if (message != nullptr && message->IsSourceWaiting() && message->what != B_NO_REPLY)
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const
{
    return fLooper;
}

void BHandler::SetName(const char* name)
{
    fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const
{
    return fName.c_str();
}

void BHandler::SetNextHandler(BHandler* handler)
{
    fNextHandler = handler;
}

BHandler* BHandler::NextHandler() const
{
    return fNextHandler;
}

bool BHandler::LockLooper()
{
    // Read once into a local, so the null check and the Lock call act on the same pointer.
    BLooper* looper = fLooper;
    return looper != nullptr && looper->Lock();
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    BLooper* looper = fLooper;
    if (looper == nullptr)
        return B_BAD_VALUE;
    return looper->LockWithTimeout(timeout);
}

void BHandler::UnlockLooper()
{
    if (fLooper != nullptr)
        fLooper->Unlock();
}
