// BMessenger: sends messages to a looper by token, and waits for replies; targets in other
// programs are reached through the registrar.

#include <Messenger.h>

#include <Application.h>
#include <Handler.h>
#include <KitWait.h>
#include <Looper.h>
#include <Message.h>

#include "LocalServices.h"
#include "LooperPrivate.h"
#include "Registrar.h"

#include <cstring>
#include <unistd.h>

using namespace kit_private;

// Implements BMessenger, which names a target by looper token and handler token. It also holds a
// team, but only when the target lives in another process. Each local send looks the looper token
// up in the registry and queues a copy, so a messenger to a looper that quit fails with
// B_BAD_PORT_ID instead of reaching a deleted object. Remote sends go through the registrar
// helpers. A waiting send attaches a ReplyTicket that shares a ReplyState with the sender.
// SendReply fills that state, and when the last reference to an unanswered ticket goes, this
// destructor answers B_NO_REPLY and wakes the waiter.
ReplyTicket::~ReplyTicket()
{
    {
        std::lock_guard locker(state->lock);
        if (!state->answered) {
            state->answered = true;
            state->reply = std::make_unique<BMessage>(B_NO_REPLY);
        }
    }
    kit_wake_waiters();
}

BMessenger::BMessenger() = default;

// With a handler, the looper token comes from the handler's own looper, and any looper given must
// be that one. With only a looper, the messenger targets its preferred handler. With neither, the
// messenger stays empty and the result is B_BAD_VALUE.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        BLooper* owner = handler->Looper();
        if (owner == nullptr)
            status = B_BAD_HANDLER;
        else if (looper != nullptr && looper != owner)
            status = B_MISMATCHED_VALUES;
        else {
            fLooperToken = owner->Queue()->token;
            fHandlerToken = handler->Token();
        }
    } else if (looper != nullptr) {
        fLooperToken = looper->Queue()->token;
        fHandlerToken = B_PREFERRED_TOKEN;
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr)
        *result = status;
}

// Tried in order: a local service for the signature, then this application if the signature
// matches ignoring case, then programs the registrar reports running. A team other than this
// process skips the first two.
BMessenger::BMessenger(const char* signature, team_id team, status_t* result)
{
    status_t status = B_BAD_VALUE;
    // A service the kit provides inside the program answers for its signature first.
    if (BLooper* service = FindLocalService(signature);
        service != nullptr && (team < 0 || team == static_cast<team_id>(getpid()))) {
        fLooperToken = service->Queue()->token;
        fHandlerToken = B_PREFERRED_TOKEN;
        status = B_OK;
    } else if (be_app != nullptr && signature != nullptr
        && strcasecmp(signature, be_app->Signature()) == 0
        && (team < 0 || team == static_cast<team_id>(getpid()))) {
        fLooperToken = be_app->Queue()->token;
        fHandlerToken = B_PREFERRED_TOKEN;
        status = B_OK;
    } else if (signature != nullptr) {
        std::vector<RunningApp> running = FindRunningApps(signature, team);
        if (!running.empty()) {
            *this
                = FromRemote(running.front().team, running.front().looperToken, B_PREFERRED_TOKEN);
            status = B_OK;
        } else if (team >= 0 && !FindRunningApps(signature).empty()) {
            status = B_BAD_TEAM_ID;
        }
    }
    if (result != nullptr)
        *result = status;
}

bool BMessenger::operator==(const BMessenger& other) const
{
    // Only tokens and team are compared, so two messengers to the same quit looper still compare
    // equal.
    return fTeam == other.fTeam && fLooperToken == other.fLooperToken
        && fHandlerToken == other.fHandlerToken;
}

bool BMessenger::IsTargetLocal() const
{
    // A negative looper token is the empty messenger; this does not check that the looper still
    // exists.
    return !IsRemote() && fLooperToken >= 0;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    if (IsRemote()) {
        if (looper != nullptr)
            *looper = nullptr;
        return nullptr;
    }
    std::shared_ptr<LooperQueue> queue = FindQueue(fLooperToken);
    BLooper* owner = queue ? queue->looper : nullptr;
    if (looper != nullptr)
        *looper = owner;
    // A preferred-handler messenger gives the looper but no handler.
    if (owner == nullptr || fHandlerToken == B_PREFERRED_TOKEN)
        return nullptr;
    BHandler* handler = FindHandler(fHandlerToken);
    // The handler must still belong to that looper; one moved elsewhere gives null.
    return (handler != nullptr && handler->Looper() == owner) ? handler : nullptr;
}

bool BMessenger::LockTarget() const
{
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
    // Another program's looper cannot be locked from here.
    if (IsRemote())
        return B_BAD_VALUE;
    if (!FindQueue(fLooperToken))
        return B_BAD_PORT_ID;
    // On success the caller is left holding the kit lock.
    if (!KitLockAcquire(timeout == B_INFINITE_TIMEOUT ? -1 : timeout))
        return B_TIMED_OUT;
    // The looper may have gone while we waited.
    std::shared_ptr<LooperQueue> queue = FindQueue(fLooperToken);
    if (!queue || queue->looper == nullptr) {
        // The lock just taken is given back before reporting that the looper is gone.
        KitLockRelease();
        return B_BAD_PORT_ID;
    }
    return B_OK;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
    BMessage message(command);
    return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
    if (replyTo == nullptr)
        return SendMessage(message, BMessenger(), timeout);
    return SendMessage(message, BMessenger(replyTo), timeout);
}

