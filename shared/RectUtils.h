// RectUtils: centres rectangles on the main screen and keeps a window frame as an
// attribute of the program's own file. Holds no state.
#pragma once

#include <Rect.h>

class RectUtils {
public:
    RectUtils() = default;

    // A rectangle of that size centred on the main screen; fractions are kept.
    [[nodiscard]] BRect CenterRect(float width, float height);
    // True with *rect set when the program's file carries the frame `name` and that frame
    // shows at least partly on some screen; otherwise false with *rect untouched, so the
    // caller's default frame applies.
    bool LoadRectFromApp(const char* name, BRect* rect);
    // Stores rect as the attribute `name` of the program's file; a failure is silent and
    // the next start uses the default frame.
    void SaveRectToApp(const char* name, BRect rect);

    // Whether frame shares at least one pixel with a screen.
    [[nodiscard]] static bool IsOnSomeScreen(BRect frame);
};
