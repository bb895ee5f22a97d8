// The commands of Chimeleaf: what the event list and the window's menus, buttons and open
// panel post to the window.
#pragma once

#include <SupportDefs.h>

// The selection moved to a row: strings "name" (its event) and "path" (its sound file, or
// "" for none).
constexpr uint32 kMsgSelectionChanged = 'SCAG';
// Open the selected row's sound file with an application: entry_ref "refs" (the
// application's file) and string "sig" (its signature).
constexpr uint32 kMsgOpenWith = 'MOPW';
// Remove the selected row's event; no fields.
constexpr uint32 kMsgRemoveEvent = 'MREE';
// A file from the sound menu for the selected row: entry_ref "refs".
constexpr uint32 kMsgSoundItem = 'MITE';
// No sound for the selected row.
constexpr uint32 kMsgNoSound = 'MNON';
// Choose a sound file with the open panel.
constexpr uint32 kMsgOtherSound = 'MOTH';
// Restore the desktop's previous sound theme, after asking; no fields.
constexpr uint32 kMsgRestoreTheme = 'MRST';
// Play and stop the selected row's sound.
constexpr uint32 kMsgPlay = 'MPLM';
constexpr uint32 kMsgStop = 'MSTO';

static_assert(
    kMsgSelectionChanged == 0x53434147, "four-character codes pack the first character high");
