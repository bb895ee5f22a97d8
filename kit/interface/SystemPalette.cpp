/*
 * Builds the 256-entry colour map once and finds the entry nearest a given colour. BuildPalette
 * appends colours in a fixed order through PaletteBuilder: 32 greys, three 10-step single-channel
 * ramps, two extras, then five blocks of 32 for green levels 255 down to 51, and a last block of
 * 32 ending with the transparent entry. The counts add up to exactly 256: 64 + 5 × 32 + 32.
 * kit_system_palette keeps the result in a function-local static that is built on the first call.
 * kit_index_for_color then searches the first 255 entries of that table.
 */
#include "SystemPalette.h"

#include <array>

namespace {

// The map is generated from its construction rule rather than typed in as a table: a
// cube of six levels per channel, with a grey ramp and pure blue, red and green ramps
// placed first, and a few warm extras filling the cube's gaps.
constexpr uint8 kLevels[6] = { 255, 203, 152, 102, 51, 0 };
constexpr uint8 kBlueRamp[10] = { 255, 229, 204, 179, 154, 129, 105, 80, 55, 30 };
constexpr uint8 kRedGreenRamp[10] = { 255, 228, 203, 178, 153, 128, 105, 80, 55, 30 };

// The builder appends in order and writes only through Add. The entry's index is the number of Add
// calls made before it.
class PaletteBuilder {
public:
    void Add(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
    {
        fColors[fCount++] = rgb_color { red, green, blue, alpha };
    }
    int Count() const { return fCount; }
    const std::array<rgb_color, 256>& Colors() const { return fColors; }

private:
    std::array<rgb_color, 256> fColors {};
    int fCount = 0;
};

std::array<rgb_color, 256> BuildPalette()
{
    PaletteBuilder palette;
    // The grey ramp runs 0, 8, 16 … 248 in indices 0 to 31, so it never reaches full white.
    for (int i = 0; i < 32; i++)
        palette.Add(uint8(i * 8), uint8(i * 8), uint8(i * 8));
    for (uint8 blue : kBlueRamp)
        palette.Add(0, 0, blue);
    for (uint8 red : kRedGreenRamp)
        palette.Add(red, 0, 0);
    for (uint8 green : kRedGreenRamp)
        palette.Add(0, green, 0);
    // After 32 greys and 30 ramp entries, these two land at indices 62 and 63. Index 63 is
    // therefore the first entry that is opaque white.
    palette.Add(0, 152, 51);
    palette.Add(255, 255, 255);

    // One block of 32 per green level above zero: the cube's 24 colours with red below
    // full, then eight extras.
    for (int greenIndex = 0; greenIndex < 5; greenIndex++) {
        const uint8 green = kLevels[greenIndex];
        // Red levels 203 to 51 are taken here. Red 255 appears only in the extras below, and red 0
        // only in the ramps and extras.
        for (int redIndex = 1; redIndex < 5; redIndex++)
            for (uint8 blue : kLevels)
                palette.Add(kLevels[redIndex], green, blue);
        switch (green) {
        case 255:
            for (uint8 blue : kLevels)
                palette.Add(255, 152, blue);
            palette.Add(0, 102, 255);
            palette.Add(0, 102, 203);
            break;
        case 203:
            for (uint8 blue : kLevels)
                palette.Add(255, 102, blue);
            palette.Add(0, 102, 152);
            palette.Add(0, 102, 102);
            break;
        case 152:
            palette.Add(230, 134, 0);
            for (int blueIndex = 1; blueIndex < 6; blueIndex++)
                palette.Add(255, 51, kLevels[blueIndex]);
            palette.Add(0, 102, 51);
            palette.Add(0, 102, 0);
            break;
        case 102:
            for (int blueIndex = 0; blueIndex < 5; blueIndex++)
                palette.Add(255, 0, kLevels[blueIndex]);
            palette.Add(255, 175, 19);
            palette.Add(0, 51, 255);
            palette.Add(0, 51, 203);
            break;
        default: // 51
            for (int blueIndex = 3; blueIndex >= 0; blueIndex--)
                palette.Add(255, 203, kLevels[blueIndex]);
            for (int blueIndex = 2; blueIndex < 6; blueIndex++)
                palette.Add(0, 51, kLevels[blueIndex]);
            break;
        }
    }

    // The last block of 32 covers green 0 with reds of 203 and lower, mixed with a few extras. It
    // takes 5 + 1 + 18 + 2 + 5 + 1 entries.
    for (int blueIndex = 0; blueIndex < 5; blueIndex++)
        palette.Add(203, 0, kLevels[blueIndex]);
    palette.Add(255, 227, 70);
    for (int redIndex = 2; redIndex < 5; redIndex++)
        for (uint8 blue : kLevels)
            palette.Add(kLevels[redIndex], 0, blue);
    palette.Add(255, 203, 51);
    palette.Add(255, 203, 0);
    for (int blueIndex = 5; blueIndex >= 1; blueIndex--)
        palette.Add(255, 255, kLevels[blueIndex]);
    // The 256th Add fills index 255, the only entry whose alpha is 0.
    palette.Add(255, 255, 255, 0);
    return palette.Colors();
}

} // namespace

const rgb_color* kit_system_palette()
{
    // A function-local static is initialised once, even when first called from several threads.
    // The returned pointer stays valid until the process ends.
    static const std::array<rgb_color, 256> palette = BuildPalette();
    return palette.data();
}

uint8 kit_index_for_color(rgb_color color)
{
    const rgb_color* palette = kit_system_palette();
    int best = 0;
    int bestDistance = 0x7fffffff;
    // The search stops before index 255, so the transparent entry is never chosen.
    for (int index = 0; index < 255; index++) {
        const int red = int(palette[index].red) - color.red;
        const int green = int(palette[index].green) - color.green;
        const int blue = int(palette[index].blue) - color.blue;
        const int distance = red * red + green * green + blue * blue;
        // A strict comparison keeps the lowest index among equal distances. An exact match ends
        // the search: pure white stops at index 63 with distance 0.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = index;
            if (distance == 0)
                break;
        }
    }
    return uint8(best);
}
