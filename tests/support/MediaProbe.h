// What tests see of the media registry behind BMediaFiles beyond the public class: its
// sound events as stored, in the file's order, and where the file lives. The registry's
// private header is reached in MediaProbe.cpp only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <string>

namespace test_support {

// A sound event's name and its file's path ("" for none).
using SoundEvent = QPair<QByteArray, QByteArray>;

// The registry's sound events, in the registry's order.
QList<SoundEvent> SoundRegistry();
// Replaces every entry of the registry with these sound events; false if it was refused.
bool SetSoundRegistry(const QList<SoundEvent>& events);
// The registry's file and its folder.
std::string MediaRegistryPath();
std::string MediaRegistryFolder();

} // namespace test_support
