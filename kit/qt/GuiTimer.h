// A repeating timer of the GUI thread for the kit's platform classes, without Qt types.
#pragma once

#include <SupportDefs.h>

#include <functional>

namespace kit_private {

// Calls tick every interval milliseconds, on the thread that owns the timer, while started.
class GuiTimer final {
public:
    GuiTimer(int32 interval, std::function<void()> tick);
    ~GuiTimer();
    GuiTimer(const GuiTimer&) = delete;
    GuiTimer& operator=(const GuiTimer&) = delete;

    void Start();
    void Stop();
    bool IsActive() const;

private:
    struct Data;
    Data* fData;
};

} // namespace kit_private
