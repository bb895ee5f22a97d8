/*
 * Holds a fixed table of the desktop's sound events, two lookups over it, and the one Chimeleaf
 * sound theme object. DesktopEvents hands out the whole table with its length.
 * DesktopEventForRegistryName scans the table in order. ChimeleafTheme returns a single shared
 * theme.
 */
#include "DesktopEvents.h"

#include <cstring>
#include <iterator>

namespace {

// Three entries have a registry name, so each one merges with a registry row of that name. The
// entries with null become rows for desktop events only.
constexpr DesktopEvent kEvents[] = {
    { "bell", "Beep", "Beep" },
    { "desktop-login", "Startup", "Startup" },
    { "message-new-email", "New E-mail", "New E-mail" },
    { "message-new-instant", "New Instant Message", nullptr },
    { "desktop-logout", "Log Out", nullptr },
    { "dialog-error", "Error Dialog", nullptr },
    { "dialog-warning", "Warning Dialog", nullptr },
    { "dialog-information", "Information Dialog", nullptr },
    { "dialog-question", "Question Dialog", nullptr },
    { "complete", "Task Complete", nullptr },
    { "device-added", "Device Plugged In", nullptr },
    { "device-removed", "Device Removed", nullptr },
    { "power-plug", "Power Plugged In", nullptr },
    { "power-unplug", "Power Unplugged", nullptr },
    { "battery-low", "Battery Low", nullptr },
    { "trash-empty", "Trash Emptied", nullptr },
    { "screen-capture", "Screenshot", nullptr },
    { "camera-shutter", "Camera Shutter", nullptr },
    { "audio-volume-change", "Volume Changed", nullptr },
    { "window-attention", "Window Wants Attention", nullptr },
    { "network-connectivity-established", "Network Connected", nullptr },
    { "network-connectivity-lost", "Network Disconnected", nullptr },
    { "alarm-clock-elapsed", "Alarm Clock", nullptr },
    { "phone-incoming-call", "Incoming Call", nullptr },
};

} // namespace

const DesktopEvent* DesktopEvents(int32* count)
{
    *count = int32(std::size(kEvents));
    return kEvents;
}

const DesktopEvent* DesktopEventForRegistryName(const char* name)
{
    // A null name finds nothing; entries whose registryName is null are skipped below, so strcmp
    // never sees null.
    if (name == nullptr)
        return nullptr;
    for (const DesktopEvent& event : kEvents) {
        if (event.registryName != nullptr && strcmp(event.registryName, name) == 0)
            return &event;
    }
    return nullptr;
}

BPrivate::DesktopSoundTheme& ChimeleafTheme()
{
    // A function-local static is built on the first call and then shared, so every row and the
    // window write to the same theme object.
    static BPrivate::DesktopSoundTheme theme("chimeleaf", "Chimeleaf");
    return theme;
}
