// The GUI application object through Qt: QApplication, its event loop, the pulse timer and
// the override cursor.

#include "ApplicationGlue.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// The program's arguments, read back from the kernel so that BApplication needs none; Qt
// keeps pointers into them for the life of the application object.
struct ProgramArguments {
    // The strings own the text. pointers is an argv-style array ending in a null, and count leaves
    // that null out.
    std::vector<std::string> strings;
    std::vector<char*> pointers;
    int count = 0;

    ProgramArguments()
    {
        // The file holds each argument followed by a NUL byte.
        std::ifstream file("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        size_t start = 0;
        while (start < all.size()) {
            size_t end = all.find('\0', start);
            // A final argument without a NUL runs to the end of the data.
            if (end == std::string::npos)
                end = all.size();
            strings.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        // When the file reads empty, a single name is used so the application still gets an
        // argv[0].
        if (strings.empty())
            strings.emplace_back("kit");
        // The pointers are taken only once every string is in place, because growing the vector
        // could move short strings' buffers and leave earlier pointers dangling.
        for (auto& string : strings)
            pointers.push_back(string.data());
        pointers.push_back(nullptr);
        count = static_cast<int>(strings.size());
    }
};

ProgramArguments& Arguments()
{
    // This object is never deleted, so the pointers Qt keeps stay valid up to exit.
    static ProgramArguments* arguments = new ProgramArguments;
    return *arguments;
}

std::unique_ptr<QApplication> sOwnedApplication;
std::unique_ptr<QTimer> sPulseTimer;

} // namespace

bool kit_private::CreateGuiApplication(int& argc)
{
    bool made = false;
    if (QCoreApplication::instance() == nullptr) {
        ProgramArguments& arguments = Arguments();
        argc = arguments.count;
        // QApplication keeps a reference to argc, so the caller's int must outlive the application
        // object.
        sOwnedApplication = std::make_unique<QApplication>(argc, arguments.pointers.data());
        made = true;
    }
    // This also applies to an application object made elsewhere.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
    return made;
}

void kit_private::DeleteGuiApplication()
{
    sOwnedApplication.reset();
}

std::vector<std::string> kit_private::ApplicationArguments()
{
    std::vector<std::string> result;
    for (const QString& argument : QCoreApplication::arguments())
        result.emplace_back(argument.toUtf8().constData());
    return result;
}

void kit_private::RunEventLoop(void** loop, const bool* quitting)
{
    // The loop lives on this stack frame, and *loop names it only while exec runs. A quit flagged
    // before this point returns at once without running it.
    QEventLoop eventLoop;
    *loop = &eventLoop;
    if (!*quitting)
        eventLoop.exec();
    *loop = nullptr;
}

void kit_private::ExitEventLoop(void* loop)
{
    static_cast<QEventLoop*>(loop)->exit(0);
}

void kit_private::StartApplicationPulse(bigtime_t rate, std::function<void()> tick)
{
    if (!sPulseTimer) {
        sPulseTimer = std::make_unique<QTimer>();
        // The tick is connected only when the timer is first made; later calls change the rate but
        // drop their tick.
        QObject::connect(sPulseTimer.get(), &QTimer::timeout, std::move(tick));
    }
    // The rate in microseconds becomes milliseconds, floored at 1, so 500 µs gives 0 and then 1
    // ms. start restarts the timer with the new interval.
    sPulseTimer->start(static_cast<int>(std::max<bigtime_t>(1, rate / 1000)));
}

void kit_private::StopApplicationPulse()
{
    // Deleting the timer means the next start makes a new one and connects its tick.
    sPulseTimer.reset();
}

void kit_private::SetPointerHidden(bool hidden)
{
    // Override cursors stack: each hide pushes one and each show pops one, so the calls must pair.
    if (hidden)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}
