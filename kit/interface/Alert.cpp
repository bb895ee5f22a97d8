// BAlert: the alert window, its four icons and the waits of Go.

#include <Alert.h>

#include <Bitmap.h>
#include <Button.h>
#include <Invoker.h>
#include <KitWait.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <TextView.h>

#include "AlertGlue.h"
#include "LooperPrivate.h"
#include "WindowGlue.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

constexpr uint32 kMsgButtonPressed = '_ALB';

constexpr float kWindowWidth = 310;
constexpr float kStripeWidth = 30;
constexpr float kIconLeft = 18;
constexpr float kIconTop = 6;
constexpr float kTextLeft = 55;
constexpr float kTextLeftWithoutIcon = 10;
constexpr float kTextTop = 6;
constexpr float kMargin = 10;
constexpr float kButtonSpacing = 10;
constexpr float kMinButtonWidth = 75;

// The alert's background: the grey stripe down the left edge with the type's icon.
class AlertView final : public BView {
public:
    AlertView(BRect frame, alert_type type)
        : BView(frame, "_alert_", B_FOLLOW_ALL, B_WILL_DRAW)
        , fType(type)
    {
        SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        if (type != B_EMPTY_ALERT) {
            fIcon = std::make_unique<BBitmap>(BRect(0, 0, 31, 31), B_RGBA32);
            kit_private::PaintAlertIcon(type, fIcon.get());
        }
    }

    void Draw(BRect) override
    {
        if (fType == B_EMPTY_ALERT)
            return;
        BRect stripe = Bounds();
        stripe.right = stripe.left + kStripeWidth - 1;
        SetHighColor(tint_color(ViewColor(), B_DARKEN_1_TINT));
        FillRect(stripe);
        SetDrawingMode(B_OP_ALPHA);
        SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_OVERLAY);
        DrawBitmap(fIcon.get(), BPoint(kIconLeft, kIconTop));
        SetDrawingMode(B_OP_COPY);
    }

private:
    alert_type fType;
    std::unique_ptr<BBitmap> fIcon;
};

} // namespace

namespace {

// The alerts waiting in Go (their loopers' tokens), in the order they came: the first is on
// the screen. They are shown one after another, because the desktop lets the user answer
// only the modal window shown last, so alerts stacked by several threads at once could not
// each be answered; and in order, so that none waits for ever behind later ones.
std::mutex sAlertLineLock;
std::deque<int32> sAlertLine;

void JoinAlertLine(int32 token)
{
    std::lock_guard locker(sAlertLineLock);
    sAlertLine.push_back(token);
}

bool AlertsTurn(int32 token)
{
    std::lock_guard locker(sAlertLineLock);
    return !sAlertLine.empty() && sAlertLine.front() == token;
}

void LeaveAlertLine(int32 token)
{
    {
        std::lock_guard locker(sAlertLineLock);
        auto found = std::find(sAlertLine.begin(), sAlertLine.end(), token);
        if (found == sAlertLine.end())
            return;
        sAlertLine.erase(found);
    }
    kit_wake_waiters();
}

} // namespace

struct BAlert::WaitState {
    std::atomic<bool> done { false };
    std::atomic<int32> result { -1 };
};

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, alert_type type)
    : BAlert(title, text, button0, button1, button2, width, B_EVEN_SPACING, type)
{
}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, button_spacing spacing, alert_type type)
    : BWindow(BRect(0, 0, kWindowWidth - 1, 99), title, B_MODAL_WINDOW_LOOK,
        B_MODAL_APP_WINDOW_FEEL,
        B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_NOT_RESIZABLE
            | B_ASYNCHRONOUS_CONTROLS)
    , fType(type)
{
    Init(text, button0, button1, button2, width, spacing);
}

BAlert::~BAlert()
{
    LeaveAlertLine(BMessenger(this).LooperToken());
    delete fInvoker;
}

