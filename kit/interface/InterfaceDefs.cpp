// System colours, tints, the modifier state and the bell.

#include <InterfaceDefs.h>

#include "BeepPlayer.h"
#include "InputGlue.h"

#include <atomic>

rgb_color ui_color(color_which which)
{
    // These are fixed values, and no setting is read. B_NAVIGATION_BASE_COLOR shares the value 4
    // with B_KEYBOARD_NAVIGATION_COLOR and so gets its blue; a value outside the enum falls
    // through to black below.
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
    case B_MENU_BACKGROUND_COLOR:
        return { 216, 216, 216, 255 };
    case B_WINDOW_TAB_COLOR:
        return { 255, 203, 0, 255 };
    case B_KEYBOARD_NAVIGATION_COLOR:
        return { 0, 0, 229, 255 };
    case B_DESKTOP_COLOR:
        return { 51, 102, 152, 255 };
    case B_MENU_SELECTION_BACKGROUND_COLOR:
        return { 115, 115, 115, 255 };
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
        return { 255, 255, 255, 255 };
    case B_MENU_SELECTED_BORDER_COLOR:
        return { 0, 0, 0, 255 };
    case B_DOCUMENT_BACKGROUND_COLOR:
        return { 255, 255, 255, 255 };
    case B_CONTROL_BACKGROUND_COLOR:
        return { 245, 245, 245, 255 };
    case B_CONTROL_HIGHLIGHT_COLOR:
        return { 102, 152, 203, 255 };
    case B_TOOLTIP_BACKGROUND_COLOR:
        return { 255, 255, 150, 255 };
    case B_MENU_ITEM_TEXT_COLOR:
    case B_PANEL_TEXT_COLOR:
    case B_DOCUMENT_TEXT_COLOR:
    case B_CONTROL_TEXT_COLOR:
    case B_CONTROL_BORDER_COLOR:
    case B_TOOLTIP_TEXT_COLOR:
        return { 0, 0, 0, 255 };
    }
    return { 0, 0, 0, 255 };
}

rgb_color tint_color(rgb_color color, float tint)
{
    // Below 1 moves toward white, above 1 toward black; 2 is black, 0 is white.
    auto apply = [tint](uint8 channel) {
        // Below 1, each channel moves toward 255 by its distance to white times the tint;
        // otherwise it is scaled by 2 minus the tint. Panel grey 216 with B_DARKEN_2_TINT gives
        // 216 × 0.705 = 152.28, stored as 152.
        float value = tint < 1.0f ? 255.0f - (255.0f - channel) * tint : channel * (2.0f - tint);
        // Tints below 0 or above 2 push the value out of range, so it is clamped before the
        // narrowing cast.
        if (value < 0)
            value = 0;
        if (value > 255)
            value = 255;
        return static_cast<uint8>(value);
    };
    return { apply(color.red), apply(color.green), apply(color.blue), color.alpha };
}

namespace {

// This is atomic, so a player registered on one thread is seen by beep on another.
std::atomic<kit_private::BeepPlayer> sBeepPlayer { nullptr };

} // namespace

void kit_private::RegisterBeepPlayer(BeepPlayer player)
{
    sBeepPlayer.store(player);
}

status_t beep()
{
    kit_private::BeepPlayer player = sBeepPlayer.load();
    // The player receives RingBell as its fallback. When no player is registered, or the player
    // returns false, the bell rings here; either way beep reports B_OK.
    if (player == nullptr || !player(&kit_private::RingBell))
        kit_private::RingBell();
    return B_OK;
}

uint32 modifiers()
{
    return kit_private::CurrentModifiers();
}
