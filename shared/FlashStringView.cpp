// FlashStringView: each pulse redraws the whole text, hidden and shown in turn.

#include <FlashStringView.h>

#include <Window.h>

FlashStringView::FlashStringView(
    BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BStringView(frame, name, text, resizingMode, flags)
{
    // fFont keeps a copy of the bold font, so SetFontSize can change the size alone.
    SetFont(be_bold_font, B_FONT_ALL);
    GetFont(&fFont);
}

FlashStringView::~FlashStringView() = default;

void FlashStringView::AttachedToWindow()
{
    // The colours are read before the base class call and put back after it, but only when
    // SetColor has run.
    rgb_color viewColor = ViewColor();
    rgb_color lowColor = LowColor();
    BStringView::AttachedToWindow();
    if (fColorsGiven) {
        SetViewColor(viewColor);
        SetLowColor(lowColor);
    }
}

void FlashStringView::Pulse()
{
    BWindow* window = Window();
    // Without a window, or if the lock fails, the pulse is skipped and the phase stays as it is.
    if (window == nullptr || !window->Lock())
        return;
    if (fFlashing) {
        // The hiding pass draws with fFlashColor, which SetColor makes equal to the low colour.
        // Flush sends the drawing out before the real high colour is restored.
        if (fPhase) {
            rgb_color shown = HighColor();
            SetHighColor(fFlashColor);
            BStringView::Draw(Bounds());
            Flush();
            SetHighColor(shown);
            fPhase = false;
        } else {
            // The showing pass redraws with the view's own high colour.
            BStringView::Draw(Bounds());
            fPhase = true;
        }
    }
    window->Unlock();
}

void FlashStringView::SetFontSize(int32 size)
{
    fFont.SetSize(static_cast<float>(size));
    SetFont(&fFont, B_FONT_ALL);
}

void FlashStringView::SetColor(rgb_color text, rgb_color background)
{
    SetHighColor(text);
    fFlashColor = background;
    SetLowColor(background);
    fColorsGiven = true;
}

void FlashStringView::startFlash()
{
    // Resetting fPhase makes the first pulse after starting hide the text.
    fFlashing = true;
    fPhase = true;
}

void FlashStringView::stopFlash()
{
    fFlashing = false;
}
