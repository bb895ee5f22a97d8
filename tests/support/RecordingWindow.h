// A window that keeps the messages it is sent, for tests of views and controls that post
// to their window.
#pragma once

#include "Settle.h"

#include <Message.h>
#include <Rect.h>
#include <Window.h>

#include <functional>
#include <vector>

namespace test_support {

class RecordingWindow : public BWindow {
public:
    // Which messages to keep, by code; the others go on to BWindow. Keeps all when empty.
    using Filter = std::function<bool(uint32 what)>;

    explicit RecordingWindow(BRect frame, const char* title = "Test",
        uint32 flags = B_ASYNCHRONOUS_CONTROLS, Filter keep = {});

    void MessageReceived(BMessage* message) override;

    // How many kept messages had that code.
    int Count(uint32 what) const;

    // The kept messages, in the order they came; read on the GUI thread.
    std::vector<BMessage> received;

private:
    Filter fKeep;
};

} // namespace test_support
