// HToolTipsView: the pale yellow text of a tool tip. At a pulse it shows its hidden window,
// once, when the owner window (the button's) is active.
#pragma once

#include <Messenger.h>
#include <TextView.h>

class HToolTipsView final : public BTextView {
public:
    HToolTipsView(BWindow* ownerWindow, BRect frame, const char* name, BRect textRect,
        uint32 resizingMode, uint32 flags);
    ~HToolTipsView() override;

    void Pulse() override;

    bool WasShown() const { return fShown; }

private:
    bool fShown = false;
    // The owner window is reached through a messenger: it may be gone by the time a pulse
    // comes.
    BMessenger fOwner;
};
