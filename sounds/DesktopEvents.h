// DesktopEvents: the desktop's common sound events (by their freedesktop event ids) that
// Chimeleaf lists beside the registry's, and the user sound theme through which its choices
// reach every program of the desktop.
#pragma once

#include <DesktopSoundTheme.h>

#include <SupportDefs.h>

struct DesktopEvent {
    // The event id the desktop's programs play.
    const char* id;
    // The name the list shows.
    const char* name;
    // The registry event that is the same event, or null: its row stands for both.
    const char* registryName;
};

// The desktop events, in no particular order (the list sorts them).
const DesktopEvent* DesktopEvents(int32* count);
// The desktop event with that registry name, or null.
const DesktopEvent* DesktopEventForRegistryName(const char* name);

// Chimeleaf's sound theme: $XDG_DATA_HOME/sounds/chimeleaf.
BPrivate::DesktopSoundTheme& ChimeleafTheme();
