// Shared by the tests of the shared library: readable failures for the kit's geometry and
// colours, and a look at what a window shows.
#pragma once

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <Window.h>

#include <WindowProbe.h>

#include <QColor>
#include <QImage>
#include <QTest>

#include <cstdlib>

Q_DECLARE_METATYPE(BRect)

inline char* toString(const BRect& rect)
{
    return QTest::toString(QStringLiteral("BRect(%1, %2, %3, %4)")
                               .arg(rect.left)
                               .arg(rect.top)
                               .arg(rect.right)
                               .arg(rect.bottom));
}

inline char* toString(const rgb_color& color)
{
    return QTest::toString(QStringLiteral("rgb(%1, %2, %3, %4)")
                               .arg(color.red)
                               .arg(color.green)
                               .arg(color.blue)
                               .arg(color.alpha));
}

using test_support::WaitUntilShown;
using test_support::WindowGrab;

inline QColor ToQColor(rgb_color color)
{
    return QColor(color.red, color.green, color.blue);
}

inline char* toString(const BPoint& point)
{
    return QTest::toString(QStringLiteral("BPoint(%1, %2)").arg(point.x).arg(point.y));
}

// Painting may round a channel by one.
inline bool Near(QColor color, QColor expected)
{
    return std::abs(color.red() - expected.red()) <= 1
        && std::abs(color.green() - expected.green()) <= 1
        && std::abs(color.blue() - expected.blue()) <= 1;
}
