// The recording window and Settle.

#include "RecordingWindow.h"

#include <Looper.h>
#include <Messenger.h>

#include <algorithm>
#include <utility>

namespace test_support {

// Always a titled window; keep is moved in, so a default, empty filter stays empty and every
// message other than the Settle marker is kept.
RecordingWindow::RecordingWindow(BRect frame, const char* title, uint32 flags, Filter keep)
    : BWindow(frame, title, B_TITLED_WINDOW, flags)
    , fKeep(std::move(keep))
{
}

void RecordingWindow::MessageReceived(BMessage* message)
{
    // The Settle marker is never kept: it falls through to BWindow, which answers it, so Settle
    // gets its reply and the marker never shows in received or Count.
    if (message->what != kMsgSettle && (!fKeep || fKeep(message->what))) {
        received.push_back(*message);
        return;
    }
    BWindow::MessageReceived(message);
}

int RecordingWindow::Count(uint32 what) const
{
    return static_cast<int>(std::count_if(received.begin(), received.end(),
        [what](const BMessage& message) { return message.what == what; }));
}

// timeoutMs is turned into microseconds and serves as both the delivery and the reply timeout; the
// default 5000 gives 5000000.
bool Settle(BLooper* looper, int timeoutMs)
{
    BMessage marker(kMsgSettle);
    BMessage reply;
    const bigtime_t timeout = static_cast<bigtime_t>(timeoutMs) * 1000;
    return BMessenger(nullptr, looper).SendMessage(&marker, &reply, timeout, timeout) == B_OK;
}

} // namespace test_support
