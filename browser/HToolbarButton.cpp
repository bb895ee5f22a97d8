// HToolbarButton: the four looks are recorded once, by a view of a bitmap that is never
// shown, and replayed by Draw one unit right of and below the button's corner.

#include <HToolbarButton.h>
#include <Messages.h>

#include <HToolTipsWindow.h>

#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Picture.h>
#include <Window.h>

#include <functional>

namespace {

// The button's view colour, which is also the background filled under the disabled look.
constexpr rgb_color kButtonGray = { 216, 216, 216, 255 };
constexpr rgb_color kPressedGray = { 194, 194, 194, 255 };
constexpr rgb_color kPressedShadow = { 152, 152, 152, 255 };
constexpr rgb_color kPressedLight = { 255, 255, 255, 255 };
// This frame runs from 0 to 22, so it is 23 units square. The pressed look fills all of it and
// draws its edges at 0 and 21.
const BRect kRecordingFrame(0, 0, 22, 22);
// Draw replays every picture offset by this point, one unit right of and below the button's
// corner.
const BPoint kPictureOrigin(1, 1);

// Records what draw does into a new picture (the caller's), with a view named "offview"
// attached to a side x side bitmap in the colour space of source (which may be null).
BPicture* RecordPicture(
    const BBitmap* source, float side, const std::function<void(BView* view)>& draw)
{
    // The picture is returned even when the offscreen bitmap is invalid, so it is then empty.
    // Every look therefore gets a non-null picture that the destructor deletes.
    auto* picture = new BPicture;
    color_space space = source != nullptr ? source->ColorSpace() : B_RGB32;
    // The bitmap is created to accept views, so a view can be attached to it and record drawing.
    // The bitmap and its view go when this function returns; only the picture outlives them.
    BBitmap offscreen(BRect(0, 0, side - 1, side - 1), space, true);
    if (!offscreen.IsValid())
        return picture;
    auto* view = new BView(kRecordingFrame, "offview", 0, 0);
    offscreen.AddChild(view);
    // Drawing calls between BeginPicture and EndPicture are recorded into the picture, with the
    // bitmap's looper locked.
    if (offscreen.Lock()) {
        view->BeginPicture(picture);
        draw(view);
        view->EndPicture();
        offscreen.Unlock();
    }
    return picture;
}

void DrawSource(BView* view, const BBitmap* source, BPoint where)
{
    // With no source, a look keeps only its fills and edge lines.
    if (source != nullptr)
        view->DrawBitmap(source, where);
}

} // namespace

HToolbarButton::HToolbarButton(
    BRect frame, const char* name, BBitmap* bitmap, BMessage* message, const char* toolTip)
    : BView(frame, name, 0, B_WILL_DRAW | B_PULSE_NEEDED)
    , fToolTipText(toolTip != nullptr ? toolTip : "")
    , fMessage(message)
{
    // The lambdas use the bitmap only while the constructor runs, so the caller may delete it
    // afterwards, as the toolbar does.
    const BBitmap* source = bitmap;
    fOutsidePicture = RecordPicture(source, 16, [source](BView* view) {
        // With pixel alpha, transparent parts of the bitmap leave the background showing.
        view->SetDrawingMode(B_OP_ALPHA);
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
        DrawSource(view, source, BPoint(3, 3));
    });
    fInsidePicture = RecordPicture(source, 16, [source](BView* view) {
        view->SetDrawingMode(B_OP_ALPHA);
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
        DrawSource(view, source, BPoint(3, 3));

        view->SetDrawingMode(B_OP_OVER);
        // The bevel is inset one unit from the 0..22 bounds, so it lies just inside the outer
        // shadow frame drawn last.
        BRect rect = view->Bounds().InsetByCopy(1, 1);
        const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
        const rgb_color light = tint_color(panel, 0.0f);
        const rgb_color shadow = tint_color(panel, 1.407f);
        const rgb_color softShadow = tint_color(panel, 1.147f);
        // The capacity of five matches the five AddLine calls below.
        view->BeginLineArray(5);
        view->AddLine(rect.LeftTop(), rect.LeftBottom(), light);
        view->AddLine(rect.LeftTop(), rect.RightTop(), light);
        view->AddLine(rect.LeftBottom(), rect.RightBottom(), shadow);
        // The soft shadow runs one row above the bottom shadow line, thickening the lower edge.
        view->AddLine(
            BPoint(rect.left, rect.bottom - 1), BPoint(rect.right, rect.bottom - 1), softShadow);
        view->AddLine(rect.RightTop(), BPoint(rect.right, rect.bottom - 1), shadow);
        view->EndLineArray();
        view->SetHighColor(shadow);
        view->StrokeRect(view->Bounds());
    });
    fDownPicture = RecordPicture(source, 23, [source](BView* view) {
        view->SetDrawingMode(B_OP_MIN);
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
        view->SetHighColor(kPressedGray);
        view->FillRect(kRecordingFrame);
        // One unit lower and further right than in the other looks.
        DrawSource(view, source, BPoint(4, 4));

        view->SetDrawingMode(B_OP_OVER);
        view->SetHighColor(kPressedShadow);
        // Dark top row and left column, light row and column 21: the edges of the pressed look.
        view->FillRect(BRect(0, 0, 0, 22));
        view->FillRect(BRect(0, 0, 22, 0));
        view->SetHighColor(kPressedLight);
        view->FillRect(BRect(21, 0, 21, 21));
        view->FillRect(BRect(0, 21, 21, 21));
    });
    fDisabledPicture = RecordPicture(source, 16, [source](BView* view) {
        view->SetHighColor(kButtonGray);
        view->FillRect(kRecordingFrame);
        // Blending draws the picture half into the gray.
        view->SetDrawingMode(B_OP_BLEND);
        view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
        DrawSource(view, source, BPoint(3, 3));
    });
    // A new button shows its resting look, while fState keeps its initial kStateNeutral.
    fCurrentPicture = fOutsidePicture;
    SetViewColor(kButtonGray);
}

