// MAlert: a plain alert made taller and wider, its message moved down to make room for the
// blinking title on top.

#include <MAlert.h>

#include <FlashStringView.h>
#include <TextView.h>

namespace {

constexpr rgb_color kPanelGrey = { 216, 216, 216, 255 };
constexpr rgb_color kTitleRed = { 255, 0, 0, 255 };
constexpr int32 kTitleSize = 13;

} // namespace

MAlert::MAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, alert_type type)
    : BAlert("", text, button0, button1, button2, B_WIDTH_AS_USUAL, type)
{
    ResizeBy(10, 40);
    if (BTextView* message = TextView())
        message->MoveBy(0, 35);

    auto* flash = new FlashStringView(BRect(50, 10, 500, 32), "TEST", title,
        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_PULSE_NEEDED);
    flash->SetViewColor(kPanelGrey);
    flash->SetColor(kTitleRed, kPanelGrey);
    flash->SetFontSize(kTitleSize);

    // Added last, so the title lies over the alert's own views where they meet.
    if (Lock()) {
        AddChild(flash);
        Unlock();
    }
    flash->Sync();
}

MAlert::~MAlert() = default;
