// HApp: Chimeleaf's application object. It opens the one window at its stored frame and
// shows the About window on request.
#pragma once

#include <Application.h>

class HApp final : public BApplication {
public:
    HApp();
    ~HApp() override;

    void AboutRequested() override;
};
