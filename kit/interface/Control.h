// BControl: a view with a label and a value that sends its message when the user works it.
// The control owns its message (BInvoker); with no target set, it sends to its window.
#pragma once

#include <Invoker.h>
#include <View.h>

#include <string>

enum {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1
};

class BControl : public BView, public BInvoker {
public:
    // Takes ownership of message.
    BControl(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode, uint32 flags);
    ~BControl() override;

    // Adopts the parent's view colour, so the control sits on its panel seamlessly, and
    // aims at the window when no target was set.
    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;

    virtual void SetLabel(const char* label);
    const char* Label() const { return fHasLabel ? fLabel.c_str() : nullptr; }
    virtual void SetValue(int32 value);
    int32 Value() const { return fValue; }
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    // Sends a copy of the message with "when", "source" (this control) and "be:value".
    status_t Invoke(BMessage* message = nullptr) override;

private:
    std::string fLabel;
    bool fHasLabel = false;
    int32 fValue = B_CONTROL_OFF;
    bool fEnabled = true;
};
