// BInvoker: keeps a message and a messenger and sends copies.

#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : fMessage(message)
{
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target)
    : fMessage(message)
    , fMessenger(target)
{
}

BInvoker::~BInvoker()
{
    // The invoker owns its message; deleting null when none was set does nothing.
    delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
    // Passing the current message again must not delete it, or fMessage would dangle.
    if (message == fMessage)
        return B_OK;
    delete fMessage;
    fMessage = message;
    return B_OK;
}

uint32 BInvoker::Command() const
{
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    if (handler == nullptr && looper == nullptr) {
        fMessenger = BMessenger();
        return B_OK;
    }
    // A handler that belongs to no looper yet cannot be addressed.
    if (handler != nullptr && handler->Looper() == nullptr && looper == nullptr) {
        // The old target is dropped even on failure, so later Invokes have no target.
        fMessenger = BMessenger();
        return B_BAD_VALUE;
    }
    status_t result = B_OK;
    // Any other error is reported by the BMessenger constructor through result, and the messenger
    // is replaced whatever that result is.
    fMessenger = BMessenger(handler, looper, &result);
    return result;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
    fMessenger = messenger;
    return B_OK;
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    return fMessenger.Target(looper);
}

status_t BInvoker::Invoke(BMessage* message)
{
    // Falls back to the invoker's own message; with neither, nothing is sent.
    if (message == nullptr)
        message = fMessage;
    if (message == nullptr)
        return B_BAD_VALUE;
    return fMessenger.SendMessage(message);
}
