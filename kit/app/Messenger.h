// BMessenger: an address for messages, a looper and optionally one of its handlers, in this
// program or in another kit program of the same user (reached through the registrar). It
// holds numbers, not pointers, so it stays safe to use after its target is gone: sending
// then fails with B_BAD_PORT_ID (the looper or program is gone) or B_MISMATCHED_VALUES (the
// handler is).
#pragma once

#include <AppDefs.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    BMessenger();
    // A messenger to handler (in its looper) or, with a null handler, to looper's preferred
    // handler. result, when given, tells whether the target was valid.
    BMessenger(
        const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    // A messenger to a running application by signature: a service the kit runs inside this
    // program under that signature, this program's own application, or another running kit
    // program (with a team, that one; else the one that started first). B_BAD_VALUE when
    // none runs, B_BAD_TEAM_ID when the team runs something else.
    explicit BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
    BMessenger(const BMessenger& other) = default;
    BMessenger& operator=(const BMessenger& other) = default;
    ~BMessenger() = default;

    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

    bool IsTargetLocal() const;
    // The target handler (null for the preferred handler) and its looper; only meaningful
    // while the caller keeps the looper from going away (LockTarget).
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;

    // Sends a copy of message; the caller keeps the original. replyTo receives the reply,
    // if any (none given: replies go to the application).
    status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
        bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(
        BMessage* message, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT) const;

    // Sends and waits for the reply, which is stored in reply. A target that never answers
    // gets B_NO_REPLY as reply when the message is deleted unanswered. The delivery time-out
    // bounds the wait until the target's looper takes the message, the reply time-out the
    // wait after that; both give B_TIMED_OUT. On the GUI thread the wait runs the other
    // loopers meanwhile (see kit_wait_while).
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
        bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
        bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

    bool IsValid() const;
    team_id Team() const;

    // Kit-private: the target's numbers.
    int32 LooperToken() const { return fLooperToken; }
    int32 HandlerToken() const { return fHandlerToken; }
    static BMessenger FromTokens(int32 looperToken, int32 handlerToken);
    // Kit-private: a target in another program; a team of this program gives a local one.
    static BMessenger FromRemote(team_id team, int32 looperToken, int32 handlerToken);

private:
    bool IsRemote() const { return fTeam >= 0; }

    // The team of a target in another program; -1 for one in this program.
    team_id fTeam = -1;
    int32 fLooperToken = -1;
    // B_PREFERRED_TOKEN: the looper's preferred handler.
    int32 fHandlerToken = -2;
};