HToolbarButton::~HToolbarButton()
{
    // The tool tip knows this button only until here.
    CloseToolTip();
    // The pictures and the message belong to the button and go with it.
    delete fOutsidePicture;
    delete fInsidePicture;
    delete fDownPicture;
    delete fDisabledPicture;
    delete fMessage;
}

void HToolbarButton::Draw(BRect updateRect)
{
    BView::Draw(updateRect);
    DrawPicture(fCurrentPicture, kPictureOrigin);
}

void HToolbarButton::GetAccessibleInfo(accessible_info* info) const
{
    info->role = B_ACCESSIBLE_BUTTON;
    // The accessible name is the tool tip text, which is empty when no tool tip was given.
    info->name = fToolTipText;
    info->enabled = fEnabled;
    info->pressed = fState == kStatePressed;
}

void HToolbarButton::MouseDown(BPoint)
{
    // Pressing closes any open tool tip but leaves fToolTipOpened set, so no new one opens until
    // the pointer has left the button.
    CloseToolTip();
    if (fEnabled)
        ShowPicture(fDownPicture, kStatePressed);
}

void HToolbarButton::MouseUp(BPoint)
{
    if (!fEnabled)
        return;
    // The message is posted on release of an enabled button, wherever the pointer is. The button
    // keeps fMessage for later presses.
    ShowPicture(fInsidePicture, kStateInside);
    if (fMessage != nullptr && Window() != nullptr)
        Window()->PostMessage(fMessage);
}

void HToolbarButton::MouseMoved(BPoint where, uint32 transit, const BMessage*)
{
    // Hover looks and tool tips need an active window. Leaving the button is handled even when the
    // window is inactive, so the resting look always returns.
    const bool active = Window() != nullptr && Window()->IsActive();
    if (fEnabled) {
        // Entering shows the hover picture but records kStateNeutral; the next move inside then
        // sets kStateInside without changing the picture.
        if (transit == B_ENTERED_VIEW && active && fState != kStateNeutral)
            ShowPicture(fInsidePicture, kStateNeutral);
        else if (transit == B_INSIDE_VIEW && active && fState != kStateInside)
            ShowPicture(fInsidePicture, kStateInside);
        else if (transit == B_EXITED_VIEW && fState != kStateOutside)
            ShowPicture(fOutsidePicture, kStateOutside);
    } else if (fState != kStateDisabled) {
        // While disabled, the first pointer movement shows the disabled look, and later moves
        // change nothing.
        ShowPicture(fDisabledPicture, kStateDisabled);
    }

    // Every move inside the button calls OpenToolTip, which opens a window only on the first of
    // them.
    if (transit == B_INSIDE_VIEW && active)
        OpenToolTip(where);
    else if (transit == B_EXITED_VIEW) {
        CloseToolTip();
        // Reset only here, so each new stay of the pointer can open one fresh tool tip.
        fToolTipOpened = false;
    }
}

void HToolbarButton::Pulse()
{
    if (Window() == nullptr)
        return;
    // The window answers by name through SetEnabled; this happens at every pulse, including while
    // the button is hidden.
    BMessage message(kMsgButtonState);
    message.AddPointer("pointer", this);
    message.AddString("name", Name());
    Window()->PostMessage(&message);
}

void HToolbarButton::SetEnabled(bool enabled)
{
    // An unchanged state triggers no redraw.
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (enabled)
        ShowPicture(fOutsidePicture, kStateNeutral);
    else
        ShowPicture(fDisabledPicture, kStateDisabled);
}

void HToolbarButton::ShowPicture(BPicture* picture, uint8 state)
{
    fCurrentPicture = picture;
    fState = state;
    // Invalidate leads to a later Draw with the newly chosen picture.
    Invalidate();
}

void HToolbarButton::OpenToolTip(BPoint where)
{
    // A tool tip that closed by itself is not replaced while the pointer stays.
    if (fToolTipOpened || fToolTipText.Length() == 0)
        return;
    fToolTipOpened = true;
    // The pointer is converted to screen coordinates for placing the window, which starts hidden
    // and deletes itself when it quits. The button keeps only a messenger to it.
    auto* toolTip = new HToolTipsWindow(this, ConvertToScreen(where), fToolTipText.String());
    fToolTip = BMessenger(nullptr, toolTip);
}

void HToolbarButton::CloseToolTip()
{
    // Sending fails harmlessly when the tool tip has already quit by itself.
    if (fToolTip.IsValid())
        fToolTip.SendMessage(B_QUIT_REQUESTED);
    // The messenger is cleared so that ToolTip() reports no window until the next one opens.
    fToolTip = BMessenger();
}
