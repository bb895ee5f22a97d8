// The media registry's private interface behind MediaProbe.h.

#include "MediaProbe.h"

#include <MediaFiles.h>

#include "MediaRegistry.h"

namespace test_support {

// Keeps only the B_SOUNDS entries, in the order the vector holds them, and does not check the
// status Access returns.
QList<SoundEvent> SoundRegistry()
{
    QList<SoundEvent> events;
    std::vector<BPrivate::MediaEntry> entries;
    (void)BPrivate::MediaRegistry::Access(nullptr, &entries);
    for (const auto& entry : entries) {
        if (entry.type == BMediaFiles::B_SOUNDS)
            events.append(
                { QByteArray::fromStdString(entry.name), QByteArray::fromStdString(entry.path) });
    }
    return events;
}

bool SetSoundRegistry(const QList<SoundEvent>& events)
{
    return BPrivate::MediaRegistry::Access([&](std::vector<BPrivate::MediaEntry>& entries) {
        // Entries of every type are cleared, not just sounds, so only the given sound events
        // remain afterwards.
        entries.clear();
        for (const auto& event : events) {
            entries.push_back(
                { BMediaFiles::B_SOUNDS, event.first.toStdString(), event.second.toStdString() });
        }
        // The editor always agrees; the call's result is true only when Access itself returns
        // B_OK.
        return true;
    }) == B_OK;
}

std::string MediaRegistryPath()
{
    return BPrivate::MediaRegistry::FilePath();
}

std::string MediaRegistryFolder()
{
    return BPrivate::MediaRegistry::Folder();
}

} // namespace test_support
