// FlashStringView: a one-line text that blinks on the window's pulse by redrawing itself
// alternately in its background colour and in its own colour.
#pragma once

#include <Font.h>
#include <GraphicsDefs.h>
#include <StringView.h>

class FlashStringView : public BStringView {
public:
    // The view blinks only when flags holds B_PULSE_NEEDED.
    FlashStringView(
        BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags);
    ~FlashStringView() override;

    // A string view takes its parent's colour when attached; colours given with SetColor
    // before that are kept, or the hidden text would leave a box of the parent's colour.
    void AttachedToWindow() override;
    void Pulse() override;

    // Changes the size alone, keeping the rest of the view's font.
    void SetFontSize(int32 size);
    // text becomes the high colour, background the low colour and the colour the text
    // vanishes into. Nothing is redrawn.
    void SetColor(rgb_color text, rgb_color background);
    // The next pulse hides the text.
    void startFlash();
    // The text keeps whatever the last pulse left.
    void stopFlash();

    // What the next pulse does: true hides the text, false shows it.
    bool Phase() const { return fPhase; }
    bool IsFlashing() const { return fFlashing; }
    rgb_color FlashColor() const { return fFlashColor; }

private:
    bool fPhase = true;
    bool fFlashing = true;
    rgb_color fFlashColor = { 255, 0, 0, 255 };
    BFont fFont;
    bool fColorsGiven = false;
};
