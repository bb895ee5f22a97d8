// The player of the system beep. Everything slow (reading the registry, decoding the file,
// opening the sound output) happens on one player thread, so beep() costs its caller no more
// than a queue push. The kit links this file whole into each program: nothing refers to it
// by name, and its registration would otherwise be left out.
#include "BeepSound.h"
#include "SoundOutput.h"

#include <Errors.h>
#include <FileGameSound.h>
#include <MediaFiles.h>
#include <MediaRegistry.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Beeps sounding at once; one more while these play is dropped, as it would not be heard.
constexpr size_t kMostSounding = 4;
// Beeps waiting for the player thread; beyond that the caller rings the bell itself.
constexpr size_t kMostWaiting = 16;
// How often the player thread lets go of the sounds that have ended.
constexpr auto kReapInterval = std::chrono::milliseconds(50);

using Sounds = std::vector<std::unique_ptr<BFileGameSound>>;

// Starts the registry's "Beep" sound, or rings the bell when it cannot be heard.
void Start(kit_private::BellRinger ringBell, Sounds& sounding)
{
    if (sounding.size() >= kMostSounding)
        return;
    // The registry's path as it is, without the process-wide table of entry_refs: this
    // thread may still run while the program's static objects are destroyed at exit.
    // This thread cannot tell the user, so a registry in which nothing can be read stays
    // where it is for a program that can.
    std::vector<BPrivate::MediaEntry> entries;
    if (BPrivate::MediaRegistry::Access(nullptr, &entries, nullptr, false) != B_OK) {
        ringBell();
        return;
    }
    auto beep = std::find_if(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.type == BMediaFiles::B_SOUNDS && entry.name == "Beep";
    });
    if (beep == entries.end() || beep->path.empty()) {
        ringBell();
        return;
    }
    const std::string path = BPrivate::MediaRegistry::FullPath(beep->path);
    auto sound = std::make_unique<BFileGameSound>(path.c_str(), false);
    if (sound->InitCheck() != B_OK || BPrivate::SoundOutputIsSilentFallback()
        || sound->StartPlaying() != B_OK) {
        ringBell();
        return;
    }
    sounding.push_back(std::move(sound));
}

// The queue of beeps and the thread that plays them. Never destroyed: the thread may still
// be playing when the program exits.
class BeepQueue final {
public:
    static BeepQueue& Get()
    {
        static BeepQueue* queue = new BeepQueue;
        return *queue;
    }

    bool Add(kit_private::BellRinger ringBell)
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fWaiting.size() >= kMostWaiting)
            return false;
        if (!fStarted) {
            try {
                std::thread(&BeepQueue::Run, this).detach();
            } catch (const std::system_error&) {
                return false;
            }
            fStarted = true;
        }
        fWaiting.push_back(ringBell);
        fWake.notify_one();
        return true;
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "beep player");
        Sounds sounding;
        std::unique_lock<std::mutex> lock(fLock);
        for (;;) {
            auto hasWork = [this] { return !fWaiting.empty(); };
            if (sounding.empty())
                fWake.wait(lock, hasWork);
            else
                fWake.wait_for(lock, kReapInterval, hasWork);
            std::vector<kit_private::BellRinger> requests;
            requests.swap(fWaiting);
            lock.unlock();
            std::erase_if(sounding, [](const auto& sound) { return !sound->IsPlaying(); });
            for (kit_private::BellRinger ringBell : requests)
                Start(ringBell, sounding);
            lock.lock();
        }
    }

    std::mutex fLock;
    std::condition_variable fWake;
    std::vector<kit_private::BellRinger> fWaiting;
    bool fStarted = false;
};

struct Registration {
    Registration() { kit_private::RegisterBeepPlayer(&kit_private::PlayBeepSound); }
};

const Registration sRegistration;

} // namespace

bool kit_private::PlayBeepSound(BellRinger ringBell)
{
    return BeepQueue::Get().Add(ringBell);
}
