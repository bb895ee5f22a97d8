// URLView: draws its label with an underline and follows the mouse like a push button:
// only a release on the text opens the address.

#include <URLView.h>

#include <Alert.h>
#include <Cursor.h>
#include <Errors.h>
#include <Roster.h>
#include <String.h>
#include <Window.h>

#include <cstring>

// A hand pointing up, the tip of its finger the hot spot (row 1, column 2).
const unsigned char URLView::kLinkCursorData[68] = { 16, 1, 1, 2,
    // Image.
    0x30, 0x00, 0x48, 0x00, 0x48, 0x00, 0x48, 0x00, 0x4f, 0x00, 0x49, 0xf0, 0x49, 0x2c, 0xc9, 0x24,
    0xa0, 0x04, 0x90, 0x04, 0x40, 0x04, 0x40, 0x08, 0x20, 0x08, 0x20, 0x10, 0x10, 0x10, 0x1f, 0xf0,
    // Mask: the outline and everything inside it.
    0x30, 0x00, 0x78, 0x00, 0x78, 0x00, 0x78, 0x00, 0x7f, 0x00, 0x7f, 0xf0, 0x7f, 0xfc, 0xff, 0xfc,
    0xff, 0xfc, 0xff, 0xfc, 0x7f, 0xfc, 0x7f, 0xf8, 0x3f, 0xf8, 0x3f, 0xf0, 0x1f, 0xf0, 0x1f,
    0xf0 };

namespace {

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

void Warn(const char* title, const char* text)
{
    auto* alert
        = new BAlert(title, text, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
    // Go without arguments runs the alert modally; the alert deletes itself afterwards.
    alert->Go();
}

} // namespace

URLView::URLView(BRect frame, const char* name, const char* label, const char* url,
    rgb_color normal, rgb_color pressed, int32 underlineOffset, uint32 resizingMode, uint32 flags)
    : BStringView(frame, name, label, resizingMode, flags)
    , fURL(new BString(url))
    , fNormalColor(normal)
    , fPressedColor(pressed)
    , fUnderlineOffset(underlineOffset)
    , fLinkCursor(new BCursor(kLinkCursorData))
{
}

URLView::~URLView()
{
    delete fURL;
    delete fLinkCursor;
}

void URLView::AttachedToWindow()
{
    BStringView::AttachedToWindow();
    // Draw uses the high colour, so the link starts out in its normal colour.
    SetHighColor(fNormalColor);
}

void URLView::Draw(BRect)
{
    BRect bounds = Bounds();
    font_height height;
    GetFontHeight(&height);
    // The baseline is lifted above the bottom by half the descent plus the underline offset.
    // Example: bottom 14, descent 3, offset 1 give 14 - 1.5 - 1 = 11.5.
    float baseline = bounds.bottom - height.descent * 0.5f - fUnderlineOffset;
    const char* label = Text() != nullptr ? Text() : "";

    // A low colour equal to the background lets DrawString blend its edges into it.
    SetLowColor(ViewColor());
    // The underline is a solid high-colour fill from just below the baseline to the text's lower
    // edge, as wide as the label.
    FillRect(BRect(
        bounds.left, baseline + 1, StringWidth(label), bounds.bottom - height.descent * 0.5f));
    DrawString(label, BPoint(bounds.left, baseline));
}

void URLView::MouseDown(BPoint where)
{
    // A press outside the text does nothing, so the later release does not open the address.
    if (!GetTextRect().Contains(where))
        return;
    fPressed = true;
    SetHighColor(fPressedColor);
    Redraw();
    // Pointer events keep arriving after the mouse leaves the view, so MouseUp always resets
    // fPressed.
    SetMouseEventMask(B_POINTER_EVENTS);
}

void URLView::MouseUp(BPoint where)
{
    // Opens only when the press began on the text and the release is also over it.
    bool open = fPressed && GetTextRect().Contains(where);
    fPressed = false;
    SetHighColor(fNormalColor);
    Redraw();
    if (open)
        LaunchURL();
}

void URLView::MouseMoved(BPoint where, uint32 transit, const BMessage*)
{
    // Other transits, such as moves wholly outside the view, are ignored.
    if (transit != B_ENTERED_VIEW && transit != B_INSIDE_VIEW && transit != B_EXITED_VIEW)
        return;
    bool overText = transit != B_EXITED_VIEW && GetTextRect().Contains(where);
    if (overText) {
        SetViewCursor(fLinkCursor);
        if (fPressed) {
            SetHighColor(fPressedColor);
            Redraw();
        }
    } else {
        // Away from the text the pointer becomes the standard hand, and a held press shows the
        // normal colour to signal that releasing there opens nothing.
        BCursor standard(B_HAND_CURSOR);
        SetViewCursor(&standard);
        if (fPressed) {
            SetHighColor(fNormalColor);
            Redraw();
        }
    }
}

BRect URLView::GetTextRect()
{
    BRect bounds = Bounds();
    font_height height;
    GetFontHeight(&height);
    float width = StringWidth(Text() != nullptr ? Text() : "");
    // Example: bottom 14, ascent 9, offset 1 give rows 5 to 13, as wide as the text.
    return BRect(bounds.left, bounds.bottom - height.ascent - fUnderlineOffset + 1,
        bounds.left + width, bounds.bottom - 1);
}

void URLView::LaunchURL()
{
    const char* address = fURL->String();
    // The address is passed as the only argument to the program that is started.
    char* argv[] = { const_cast<char*>(address), nullptr };
    if (StartsWith(address, "mailto:")) {
        // The program registered for the e-mail type is started. B_ALREADY_RUNNING counts as
        // success because the running program still receives the arguments.
        status_t status = be_roster->Launch("text/x-email", 1, argv);
        if (status != B_OK && status != B_ALREADY_RUNNING) {
            Warn("E-mail Warning",
                "There is no e-mail program on your machine that is configured to be your "
                "default e-mail program.");
        }
    } else if (StartsWith(address, "http://")) {
        status_t status = be_roster->Launch("text/html", 1, argv);
        if (status != B_OK && status != B_ALREADY_RUNNING) {
            Warn("Web Browser Warning",
                "There is no web browser on your machine that is configured to be your "
                "default web browser.");
        }
    }
}

void URLView::Redraw()
{
    // Draws at once in the current high colour instead of waiting for an update.
    Draw(Bounds());
}

const char* URLView::URL() const
{
    return fURL->String();
}
