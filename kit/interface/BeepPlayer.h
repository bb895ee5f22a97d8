// The hook behind beep(): the interface kit rings the display's bell itself and leaves
// playing the sound-event registry's "Beep" sound to a player that the sound libraries
// register, so the interface kit never links a sound library.
#pragma once

namespace kit_private {

// Rings the display's bell. Safe from any thread.
using BellRinger = void (*)();

// Starts playing the "Beep" sound in the background and returns at once: true when it took
// the request, false when it cannot (the caller rings the bell). When the sound turns out to
// be unplayable (no "Beep" sound, no sound device, a file that cannot be decoded), the
// player calls `ringBell` from its own thread instead.
using BeepPlayer = bool (*)(BellRinger ringBell);

// Installs the player; the last one registered is used. Called from static initialisers.
void RegisterBeepPlayer(BeepPlayer player);

} // namespace kit_private
