// What the game kit tells the rest of the kit about its sound output.
#pragma once

namespace BPrivate {

// True when no sound device would open and sounds play on SDL's silent driver instead, so
// nobody hears them. False before the output is first opened (by the first sound loaded).
bool SoundOutputIsSilentFallback();

} // namespace BPrivate
