// Driving real drags under a virtual X display: the pointer moved by xdotool as a user
// drags, and the folder-window peers started and waited for.
#pragma once

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace peers {

constexpr int kDragWaitMs = 20000;

// Presses at from, moves in steps to to and releases there, as a user drags. The program
// goes on handling events while the pointer moves.
inline bool DragPointer(QPoint from, QPoint to)
{
    auto text = [](int value) { return QString::number(value); };
    const QPoint middle = (from + to) / 2;
    const QStringList steps { QStringLiteral("mousemove"), text(from.x()), text(from.y()),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("mousedown"),
        QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("mousemove"), text(from.x() + 8), text(from.y() + 6),
        QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("mousemove"),
        text(middle.x()), text(middle.y()), QStringLiteral("sleep"), QStringLiteral("0.3"),
        QStringLiteral("mousemove"), text(to.x() - 2), text(to.y() - 2), QStringLiteral("sleep"),
        QStringLiteral("0.4"), QStringLiteral("mousemove"), text(to.x()), text(to.y()),
        QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("mouseup"),
        QStringLiteral("1") };
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), steps);
    return xdotool.waitForStarted(kDragWaitMs)
        && QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, kDragWaitMs)
        && xdotool.exitCode() == 0;
}

// Starts a folder-window peer and waits for its "ready" line.
inline bool StartPeer(QProcess& peer, const QString& program, const QStringList& arguments)
{
    peer.start(program, arguments);
    return peer.waitForStarted(kDragWaitMs)
        && QTest::qWaitFor(
            [&] { return peer.state() != QProcess::Running || peer.canReadLine(); }, kDragWaitMs)
        && peer.readLine().trimmed() == "ready";
}

} // namespace peers
