// The display's bell and keyboard for the interface kit's free functions, without Qt types.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

namespace kit_private {

// Rings the display's bell (or writes BEL to stderr without a GUI application). Safe from
// any thread.
void RingBell();
// The modifier keys held now, as the kit's B_*_KEY bits.
uint32 CurrentModifiers();
// Where the pointer is on screen now, in whole pixels.
BPoint PointerPosition();

} // namespace kit_private
