// BControl: label, value, enabled state and invocation shared by the kit's controls.

#include <Control.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "Accessibility.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr, nullptr)
{
    // A null or empty label matches the empty fLabel, so SetLabel returns early without an
    // invalidate or notification.
    SetLabel(label);
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
    if (Parent() != nullptr) {
        SetViewColor(Parent()->ViewColor());
        SetLowColor(Parent()->ViewColor());
    }
    // A control with no valid target sends its messages to its window.
    if (!Messenger().IsValid() && Window() != nullptr)
        SetTarget(Window());
    BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus)
{
    // Redrawn either way: the window may have moved its focus on before telling us.
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::SetLabel(const char* label)
{
    // fHasLabel is set before the comparison, so switching between null and an empty label updates
    // it without a redraw.
    fHasLabel = label != nullptr;
    std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    fLabel = text;
    Invalidate();
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::Name);
}

void BControl::SetValue(int32 value)
{
    // Setting the current value again neither redraws nor notifies.
    if (value == fValue)
        return;
    fValue = value;
    Invalidate();
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::State);
}

void BControl::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    Invalidate();
    kit_private::AccessibleNotify(this, kit_private::AccessibleChange::State);
}

status_t BControl::Invoke(BMessage* message)
{
    if (message == nullptr)
        message = Message();
    // A control with no message of its own and none passed in sends nothing.
    if (message == nullptr)
        return B_BAD_VALUE;
    // Invoke works on a copy, so the stored message never gains the "when", "source" and
    // "be:value" fields.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    copy.AddInt32("be:value", fValue);
    return BInvoker::Invoke(&copy);
}
