/*
 * Clamps a point into a rectangle and prints it.
 */
#include <Point.h>

#include <Rect.h>

#include <algorithm>
#include <cstdio>

void BPoint::ConstrainTo(BRect rect)
{
    // Because max is applied last, a rectangle whose left lies beyond its right yields left.
    x = std::max(std::min(x, rect.right), rect.left);
    y = std::max(std::min(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
    printf("BPoint(x:%.0f, y:%.0f)\n", static_cast<double>(x), static_cast<double>(y));
}
