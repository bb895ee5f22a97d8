// BPoint: a point in a view's or the screen's coordinate system, a plain value.
#pragma once

#include <SupportDefs.h>

class BRect;

class BPoint {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr BPoint() = default;
    constexpr BPoint(float px, float py)
        : x(px)
        , y(py)
    {
    }

    constexpr void Set(float px, float py)
    {
        x = px;
        y = py;
    }

    // Moves the point to the nearest position inside the rectangle (edges included).
    void ConstrainTo(BRect rect);
    // Prints "BPoint(x:X, y:Y)" and a new line to standard output.
    void PrintToStream() const;

    constexpr BPoint operator-() const { return BPoint(-x, -y); }
    constexpr BPoint operator+(const BPoint& other) const
    {
        return BPoint(x + other.x, y + other.y);
    }
    constexpr BPoint operator-(const BPoint& other) const
    {
        return BPoint(x - other.x, y - other.y);
    }
    constexpr BPoint& operator+=(const BPoint& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    constexpr BPoint& operator-=(const BPoint& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
    constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

inline constexpr BPoint B_ORIGIN(0.0f, 0.0f);

// Messages store a point as its two floats, byte for byte.
static_assert(sizeof(BPoint) == 8);
