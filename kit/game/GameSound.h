// BGameSound: what every sound of the game kit can do.
#pragma once

#include <SupportDefs.h>

// The sound output a game sound plays on. The kit has only the default one; the class
// exists so that constructors can name it.
class BGameSoundDevice;

class BGameSound {
public:
    virtual ~BGameSound();

    BGameSound(const BGameSound&) = delete;
    BGameSound& operator=(const BGameSound&) = delete;

    // B_OK when the sound can be played; otherwise why not.
    status_t InitCheck() const { return fStatus; }

    virtual status_t StartPlaying() = 0;
    virtual bool IsPlaying() = 0;
    virtual status_t StopPlaying() = 0;

protected:
    explicit BGameSound(BGameSoundDevice* device = nullptr);

    status_t fStatus = B_NO_INIT;
};
