#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>

#include "point/Point.hpp"

// The squared distances of consecutive points, first to second, second to
// third and so on, truncated to whole numbers: one fewer than the points, none
// for fewer than two. Lazy: number k reads points k and k + 1 only when it is
// taken, so a malformed line fails no earlier than its number.
inline auto alldists(const PointList& points) {
    const std::size_t end = points.size() < 2 ? 1 : points.size();
    return std::views::iota(std::size_t{1}, end) | std::views::transform([&points](std::size_t k) {
               // Every value is a whole number up to 2^63, held exactly.
               return static_cast<std::uint64_t>(sqrdist(points[k - 1], points[k]));
           });
}
