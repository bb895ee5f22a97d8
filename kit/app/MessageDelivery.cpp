// The application kit's half of BMessage: replies and return addresses. Replies to a sender
// that waits travel through the message's reply channel; others are posted to the reply
// address, or to the application when the sender gave none.

#include <Message.h>

#include <Application.h>
#include <KitWait.h>
#include <Messenger.h>

#include <MessageFormat.h>

#include "LooperPrivate.h"

#include <unistd.h>

#include <cstring>

using namespace kit_private;

// Implements the reply side of BMessage and its messenger fields. A reply is a copy of the
// caller's message, marked as a reply and carrying the answered command in fOriginal. Where it
// goes depends on how the message came. If the sender waits, it goes through the message's reply
// channel. Otherwise it goes to another program through the return address, to a local looper's
// queue by token, or to the application's preferred handler. fReplySent lets each message be
// answered once, and only a message marked delivered can be answered. A messenger item is three
// int32 words: looper token, handler token and team.
status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
    BMessage reply(command);
    return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t timeout)
{
    // A null replyTo becomes an empty messenger, so the reply gets no return address of its own.
    if (replyTo == nullptr)
        return SendReply(reply, BMessenger(), timeout);
    return SendReply(reply, BMessenger(replyTo), timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout)
{
    if (reply == nullptr)
        return B_BAD_VALUE;
    // Answering twice is refused here, and a message never marked delivered cannot be answered at
    // all.
    if (fReplySent)
        return B_DUPLICATE_REPLY;
    if (!fWasDelivered)
        return B_BAD_REPLY;

    auto copy = std::make_unique<BMessage>(*reply);
    copy->fIsReply = true;
    // The copy must not inherit the original's channel or waiting flag, or its receiver would
    // believe a sender waits on it.
    copy->fReplyChannel.reset();
    copy->fIsSourceWaiting = false;
    // fOriginal keeps only the command being answered, not the original's fields.
    copy->fOriginal = std::make_unique<BMessage>(what);
    if (replyTo.IsValid()) {
        copy->fReplyPort = replyTo.LooperToken();
        copy->fReplyTarget = replyTo.HandlerToken();
        copy->fReplyPreferred = replyTo.HandlerToken() == B_PREFERRED_TOKEN;
    }

    // The sender waits: the reply is stored in the shared state under its lock, and if answered is
    // already set this reply is refused as a duplicate.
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
        // Wakes the sender's kit_wait_while so it sees the answer now, not at its next periodic
        // check.
        kit_wake_waiters();
        return B_OK;
    }

    status_t status;
    // A negative or infinite timeout becomes -1, meaning no limit; a timeout of 5000 stays 5000
    // microseconds.
    bigtime_t limit = timeout < 0 || timeout == B_INFINITE_TIMEOUT ? -1 : timeout;
    if (fReplyTeam >= 0 && fReplyTeam != static_cast<team_id>(getpid())) {
        // The sender is another program, which does not wait: the reply travels to its
        // return address there.
        status = ReturnAddress().SendMessage(copy.get(), replyTo, timeout);
    } else if (fReplyPort >= 0) {
        // The reply goes to a looper in this program, queued straight to its token, for the
        // handler or the preferred handler.
        status = Enqueue(fReplyPort, copy.release(), fReplyTarget, fReplyPreferred, limit);
    } else if (be_app != nullptr) {
        // There is no return address, so the application's preferred handler receives the reply.
        status = Enqueue(
            be_app_messenger.LooperToken(), copy.release(), B_PREFERRED_TOKEN, true, limit);
    } else {
        status = B_BAD_REPLY;
    }
    // Only a reply that was actually queued or sent counts; after a failed send the message can
    // still be answered.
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
        // A fresh state for the answer to this reply, which this thread then waits on.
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
        // Waits until the sender answers through the reply's own channel, while the other loopers
        // keep running on the GUI thread. If the reply is dropped unanswered, the ticket's
        // destructor sets B_NO_REPLY, and that is copied back like any answer.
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
    // With no channel, this becomes a waiting send to the return address through the messenger's
    // own send-and-wait path.
    BMessenger target = ReturnAddress();
    if (!target.IsValid())
        return B_BAD_REPLY;
    BMessage copy(*reply);
    copy.fIsReply = true;
    // A negative timeout means no limit for either stage.
    status_t status = target.SendMessage(&copy, replyToReply,
        sendTimeout < 0 ? B_INFINITE_TIMEOUT : sendTimeout,
        replyTimeout < 0 ? B_INFINITE_TIMEOUT : replyTimeout);
    if (status == B_OK)
        fReplySent = true;
    return status;
}

BMessenger BMessage::ReturnAddress() const
{
    // The order matters. A port in another team gives a remote messenger, and a local port gives a
    // token messenger. Only a message with neither a port nor a channel falls back to the
    // application. A message with a channel but no port has no return address.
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

namespace {

// A messenger's item. A target in this program is written with this program's team, so the
// item names the same target wherever it is read.
void MessengerItem(const BMessenger& messenger, char* item)
{
    // The team word is Team(): this process's id for a valid local target, -1 for an invalid one,
    // or the remote team.
    int32 words[3] = { messenger.LooperToken(), messenger.HandlerToken(), messenger.Team() };
    static_assert(sizeof(words) == kit_message_format::kMessengerItemSize);
    std::memcpy(item, words, sizeof(words));
}

} // namespace

status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
    char item[kit_message_format::kMessengerItemSize];
    MessengerItem(messenger, item);
    return AddItem(name, B_MESSENGER_TYPE, item, sizeof(item), true);
}

status_t BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
    return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
    if (messenger == nullptr)
        return B_BAD_VALUE;
    const void* data = nullptr;
    size_t size = 0;
    status_t status = FindItem(name, B_MESSENGER_TYPE, index, &data, &size);
    if (status != B_OK)
        return status;
    // An item shorter than three words cannot be read.
    if (size < kit_message_format::kMessengerItemSize)
        return B_BAD_DATA;
    int32 words[3];
    std::memcpy(words, data, sizeof(words));
    // A target of this program's team comes back as a local messenger.
    *messenger = BMessenger::FromRemote(words[2], words[0], words[1]);
    return B_OK;
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
    return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
    char item[kit_message_format::kMessengerItemSize];
    MessengerItem(messenger, item);
    return ReplaceItem(name, B_MESSENGER_TYPE, index, item, sizeof(item));
}
