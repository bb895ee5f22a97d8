// The player of the system beep: the "Beep" sound of the sound-event registry, played on the
// game kit's output. It registers itself as the interface kit's beep player.
#pragma once

#include <BeepPlayer.h>

namespace kit_private {

// Hands one beep to the player's thread and returns at once; false when too many beeps wait
// already. The player thread reads the registry, decodes and plays the sound, and calls
// `ringBell` when there is no sound to play or nobody would hear it.
bool PlayBeepSound(BellRinger ringBell);

} // namespace kit_private