void BAlert::Init(const char* text, const char* button0, const char* button1, const char* button2,
    button_width width, button_spacing spacing)
{
    // Start from a known size whatever the window made of its first frame.
    ResizeTo(kWindowWidth - 1, 99);
    BRect bounds = Bounds();
    auto* background = new AlertView(bounds, fType);
    AddChild(background);

    // The buttons, right-aligned along the bottom, the last one the default.
    const char* labels[3] = { button0, button1 != nullptr ? button1 : nullptr,
        button1 != nullptr ? button2 : nullptr };
    float widths[3] = { 0, 0, 0 };
    float buttonHeight = 0;
    float widest = 0;
    for (int32 index = 0; index < 3 && labels[index] != nullptr; index++) {
        auto* message = new BMessage(kMsgButtonPressed);
        message->AddInt32("which", index);
        char name[] = "button0";
        name[6] = static_cast<char>('0' + index);
        fButtons[index] = new BButton(
            BRect(0, 0, 10, 10), name, labels[index], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        float preferredWidth = 0;
        fButtons[index]->GetPreferredSize(&preferredWidth, &buttonHeight);
        float labelWidth = std::ceil(fButtons[index]->StringWidth(labels[index])) + 20;
        widths[index]
            = width == B_WIDTH_FROM_LABEL ? labelWidth : std::max(kMinButtonWidth, labelWidth);
        widest = std::max(widest, widths[index]);
        fButtonCount++;
    }
    if (width == B_WIDTH_FROM_WIDEST) {
        for (int32 index = 0; index < fButtonCount; index++)
            widths[index] = widest;
    }

    float textLeft = fType == B_EMPTY_ALERT ? kTextLeftWithoutIcon : kTextLeft;
    BRect textFrame(textLeft, kTextTop, bounds.right - kMargin, kTextTop + 20);
    fTextView = new BTextView(textFrame, "text", BRect(0, 0, textFrame.Width(), 20),
        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
    fTextView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTextView->SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    fTextView->SetText(text != nullptr ? text : "");
    fTextView->MakeEditable(false);
    fTextView->MakeSelectable(false);
    fTextView->SetWordWrap(true);
    float textHeight = fTextView->TextHeight(0, fTextView->CountLines() - 1);
    fTextView->ResizeTo(textFrame.Width(), textHeight);
    fTextView->SetTextRect(BRect(0, 0, textFrame.Width(), textHeight));
    background->AddChild(fTextView);

    float contentBottom
        = std::max(kTextTop + textHeight, fType == B_EMPTY_ALERT ? 0 : kIconTop + 32);
    float windowHeight = std::ceil(contentBottom + kMargin + buttonHeight + kMargin);
    ResizeTo(bounds.right, windowHeight - 1);

    float right = bounds.right - kMargin;
    float buttonTop = Bounds().bottom - kMargin - buttonHeight + 1;
    for (int32 index = fButtonCount - 1; index >= 0; index--) {
        float left = right - widths[index] + 1;
        if (spacing == B_OFFSET_SPACING && index == 0 && fButtonCount > 1)
            left = textLeft;
        fButtons[index]->MoveTo(left, buttonTop);
        fButtons[index]->ResizeTo(widths[index] - 1, buttonHeight - 1);
        background->AddChild(fButtons[index]);
        right = left - kButtonSpacing - 1;
    }
    if (fButtonCount > 0)
        fButtons[fButtonCount - 1]->MakeDefault(true);

    kit_private::SetDismissForQuit(this, [this] { DismissForQuit(); });

    // Centred across the screen, a little above the middle, where the eye looks first.
    BRect screen = BScreen().Frame();
    BRect frame = Frame();
    MoveTo(std::floor(screen.left + (screen.Width() - frame.Width()) / 2),
        std::floor(screen.top + (screen.Height() - frame.Height()) / 3));
}

void BAlert::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kMsgButtonPressed:
        ButtonPressed(message->FindInt32("which"));
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
}

void BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_KEY_DOWN && handler == this) {
        const char* bytes = message->FindString("bytes");
        uint32 modifiers = static_cast<uint32>(message->FindInt32("modifiers"));
        if (bytes != nullptr && bytes[0] != '\0' && bytes[1] == '\0'
            && (modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) == 0) {
            for (int32 index = 0; index < fButtonCount; index++) {
                if (fShortcuts[index] != 0
                    && std::tolower(static_cast<uchar>(fShortcuts[index]))
                        == std::tolower(static_cast<uchar>(bytes[0]))) {
                    if (fButtons[index]->IsEnabled())
                        fButtons[index]->KeyDown(" ", 1);
                    return;
                }
            }
        }
    }
    BWindow::DispatchMessage(message, handler);
}

