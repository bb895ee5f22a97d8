// Shared by the control tests: a window that records the messages its controls send, and
// posting keys the way the desktop delivers them.
#pragma once

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <QColor>
#include <QTest>

#include <vector>

// Posted after the keys of a test; once it arrives, everything before it was handled.
constexpr uint32 kMsgSettled = 'SETL';

class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame)
        : BWindow(frame, "Test", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kMsgSettled) {
            settled = true;
            return;
        }
        // The controls under test send four-letter codes starting with 'T'.
        if ((message->what >> 24) == 'T') {
            received.push_back(*message);
            return;
        }
        BWindow::MessageReceived(message);
    }

    int Count(uint32 what) const
    {
        int count = 0;
        for (const BMessage& message : received)
            count += message.what == what ? 1 : 0;
        return count;
    }

    std::vector<BMessage> received;
    bool settled = false;
};

inline void PostKey(BWindow* window, const char* bytes, uint32 modifiers = 0)
{
    BMessage message(B_KEY_DOWN);
    message.AddInt64("when", system_time());
    message.AddInt32("modifiers", static_cast<int32>(modifiers));
    message.AddInt32("raw_char", static_cast<uchar>(bytes[0]));
    message.AddString("bytes", bytes);
    window->PostMessage(&message, window);
}

inline void PostText(BWindow* window, const char* text)
{
    for (const char* character = text; *character != '\0'; character++) {
        char bytes[2] = { *character, '\0' };
        PostKey(window, bytes);
    }
}

// Solid colours come out exactly as the kit's values; alpha is not compared.
inline bool SameColor(const QColor& painted, const QColor& expected)
{
    return painted.rgb() == expected.rgb();
}

// Waits until the window has handled everything posted so far.
inline bool Settle(RecordingWindow* window)
{
    window->settled = false;
    window->PostMessage(kMsgSettled, window);
    return QTest::qWaitFor([window] { return window->settled; }, 5000);
}
