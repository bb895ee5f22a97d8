// The GUI thread's timer on a QTimer.

#include "GuiTimer.h"

#include <QTimer>

// The QTimer sits behind a pointer, so the header names no Qt type.
struct kit_private::GuiTimer::Data {
    QTimer timer;
};

kit_private::GuiTimer::GuiTimer(int32 interval, std::function<void()> tick)
    : fData(new Data)
{
    fData->timer.setInterval(interval);
    // tick is connected without a context object, so each timeout calls it directly, on the
    // timer's thread.
    QObject::connect(&fData->timer, &QTimer::timeout, std::move(tick));
}

kit_private::GuiTimer::~GuiTimer()
{
    delete fData;
}

void kit_private::GuiTimer::Start()
{
    fData->timer.start();
}

void kit_private::GuiTimer::Stop()
{
    fData->timer.stop();
}

bool kit_private::GuiTimer::IsActive() const
{
    return fData->timer.isActive();
}
