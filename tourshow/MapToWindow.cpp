#include "tourshow/MapToWindow.hpp"

#include <algorithm>
#include <cmath>

#include "point/Extended.hpp"

namespace {

std::int32_t windowCoordinate(double quotient) {
    if (!std::isfinite(quotient)) return 0;
    // The remainder is exact for every double and keeps the value in
    // (-2^32, 2^32), so the integer conversions below are always defined.
    const double reduced = std::fmod(std::trunc(quotient), 4294967296.0);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(reduced)));
}

// Maps one axis of every point: `from` of the point to `to` of its window point.
void mapAxis(std::span<const Point> points, std::int32_t extent, std::int32_t Point::*from,
             std::vector<WindowPoint>& out, std::int32_t WindowPoint::*to) {
    std::int32_t largest = points.front().*from;
    for (const Point& p : points) largest = std::max(largest, p.*from);
    // Two roundings, each through the extended format: the scale is rounded
    // before the coordinate is divided by it. Which points land one pixel
    // short of the extent depends on exactly this.
    const double scale = extended::divide(largest, extent);
    for (std::size_t i = 0; i < points.size(); ++i) {
        out[i].*to = windowCoordinate(extended::divide(points[i].*from, scale));
    }
}

}  // namespace

std::vector<WindowPoint> mapToWindow(Extent extent, std::span<const Point> points) {
    std::vector<WindowPoint> out(points.size());
    if (points.empty()) return out;
    mapAxis(points, extent.width, &Point::x, out, &WindowPoint::x);
    mapAxis(points, extent.height, &Point::y, out, &WindowPoint::y);
    return out;
}
