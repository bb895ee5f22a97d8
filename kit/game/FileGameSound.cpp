// BFileGameSound on SDL_mixer: one mixer channel per sound object, reserved for its whole
// life, so no other sound can take the channel over and IsPlaying is simply whether the
// mixer is still playing that channel.
#include <FileGameSound.h>

#include "SoundOutput.h"

#include <Entry.h>
#include <Errors.h>
#include <Path.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <mutex>
#include <vector>

BGameSound::BGameSound(BGameSoundDevice* /*device*/)
{
}

BGameSound::~BGameSound() = default;

namespace BPrivate {

namespace {

    // The process's one open sound output and its channel table. The output is opened on
    // first use and stays open until the process ends. SDL_mixer is never called with fLock
    // held from its own thread: we install no callbacks, so holding fLock around mixer calls
    // cannot deadlock against the audio thread.
    class SoundEngine final {
    public:
        static SoundEngine& Get()
        {
            static SoundEngine* engine
                = new SoundEngine; // never destroyed: playback may outlive main
            return *engine;
        }

        // A free channel for a new sound, or -1 when no output could be opened.
        int Reserve()
        {
            std::lock_guard<std::mutex> guard(fLock);
            if (!Open())
                return -1;
            for (size_t channel = 0; channel < fUsed.size(); channel++) {
                if (!fUsed[channel]) {
                    fUsed[channel] = true;
                    return static_cast<int>(channel);
                }
            }
            // Growing the mixer's table keeps the channels that play.
            size_t count = fUsed.empty() ? 8 : fUsed.size() * 2;
            Mix_AllocateChannels(static_cast<int>(count));
            size_t channel = fUsed.size();
            fUsed.resize(count, false);
            fUsed[channel] = true;
            return static_cast<int>(channel);
        }

        // True when the output is the silent driver taken because no device would open.
        bool IsSilentFallback()
        {
            std::lock_guard<std::mutex> guard(fLock);
            return fOpen && fFallback;
        }

        void Release(int channel)
        {
            std::lock_guard<std::mutex> guard(fLock);
            if (channel >= 0 && static_cast<size_t>(channel) < fUsed.size())
                fUsed[static_cast<size_t>(channel)] = false;
        }

    private:
        // Opens the output: the device SDL picks (or SDL_AUDIODRIVER names), and when that
        // fails the silent "dummy" driver, which still plays in real time.
        bool Open()
        {
            if (fOpen)
                return true;
            if (fFailed)
                return false;
            bool opened = TryOpen(nullptr);
            if (!opened) {
                opened = TryOpen("dummy");
                fFallback = opened;
            }
            if (opened) {
                fOpen = true;
                Mix_Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG);
                return true;
            }
            fFailed = true;
            return false;
        }

        static bool TryOpen(const char* driver)
        {
            // The hint, set to override, wins over SDL_AUDIODRIVER without changing the
            // environment that programs started later inherit.
            if (driver != nullptr)
                SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
            // SDL would otherwise turn SIGTERM and SIGINT into quit events that nobody
            // reads, and the program would no longer end when it is told to.
            SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return false;
            if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0)
                return true;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }

        std::mutex fLock;
        std::vector<bool> fUsed;
        bool fOpen = false;
        bool fFailed = false;
        bool fFallback = false;
    };

} // namespace

// One sound's decoded samples and the channel reserved for it.
class SoundChannel final {
public:
    SoundChannel(Mix_Chunk* chunk, int channel)
        : fChunk(chunk)
        , fChannel(channel)
    {
    }
    ~SoundChannel()
    {
        // Halting waits for the mixer to let go of the channel, so freeing is safe after.
        Mix_HaltChannel(fChannel);
        Mix_FreeChunk(fChunk);
        SoundEngine::Get().Release(fChannel);
    }
    SoundChannel(const SoundChannel&) = delete;
    SoundChannel& operator=(const SoundChannel&) = delete;

    bool Play(bool looping) { return Mix_PlayChannel(fChannel, fChunk, looping ? -1 : 0) >= 0; }
    bool IsPlaying() const { return Mix_Playing(fChannel) != 0; }
    void Stop() { Mix_HaltChannel(fChannel); }

private:
    Mix_Chunk* fChunk;
    int fChannel;
};

bool SoundOutputIsSilentFallback()
{
    return SoundEngine::Get().IsSilentFallback();
}

} // namespace BPrivate

using BPrivate::SoundChannel;
using BPrivate::SoundEngine;

BFileGameSound::BFileGameSound(const entry_ref* file, bool looping, BGameSoundDevice* device)
    : BGameSound(device)
    , fLooping(looping)
{
    BPath path;
    if (file == nullptr || path.SetTo(file) != B_OK) {
        fStatus = B_ENTRY_NOT_FOUND;
        return;
    }
    Load(path.Path());
}

BFileGameSound::BFileGameSound(const char* file, bool looping, BGameSoundDevice* device)
    : BGameSound(device)
    , fLooping(looping)
{
    if (file == nullptr || file[0] == '\0') {
        fStatus = B_ENTRY_NOT_FOUND;
        return;
    }
    Load(file);
}

BFileGameSound::~BFileGameSound()
{
    delete fChannel;
}

void BFileGameSound::Load(const char* path)
{
    SDL_RWops* source = SDL_RWFromFile(path, "rb");
    if (source == nullptr) {
        fStatus = B_ENTRY_NOT_FOUND;
        return;
    }
    int channel = SoundEngine::Get().Reserve();
    if (channel < 0) {
        SDL_RWclose(source);
        fStatus = B_DEVICE_NOT_FOUND;
        return;
    }
    // Decodes the whole file; closes the source either way.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
    if (chunk == nullptr) {
        SoundEngine::Get().Release(channel);
        fStatus = B_BAD_DATA;
        return;
    }
    fChannel = new SoundChannel(chunk, channel);
    fStatus = B_OK;
}

status_t BFileGameSound::StartPlaying()
{
    if (fChannel == nullptr)
        return fStatus;
    return fChannel->Play(fLooping) ? B_OK : B_ERROR;
}

bool BFileGameSound::IsPlaying()
{
    return fChannel != nullptr && fChannel->IsPlaying();
}

status_t BFileGameSound::StopPlaying()
{
    if (fChannel == nullptr)
        return fStatus;
    fChannel->Stop();
    return B_OK;
}
