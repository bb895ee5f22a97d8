// Waiting for a looper to catch up with what was posted to it.
#pragma once

#include <SupportDefs.h>

class BLooper;

namespace test_support {

// The message Settle sends; loopers that keep what they are sent pass it over.
constexpr uint32 kMsgSettle = 'SETL';

// Waits until the looper has handled everything posted to it before the call: it sends the
// looper a message of its own and waits for the answer, while the other loopers go on
// working. A looper that does not know the message answers it too, and one that drops it
// answers B_NO_REPLY as it deletes it. False if no answer came within timeoutMs.
bool Settle(BLooper* looper, int timeoutMs = 5000);

} // namespace test_support
