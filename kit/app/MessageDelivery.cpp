// The application kit's half of BMessage: replies and return addresses. Replies to a sender
// that waits travel through the message's reply channel; others are posted to the reply
// address, or to the application when the sender gave none.

#include <Message.h>

#include <Application.h>
#include <KitWait.h>
#include <Messenger.h>

#include "LooperPrivate.h"

#include <unistd.h>

using namespace kit_private;

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    BMessage reply(command);
    return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
    if (replyTo == nullptr)
        return SendReply(reply, BMessenger(), timeout);
    return SendReply(reply, BMessenger(replyTo), timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout)
{
    if (reply == nullptr)
        return B_BAD_VALUE;
    if (fReplySent)
        return B_DUPLICATE_REPLY;
    if (!fWasDelivered)
        return B_BAD_REPLY;

    auto copy = std::make_unique<BMessage>(*reply);
    copy->fIsReply = true;
    copy->fReplyChannel.reset();
    copy->fIsSourceWaiting = false;
    copy->fOriginal = std::make_unique<BMessage>(what);
    if (replyTo.IsValid()) {
        copy->fReplyPort = replyTo.LooperToken();
        copy->fReplyTarget = replyTo.HandlerToken();
        copy->fReplyPreferred = replyTo.HandlerToken() == B_PREFERRED_TOKEN;
    }

    if (fReplyChannel) {
        auto* ticket = static_cast<ReplyTicket*>(fReplyChannel.get());
        {
            std::lock_guard locker(ticket->state->lock);
            if (ticket->state->answered)
                return B_DUPLICATE_REPLY;
            copy->fWasDelivered = true;
            ticket->state->reply = std::move(copy);
            ticket->state->answered = true;
        }
        fReplySent = true;
        kit_wake_waiters();
        return B_OK;
    }

    status_t status;
    if (fReplyTeam >= 0 && fReplyTeam != static_cast<team_id>(getpid())) {
        // The sender is another program, which does not wait: the reply travels to its
        // return address there.
        status = ReturnAddress().SendMessage(copy.get(), replyTo, timeout);
    } else if (fReplyPort >= 0) {
        status = Enqueue(fReplyPort, copy.release(), fReplyTarget, fReplyPreferred);
    } else if (be_app != nullptr) {
        status = Enqueue(be_app_messenger.LooperToken(), copy.release(), B_PREFERRED_TOKEN, true);
    } else {
        status = B_BAD_REPLY;
    }
    if (status == B_OK)
        fReplySent = true;
    return status;
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
    BMessage reply(command);
    return SendReply(&reply, replyToReply);
}

status_t BMessage::SendReply(
    BMessage* reply, BMessage* replyToReply, bigtime_t sendTimeout, bigtime_t replyTimeout)
{
    if (reply == nullptr || replyToReply == nullptr)
        return B_BAD_VALUE;
    if (fReplySent)
        return B_DUPLICATE_REPLY;
    if (!fWasDelivered)
        return B_BAD_REPLY;
    if (fReplyChannel) {
        // The reply carries a channel of its own, so the sender can answer it in turn.
        auto* ticket = static_cast<ReplyTicket*>(fReplyChannel.get());
        auto state = std::make_shared<ReplyState>();
        auto copy = std::make_unique<BMessage>(*reply);
        copy->fIsReply = true;
        copy->fWasDelivered = true;
        copy->fIsSourceWaiting = true;
        copy->fReplyChannel = std::make_shared<ReplyTicket>(state);
        {
            std::lock_guard locker(ticket->state->lock);
            if (ticket->state->answered)
                return B_DUPLICATE_REPLY;
            ticket->state->reply = std::move(copy);
            ticket->state->answered = true;
        }
        fReplySent = true;
        kit_wake_waiters();
        status_t status = kit_wait_while(
            [&] {
                std::lock_guard locker(state->lock);
                return !state->answered;
            },
            replyTimeout < 0 || replyTimeout == B_INFINITE_TIMEOUT ? -1 : replyTimeout);
        if (status != B_OK)
            return status;
        std::lock_guard locker(state->lock);
        *replyToReply = *state->reply;
        return B_OK;
    }
    BMessenger target = ReturnAddress();
    if (!target.IsValid())
        return B_BAD_REPLY;
    BMessage copy(*reply);
    copy.fIsReply = true;
    status_t status = target.SendMessage(&copy, replyToReply,
        sendTimeout < 0 ? B_INFINITE_TIMEOUT : sendTimeout,
        replyTimeout < 0 ? B_INFINITE_TIMEOUT : replyTimeout);
    if (status == B_OK)
        fReplySent = true;
    return status;
}

BMessenger BMessage::ReturnAddress() const
{
    if (fReplyPort >= 0 && fReplyTeam >= 0 && fReplyTeam != static_cast<team_id>(getpid()))
        return BMessenger::FromRemote(
            fReplyTeam, fReplyPort, fReplyPreferred ? B_PREFERRED_TOKEN : fReplyTarget);
    if (fReplyPort >= 0)
        return BMessenger::FromTokens(
            fReplyPort, fReplyPreferred ? B_PREFERRED_TOKEN : fReplyTarget);
    if (be_app != nullptr && !fReplyChannel)
        return be_app_messenger;
    return BMessenger();
}
