// BRect: a rectangle given by its four edges, a plain value. Edges are inclusive, as pixel
// coordinates: (0, 0, 9, 9) covers ten by ten pixels, yet its Width() is right - left = 9.
// A rectangle whose right lies left of its left (or bottom above top) is invalid; the
// default one, (0, 0, -1, -1), is.
#pragma once

#include <Point.h>
#include <SupportDefs.h>

class BRect {
public:
    float left = 0.0f;
    float top = 0.0f;
    float right = -1.0f;
    float bottom = -1.0f;

    constexpr BRect() = default;
    constexpr BRect(float l, float t, float r, float b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    {
    }

    constexpr void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    // Prints "BRect(l:L, t:T, r:R, b:B)" and a new line to standard output.
    void PrintToStream() const;

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }

    constexpr void SetLeftTop(BPoint point)
    {
        left = point.x;
        top = point.y;
    }
    constexpr void SetRightBottom(BPoint point)
    {
        right = point.x;
        bottom = point.y;
    }
    constexpr void SetLeftBottom(BPoint point)
    {
        left = point.x;
        bottom = point.y;
    }
    constexpr void SetRightTop(BPoint point)
    {
        right = point.x;
        top = point.y;
    }

    // Moves each edge inwards by the amounts (outwards for negative ones).
    void InsetBy(BPoint point) { InsetBy(point.x, point.y); }
    void InsetBy(float dx, float dy);
    // Moves the rectangle by the amounts.
    void OffsetBy(BPoint point) { OffsetBy(point.x, point.y); }
    void OffsetBy(float dx, float dy);
    // Moves the rectangle so that its left-top corner is at the point.
    void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
    void OffsetTo(float x, float y);

    BRect& InsetBySelf(BPoint point);
    BRect& InsetBySelf(float dx, float dy);
    BRect InsetByCopy(BPoint point) const;
    BRect InsetByCopy(float dx, float dy) const;
    BRect& OffsetBySelf(BPoint point);
    BRect& OffsetBySelf(float dx, float dy);
    BRect OffsetByCopy(BPoint point) const;
    BRect OffsetByCopy(float dx, float dy) const;
    BRect& OffsetToSelf(BPoint point);
    BRect& OffsetToSelf(float x, float y);
    BRect OffsetToCopy(BPoint point) const;
    BRect OffsetToCopy(float x, float y) const;

    constexpr bool operator==(const BRect& other) const
    {
        return left == other.left && top == other.top && right == other.right
            && bottom == other.bottom;
    }
    constexpr bool operator!=(const BRect& other) const { return !(*this == other); }

    // Intersection: invalid when the two do not overlap.
    BRect operator&(BRect other) const;
    // The smallest rectangle holding both.
    BRect operator|(BRect other) const;

    // True when both are valid and share at least one point (a shared edge counts).
    bool Intersects(BRect other) const;
    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr float Width() const { return right - left; }
    int32 IntegerWidth() const;
    constexpr float Height() const { return bottom - top; }
    int32 IntegerHeight() const;

    // Edges count as inside.
    bool Contains(BPoint point) const;
    bool Contains(BRect other) const;
};

// Messages and attributes store a rectangle as its four floats, byte for byte.
static_assert(sizeof(BRect) == 16);
