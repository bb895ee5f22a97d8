// HToolTipsWindow: a small borderless window showing a button's tool tip near the pointer.
// It shows itself (through its view) at its first pulse while the button's window is
// active, floats above that window from its second pulse, and quits at its seventh, or
// when the button asks it to. It deletes itself when it quits.
#pragma once

#include <Messenger.h>
#include <Window.h>

class BView;

class HToolTipsWindow final : public BWindow {
public:
    // Pulse rates: the first pulse comes half a second after the tool tip opens, so that
    // it appears once the pointer has rested on the button; the others a second apart, so
    // that it stays readable for six seconds.
    static constexpr bigtime_t kFirstPulseRate = 500000;
    static constexpr bigtime_t kPulseRate = 1000000;

    // where is the pointer in screen coordinates. The window is created hidden and runs.
    HToolTipsWindow(BView* button, BPoint where, const char* text);
    ~HToolTipsWindow() override;

    // Counts the pulses before dispatching them.
    void DispatchMessage(BMessage* message, BHandler* handler) override;

    int32 PulseCount() const { return fPulseCount; }

private:
    // Read only at construction, for its window.
    BView* fButton;
    // The button's window, through a messenger: it may be gone by the time a pulse comes.
    BMessenger fOwner;
    int32 fPulseCount = 0;
};