bool BAlert::QuitRequested()
{
    return false;
}

void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < fButtonCount)
        fShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return index >= 0 && index < fButtonCount ? fShortcuts[index] : 0;
}

BButton* BAlert::ButtonAt(int32 index) const
{
    return index >= 0 && index < fButtonCount ? fButtons[index] : nullptr;
}

void BAlert::ButtonPressed(int32 which)
{
    if (fWait != nullptr) {
        // Go is waiting: hand it the answer; it deletes the alert.
        if (fWait->done)
            return;
        Hide();
        fWait->result = which;
        fWait->done = true;
        LeaveAlertLine(BMessenger(this).LooperToken());
        kit_wake_waiters();
        return;
    }
    if (fInvoker != nullptr) {
        BMessage copy(fInvoker->Message() != nullptr ? *fInvoker->Message() : BMessage());
        copy.AddInt32("which", which);
        fInvoker->Invoke(&copy);
    }
    Quit();
}

int32 BAlert::EscapeIndex() const
{
    for (int32 index = 0; index < fButtonCount; index++) {
        if (fShortcuts[index] == B_ESCAPE)
            return index;
    }
    return -1;
}

void BAlert::DismissForQuit()
{
    // An alert not yet in Go is left to its thread, which may still be building it; its Go
    // returns at once.
    if (fWait == nullptr && !fGoneAsync)
        return;
    // Go's answer, or the invoker's message, as for the escape button; with none, closed.
    const int32 escape = EscapeIndex();
    if (fWait != nullptr || escape >= 0)
        ButtonPressed(escape);
    else
        Quit();
}

int32 BAlert::Go()
{
    std::shared_ptr<WaitState> state = std::make_shared<WaitState>();
    // The application may delete the alert while this waits (its windows go with it when
    // it ends): from here on the alert is reached through its messenger only.
    const BMessenger self(this);
    {
        kit_private::KitLockScope locked;
        // An application on its way out answers new alerts at once.
        if (kit_private::ApplicationQuitting()) {
            state->result = EscapeIndex();
            state->done = true;
        } else {
            fWait = state;
        }
    }
    // Its turn comes once the alerts that came before it are answered (or it is answered before,
    // when the application quits). The waits give back every lock this thread holds, so the
    // GUI thread never waits for it meanwhile; from a worker Show returns at once.
    const int32 token = self.LooperToken();
    JoinAlertLine(token);
    kit_wait_while([state, token] { return !state->done && !AlertsTurn(token); });
    if (!state->done && self.LockTarget()) {
        Show();
        Unlock();
        kit_wait_while([state] { return !state->done; });
    }
    LeaveAlertLine(token);
    if (self.LockTarget())
        Quit();
    return state->result;
}

status_t BAlert::Go(BInvoker* invoker)
{
    {
        kit_private::KitLockScope locked;
        fInvoker = invoker;
        fGoneAsync = true;
        if (kit_private::ApplicationQuitting()) {
            DismissForQuit();
            return B_OK;
        }
    }
    Show();
    return B_OK;
}
