// BFileGameSound: plays a sound file (WAV, AIFF, FLAC, Ogg Vorbis, MP3) once or looping.
#pragma once

#include <GameSound.h>

struct entry_ref;

namespace BPrivate {
class SoundChannel;
}

// The file is decoded whole at construction; a file that cannot be read or decoded leaves
// InitCheck with an error and the sound plays nothing. Playback runs on the sound system's
// own thread: IsPlaying turns false by itself when the end of the file is reached (and
// never, while looping, until StopPlaying). Deleting the object stops it. Where the
// machine has no sound device the sound plays on a silent one, so playing, stopping and
// IsPlaying behave the same.
class BFileGameSound final : public BGameSound {
public:
    BFileGameSound(const entry_ref* file, bool looping = true, BGameSoundDevice* device = nullptr);
    BFileGameSound(const char* file, bool looping = true, BGameSoundDevice* device = nullptr);
    ~BFileGameSound() override;

    // Starts the sound from its beginning; a sound already playing starts over.
    status_t StartPlaying() override;
    bool IsPlaying() override;
    status_t StopPlaying() override;

private:
    void Load(const char* path);

    BPrivate::SoundChannel* fChannel = nullptr;
    bool fLooping;
};
