// HToolTipsWindow: the tool tip's life in pulses. Each pulse adds 1000 to the counter: the
// window joins the button window's subset at 2000 and quits past 6999, at the seventh.

#include <HToolTipsWindow.h>

#include <HToolTipsView.h>

#include <Font.h>
#include <Message.h>
#include <View.h>

namespace {

constexpr int32 kPulseCount = 1000;
constexpr int32 kJoinSubsetCount = 2000;
constexpr int32 kLastCount = 6999;

} // namespace

HToolTipsWindow::HToolTipsWindow(BView* button, BPoint where, const char* text)
    : BWindow(BRect(where.x - 20, where.y + 10, where.x + 50, where.y + 30), "",
        B_BORDERED_WINDOW_LOOK, B_FLOATING_SUBSET_WINDOW_FEEL, B_AVOID_FRONT)
    , fButton(button)
    , fOwner(nullptr, button->Window())
{
    SetPulseRate(kFirstPulseRate);
    BRect textRect = Bounds().InsetByCopy(3, 3);
    auto* view = new HToolTipsView(
        button->Window(), Bounds(), "", textRect, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_PULSE_NEEDED);
    AddChild(view);

    BFont font;
    view->GetFont(&font);
    font.SetSize(10);
    font_height height;
    font.GetHeight(&height);
    // The window ends text width + 10 wide and ascent + descent + 5 high.
    ResizeBy(font.StringWidth(text) - 60, height.ascent + height.descent - 15);
    view->SetText(text);
    // The view fitted itself to the text; the yellow fills the whole window.
    view->ResizeTo(Bounds().Width(), Bounds().Height());

    // Shown and hidden at once, so that the window runs and pulses while nothing shows yet.
    Show();
    Hide();
}

HToolTipsWindow::~HToolTipsWindow() = default;

void HToolTipsWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_PULSE) {
        fPulseCount += kPulseCount;
        if (fPulseCount == kPulseCount)
            SetPulseRate(kPulseRate);
        if (fPulseCount == kJoinSubsetCount && fOwner.LockTarget()) {
            BLooper* looper = nullptr;
            fOwner.Target(&looper);
            if (auto* owner = dynamic_cast<BWindow*>(looper))
                AddToSubset(owner);
            looper->Unlock();
        }
        if (fPulseCount > kLastCount) {
            Quit();
            return;
        }
    }
    BWindow::DispatchMessage(message, handler);
}
