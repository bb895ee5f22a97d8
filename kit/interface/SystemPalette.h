// The 8-bit system colour map: the 256 colours a B_CMAP8 pixel indexes.
#pragma once

#include <GraphicsDefs.h>
#include <SupportDefs.h>

// The 256 entries of the system colour map, in index order. Every entry is opaque except
// index 255 (B_TRANSPARENT_MAGIC_CMAP8), which is white with alpha 0. The table lives for
// the whole process; callers never free it.
const rgb_color* kit_system_palette();

// The index of the map entry nearest to color, by squared distance in RGB. Alpha is
// ignored, and the transparent index 255 is never returned: a caller that wants
// transparency decides that itself from the alpha.
uint8 kit_index_for_color(rgb_color color);
