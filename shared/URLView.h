// URLView: a one-line underlined link. A click on its text hands the address to the
// desktop's preferred web browser or mail program. Owns its address and its cursor.
#pragma once

#include <GraphicsDefs.h>
#include <StringView.h>

class BCursor;
class BString;

class URLView : public BStringView {
public:
    URLView(BRect frame, const char* name, const char* label, const char* url, rgb_color normal,
        rgb_color pressed, int32 underlineOffset, uint32 resizingMode, uint32 flags);
    ~URLView() override;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;

    // The part of the view that reacts to the mouse: the label, from the top of its
    // letters to just above the bottom edge.
    BRect GetTextRect();
    // Opens the address: "mailto:" in the mail program, "http://" in the web browser;
    // anything else is ignored. A missing program gives a warning alert.
    void LaunchURL();
    void Redraw();

    const char* URL() const;
    bool IsPressed() const { return fPressed; }

    // The cursor shown over the link, in the platform's 68-byte cursor format.
    static const unsigned char kLinkCursorData[68];

private:
    BString* fURL;
    rgb_color fNormalColor;
    rgb_color fPressedColor;
    bool fPressed = false;
    int32 fUnderlineOffset;
    BCursor* fLinkCursor;
};
