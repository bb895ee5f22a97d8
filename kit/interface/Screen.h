// BScreen: the screen a window is on; a light handle to the desktop's screen.
#pragma once

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

class BWindow;

struct screen_id {
    int32 id;
};
inline constexpr screen_id B_MAIN_SCREEN_ID = { 0 };

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    explicit BScreen(BWindow* window);

    status_t InitCheck() const { return fValid ? B_OK : B_ERROR; }
    bool IsValid() const { return fValid; }
    // The screen in screen coordinates, with inclusive edges.
    BRect Frame() const;
    screen_id ID() const { return fId; }
    color_space ColorSpace() const;
    rgb_color DesktopColor() const;
    // The 256-colour system palette.
    const color_map* ColorMap() const;
    uint8 IndexForColor(rgb_color color) const;
    uint8 IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255) const;
    rgb_color ColorForIndex(uint8 index) const;
    status_t WaitForRetrace() { return B_OK; }

private:
    screen_id fId = B_MAIN_SCREEN_ID;
    bool fValid = false;
};

// The system palette as the platform describes it.
const color_map* system_colors();
