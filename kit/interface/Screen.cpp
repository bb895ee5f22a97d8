// BScreen: a screen of the desktop, through the kit's screen glue.

#include <Screen.h>

#include <SystemPalette.h>
#include <Window.h>

#include "ScreenGlue.h"

#include <cstdlib>
#include <memory>

BScreen::BScreen(screen_id id)
    : fId(id)
{
    // A negative id, or one the screen glue does not report, gives an invalid screen. Such a
    // screen has an empty Frame and B_NO_COLOR_SPACE.
    fValid = id.id >= 0 && kit_private::ScreenExists(id.id);
}

// The window argument is ignored, so this always refers to the main screen.
BScreen::BScreen(BWindow*)
    : BScreen(B_MAIN_SCREEN_ID)
{
}

BRect BScreen::Frame() const
{
    return fValid ? kit_private::ScreenFrame(fId.id) : BRect();
}

color_space BScreen::ColorSpace() const
{
    return fValid ? B_RGB32 : B_NO_COLOR_SPACE;
}

rgb_color BScreen::DesktopColor() const
{
    // The same fixed colour is returned for every screen, valid or not.
    return rgb_color { 51, 102, 152, 255 };
}

const color_map* BScreen::ColorMap() const
{
    return system_colors();
}

uint8 BScreen::IndexForColor(rgb_color color) const
{
    return kit_index_for_color(color);
}

uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue, uint8 alpha) const
{
    return kit_index_for_color(rgb_color { red, green, blue, alpha });
}

rgb_color BScreen::ColorForIndex(uint8 index) const
{
    return kit_system_palette()[index];
}

const color_map* system_colors()
{
    // The map is built once, on the first call; C++ runs this initialiser only once even when
    // first calls overlap.
    static const color_map* map = [] {
        auto* built = new color_map {};
        built->id = 0;
        const rgb_color* palette = kit_system_palette();
        for (int index = 0; index < 256; index++) {
            built->color_list[index] = palette[index];
            // inversion_map gives, for each palette index, the index that kit_index_for_color
            // picks for its inverted colour, with full alpha.
            rgb_color inverse = { static_cast<uint8>(255 - palette[index].red),
                static_cast<uint8>(255 - palette[index].green),
                static_cast<uint8>(255 - palette[index].blue), 255 };
            built->inversion_map[index] = kit_index_for_color(inverse);
        }
        for (int index = 0; index < 32768; index++) {
            // index_map covers every 15-bit colour, red in the top five bits. expand widens 5 bits
            // to 8 by repeating the high bits, e.g. 31 → 255 and 16 → 128|4 = 132.
            auto expand = [](int bits) { return static_cast<uint8>((bits << 3) | (bits >> 2)); };
            rgb_color color = { expand((index >> 10) & 31), expand((index >> 5) & 31),
                expand(index & 31), 255 };
            built->index_map[index] = kit_index_for_color(color);
        }
        return built;
    }();
    return map;
}
