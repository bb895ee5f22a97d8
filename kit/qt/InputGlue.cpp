// The display's bell and the modifier state through Qt.

#include "InputGlue.h"

#include <InterfaceDefs.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>

void kit_private::RingBell()
{
    // Only a QApplication has the widget bell; a console or QGuiApplication-only program writes
    // BEL to stderr instead.
    QCoreApplication* application = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(application) == nullptr) {
        fputc('\a', stderr);
        return;
    }
    // The bell belongs to the display connection, which lives on the GUI thread.
    if (QThread::currentThread() == application->thread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(application, &QApplication::beep, Qt::QueuedConnection);
}

// Control and Meta cross over: Qt's Control becomes B_COMMAND_KEY and Meta becomes B_CONTROL_KEY.
// queryKeyboardModifiers asks the platform for the keys held now, not for those of the last event
// handled.
uint32 kit_private::CurrentModifiers()
{
    Qt::KeyboardModifiers qtModifiers = QGuiApplication::queryKeyboardModifiers();
    uint32 result = 0;
    if (qtModifiers & Qt::ShiftModifier)
        result |= B_SHIFT_KEY;
    if (qtModifiers & Qt::ControlModifier)
        result |= B_COMMAND_KEY;
    if (qtModifiers & Qt::AltModifier)
        result |= B_OPTION_KEY;
    if (qtModifiers & Qt::MetaModifier)
        result |= B_CONTROL_KEY;
    return result;
}

BPoint kit_private::PointerPosition()
{
    // Global screen coordinates, in whole pixels, passed on without offset.
    QPoint pointer = QCursor::pos();
    return BPoint(pointer.x(), pointer.y());
}
