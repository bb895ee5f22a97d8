// Font metrics for BFont, without Qt types: the desktop's fonts measure the kit's fonts.
#pragma once

#include <Font.h>
#include <SupportDefs.h>

#include <cstddef>

namespace kit_private {

// The font's ascent, descent and leading in pixels.
void FontHeight(const BFont& font, font_height* height);
// The advance of the first length bytes of UTF-8 text in that font, in pixels.
float FontStringWidth(const BFont& font, const char* text, size_t length);

} // namespace kit_private
