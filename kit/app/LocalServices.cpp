// Local services: loopers the kit runs inside the program on behalf of another program's
// signature. Each is built by its factory the first time a messenger asks for it, run, and
// kept by its looper token; one that quit is built again on the next use.

#include "LocalServices.h"

#include <Messenger.h>

#include "LooperPrivate.h"

#include <map>
#include <mutex>
#include <string>

namespace kit_private {

namespace {

    struct Service {
        LocalServiceFactory factory = nullptr;
        int32 token = -1;
    };

    std::mutex sLock;

    // Keyed by the signature in lower case: signatures compare without regard to case.
    std::map<std::string, Service>& Services()
    {
        static auto* services = new std::map<std::string, Service>;
        return *services;
    }

    std::string Key(const char* signature)
    {
        std::string key(signature);
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return key;
    }

} // namespace

void RegisterLocalService(const char* signature, LocalServiceFactory factory)
{
    if (signature == nullptr)
        return;
    std::lock_guard locker(sLock);
    if (factory == nullptr) {
        Services().erase(Key(signature));
        return;
    }
    Services()[Key(signature)] = Service { factory, -1 };
}

BLooper* FindLocalService(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    std::lock_guard locker(sLock);
    auto found = Services().find(Key(signature));
    if (found == Services().end())
        return nullptr;
    Service& service = found->second;
    if (std::shared_ptr<LooperQueue> queue = FindQueue(service.token)) {
        std::lock_guard queueLocker(queue->lock);
        if (queue->looper != nullptr && !queue->quitPending)
            return queue->looper;
    }
    // The factory runs under the registry's lock, so two threads never build the same
    // service twice; it must not ask for services itself.
    BLooper* looper = service.factory();
    if (looper == nullptr)
        return nullptr;
    if (looper->Thread() < 0)
        looper->Run();
    service.token = BMessenger(nullptr, looper).LooperToken();
    return looper;
}

} // namespace kit_private
