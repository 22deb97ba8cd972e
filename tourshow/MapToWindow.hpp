#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "point/PointText.hpp"

// A pixel position relative to the window's top-left corner, x to the right
// and y downward. Any pair of 32-bit values is one, far outside the window too.
struct WindowPoint {
    std::int32_t x;
    std::int32_t y;

    friend bool operator==(WindowPoint, WindowPoint) = default;
};

// The size that each axis is scaled to: width for x, height for y.
struct Extent {
    std::int32_t width;
    std::int32_t height;
};

// The i-th window point is the i-th point scaled on each axis by
// largest coordinate / extent, so that the largest coordinate lands on the
// extent or one pixel short of it. Quotients are truncated toward zero, not a
// number and infinities give 0, and values wrap modulo 2^32. Never fails.
std::vector<WindowPoint> mapToWindow(Extent extent, std::span<const Point> points);
