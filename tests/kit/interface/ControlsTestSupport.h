// Shared by the control tests: a window that records the messages its controls send (codes
// starting with 'T'), and posting keys the way the desktop delivers them.
#pragma once

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <RecordingWindow.h>

#include <QColor>
#include <QTest>

#include <vector>

// Control codes under test start with 'T'; the window keeps those.
class RecordingWindow : public test_support::RecordingWindow {
public:
    explicit RecordingWindow(BRect frame)
        : test_support::RecordingWindow(
            frame, "Test", B_ASYNCHRONOUS_CONTROLS, [](uint32 what) { return (what >> 24) == 'T'; })
    {
    }
};

using test_support::Settle;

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
