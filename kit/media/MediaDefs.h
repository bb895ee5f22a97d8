// Registration of system sound events.
#pragma once

#include <SupportDefs.h>

// Adds `name` to the sound events (BMediaFiles::B_SOUNDS) without a file. An event that is
// already registered keeps its file. `flags` is reserved and ignored.
status_t add_system_beep_event(const char* name, uint32 flags = 0);