namespace {

bigtime_t ToLimit(bigtime_t timeout)
{
    return timeout == B_INFINITE_TIMEOUT ? -1 : timeout;
}

// The copy that travels to another program, with replyTo (or, without one, the application)
// as its return address.
BMessage RemoteCopy(const BMessage& message, const BMessenger& replyTo)
{
    BMessage copy(message);
    // The return address is written into the copy, never into the caller's message.
    BMessenger address = replyTo.IsValid() ? replyTo : be_app_messenger;
    if (address.IsValid()) {
        SetReplyAddress(copy, address.Team(), address.LooperToken(), address.HandlerToken());
    } else {
        // With neither a reply target nor an application, the copy's return address is cleared.
        SetReplyAddress(copy, -1, -1, B_NULL_TOKEN);
    }
    return copy;
}

} // namespace

status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (IsRemote()) {
        return SendRemote(
            fTeam, fLooperToken, fHandlerToken, RemoteCopy(*message, replyTo), ToLimit(timeout));
    }
    if (!FindQueue(fLooperToken))
        return B_BAD_PORT_ID;
    auto* copy = new BMessage(*message);
    // An ordinary send: any channel or waiting flag copied from the caller's message is removed,
    // so the receiver does not answer a waiter that is not there.
    copy->fReplyChannel.reset();
    copy->fIsSourceWaiting = false;
    if (replyTo.IsValid())
        BLooper::SetReplyAddress(copy, replyTo);
    // Queued to the handler token, or to the preferred handler when the messenger names none.
    return Enqueue(fLooperToken, copy, fHandlerToken, fHandlerToken == B_PREFERRED_TOKEN);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
    BMessage message(command);
    return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(
    BMessage* message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
    if (message == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    if (IsRemote()) {
        return SendRemoteAndWait(fTeam, fLooperToken, fHandlerToken,
            RemoteCopy(*message, BMessenger()), reply, ToLimit(deliveryTimeout),
            ToLimit(replyTimeout));
    }
    std::shared_ptr<LooperQueue> queue = FindQueue(fLooperToken);
    if (!queue)
        return B_BAD_PORT_ID;
    // The looper whose message is being handled would wait for itself for ever.
    if (kit_is_gui_thread() && CurrentDispatch() == queue.get())
        return B_MESSAGE_TO_SELF;

    // The state is shared: the sender keeps it here, and the queued copy's ticket keeps it until
    // that copy is destroyed.
    auto state = std::make_shared<ReplyState>();
    auto* copy = new BMessage(*message);
    copy->fReplyChannel = std::make_shared<ReplyTicket>(state);
    copy->fIsSourceWaiting = true;
    copy->fReplyRequired = true;
    copy->fReplySent = false;
    status_t status
        = Enqueue(fLooperToken, copy, fHandlerToken, fHandlerToken == B_PREFERRED_TOKEN);
    if (status != B_OK)
        return status;

    auto toLimit = [](bigtime_t timeout) { return timeout == B_INFINITE_TIMEOUT ? -1 : timeout; };
    // First stage: wait until the looper has taken the message (delivered) or has already answered
    // it, within deliveryTimeout.
    status = kit_wait_while(
        [&] {
            std::lock_guard locker(state->lock);
            return !state->delivered && !state->answered;
        },
        toLimit(deliveryTimeout));
    // A timeout counts only if the message still has not been taken; the check under the lock lets
    // a delivery that races the timeout win.
    if (status == B_TIMED_OUT) {
        std::lock_guard locker(state->lock);
        if (!state->delivered && !state->answered) {
            // Not taken in time: it must never be delivered late.
            state->cancelled = true;
            return B_TIMED_OUT;
        }
    }
    // Second stage: wait for an answer, either a real one or the B_NO_REPLY set by the ticket's
    // destructor; the latter also returns B_OK.
    status = kit_wait_while(
        [&] {
            std::lock_guard locker(state->lock);
            return !state->answered;
        },
        toLimit(replyTimeout));
    // After a reply timeout the message stays queued or handled, and a later answer lands in a
    // state no one reads.
    if (status == B_TIMED_OUT)
        return B_TIMED_OUT;
    std::lock_guard locker(state->lock);
    *reply = *state->reply;
    return B_OK;
}

bool BMessenger::IsValid() const
{
    // A remote messenger is valid while its team is alive; the looper there is not checked.
    if (IsRemote())
        return IsRemoteAlive(fTeam);
    std::shared_ptr<LooperQueue> queue = FindQueue(fLooperToken);
    if (!queue)
        return false;
    if (fHandlerToken == B_PREFERRED_TOKEN)
        return true;
    // The handler token is only checked to exist, not to still belong to this looper.
    return FindHandler(fHandlerToken) != nullptr;
}

team_id BMessenger::Team() const
{
    if (IsRemote())
        return fTeam;
    // A local messenger reports this process as its team only while valid, and -1 otherwise.
    return IsValid() ? static_cast<team_id>(getpid()) : -1;
}

BMessenger BMessenger::FromTokens(int32 looperToken, int32 handlerToken)
{
    BMessenger messenger;
    messenger.fLooperToken = looperToken;
    messenger.fHandlerToken = handlerToken;
    return messenger;
}

BMessenger BMessenger::FromRemote(team_id team, int32 looperToken, int32 handlerToken)
{
    BMessenger messenger = FromTokens(looperToken, handlerToken);
    // For this process's own id the team stays unset, so the messenger is local; an item written
    // here and read back by FindMessenger gives a local messenger.
    if (team != static_cast<team_id>(getpid()))
        messenger.fTeam = team;
    return messenger;
}
