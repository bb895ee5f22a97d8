/*
 * Implements the rectangle operations that move, shrink or combine edges and test overlap or
 * containment. The Self forms change the rectangle in place and return it for chaining. The Copy
 * forms change a copy and leave the original as it is. Both reuse InsetBy, OffsetBy and OffsetTo.
 */
#include <Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

void BRect::PrintToStream() const
{
    printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", static_cast<double>(left),
        static_cast<double>(top), static_cast<double>(right), static_cast<double>(bottom));
}

// Positive amounts shrink the rectangle and negative ones grow it: (0, 0, 9, 9) inset by (2, 1)
// becomes (2, 1, 7, 8).
void BRect::InsetBy(float dx, float dy)
{
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

void BRect::OffsetBy(float dx, float dy)
{
    left += dx;
    top += dy;
    right += dx;
    bottom += dy;
}

// Right and bottom shift by the distance the left-top corner travels, so they must be updated
// before left and top are overwritten.
void BRect::OffsetTo(float x, float y)
{
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
}

BRect& BRect::InsetBySelf(BPoint point)
{
    InsetBy(point);
    return *this;
}

BRect& BRect::InsetBySelf(float dx, float dy)
{
    InsetBy(dx, dy);
    return *this;
}

BRect BRect::InsetByCopy(BPoint point) const
{
    BRect copy(*this);
    copy.InsetBy(point);
    return copy;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
    BRect copy(*this);
    copy.InsetBy(dx, dy);
    return copy;
}

BRect& BRect::OffsetBySelf(BPoint point)
{
    OffsetBy(point);
    return *this;
}

BRect& BRect::OffsetBySelf(float dx, float dy)
{
    OffsetBy(dx, dy);
    return *this;
}

BRect BRect::OffsetByCopy(BPoint point) const
{
    BRect copy(*this);
    copy.OffsetBy(point);
    return copy;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
    BRect copy(*this);
    copy.OffsetBy(dx, dy);
    return copy;
}

BRect& BRect::OffsetToSelf(BPoint point)
{
    OffsetTo(point);
    return *this;
}

BRect& BRect::OffsetToSelf(float x, float y)
{
    OffsetTo(x, y);
    return *this;
}

BRect BRect::OffsetToCopy(BPoint point) const
{
    BRect copy(*this);
    copy.OffsetTo(point);
    return copy;
}

BRect BRect::OffsetToCopy(float x, float y) const
{
    BRect copy(*this);
    copy.OffsetTo(x, y);
    return copy;
}

// Disjoint rectangles give left past right or top past bottom, which IsValid reports as invalid.
BRect BRect::operator&(BRect other) const
{
    return BRect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
        std::min(bottom, other.bottom));
}

BRect BRect::operator|(BRect other) const
{
    return BRect(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
        std::max(bottom, other.bottom));
}

// Validity is checked first because an invalid rectangle such as the default one could otherwise
// pass the edge comparisons against a large valid one.
bool BRect::Intersects(BRect other) const
{
    if (!IsValid() || !other.IsValid())
        return false;
    return other.left <= right && other.right >= left && other.top <= bottom && other.bottom >= top;
}

// Rounds a fractional span up: a width of 2.5 gives 3.
int32 BRect::IntegerWidth() const
{
    return static_cast<int32>(std::ceil(right - left));
}

int32 BRect::IntegerHeight() const
{
    return static_cast<int32>(std::ceil(bottom - top));
}

bool BRect::Contains(BPoint point) const
{
    return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
}

bool BRect::Contains(BRect other) const
{
    return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
}
