// HToolbarButton: a toolbar button showing a 16 by 16 picture in four looks (resting,
// hovered, pressed, disabled), prepared once as recorded pictures. It follows the pointer,
// sends its message to its window when released, opens its tool tip while the pointer stays
// on it, and asks its window at every pulse whether it should be enabled. It owns its
// pictures and its message; its tool tip window owns itself.
#pragma once

#include <Messenger.h>
#include <String.h>
#include <View.h>

class BBitmap;
class BMessage;
class BPicture;

class HToolbarButton final : public BView {
public:
    // Sent to the window at every pulse, with "pointer" (this button) and "name" (its name):
    // the window answers with SetEnabled.

    // The button's looks, as State() reports them.
    enum : uint8 {
        kStateNeutral = 0,
        kStateInside = 1,
        kStateOutside = 2,
        kStatePressed = 3,
        kStateDisabled = 4,
    };

    // bitmap stays the caller's and may be null (an empty button); the button takes over
    // message (may be null). toolTip may be null or empty: no tool tip.
    HToolbarButton(
        BRect frame, const char* name, BBitmap* bitmap, BMessage* message, const char* toolTip);
    // Closes the button's tool tip, if one is open.
    ~HToolbarButton() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void Pulse() override;
    // Screen readers see a button named by its tool tip.
    void GetAccessibleInfo(accessible_info* info) const override;

    // Nothing when unchanged; otherwise shows the resting or the disabled look.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    uint8 State() const { return fState; }
    const char* ToolTipText() const { return fToolTipText.String(); }
    // The open tool tip window; invalid when none was opened since the pointer last left
    // or the button was last pressed. It may have closed itself since.
    BMessenger ToolTip() const { return fToolTip; }

private:
    void ShowPicture(BPicture* picture, uint8 state);
    void OpenToolTip(BPoint where);
    void CloseToolTip();

    BPicture* fOutsidePicture = nullptr;
    BPicture* fInsidePicture = nullptr;
    BPicture* fDownPicture = nullptr;
    BPicture* fDisabledPicture = nullptr;
    BPicture* fCurrentPicture = nullptr;
    // A messenger, so that closing a tool tip that has already quit does nothing.
    BMessenger fToolTip;
    // One tool tip per stay of the pointer on the button.
    bool fToolTipOpened = false;
    BString fToolTipText;
    bool fEnabled = true;
    uint8 fState = kStateNeutral;
    BMessage* fMessage = nullptr;
};
