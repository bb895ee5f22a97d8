// BStringView: one line of text that the program sets and the user only reads. The view
// keeps its own copy of the text.
#pragma once

#include <View.h>

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    // Takes the parent's view colour as its view and low colour.
    void AttachedToWindow() override;
    // Paints the low colour, then the text with its baseline centred on the view's height.
    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;

    void SetText(const char* text);
    const char* Text() const { return fHasText ? fText.c_str() : nullptr; }
    void SetAlignment(alignment flag);
    alignment Alignment() const { return fAlignment; }

private:
    std::string fText;
    bool fHasText = false;
    alignment fAlignment = B_ALIGN_LEFT;
};
