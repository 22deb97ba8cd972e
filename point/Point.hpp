#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "point/PointText.hpp"

// Point and PointList are defined in point/PointText.hpp, with the line
// parser; this header adds the distances and the readers the programs call.

// Squared distance of p and q as a double: each difference wraps in 32 bits,
// is squared in one rounded multiplication, and the squares are added. A whole
// number from 0 to 2^63; the same for (p, q) and (q, p).
double sqrdist(Point p, Point q);

// The integer squared distance's cap: 2^31 - 1, the value of every pair of
// points farther apart than that.
inline constexpr std::int32_t sqrdistCap = 2147483647;

// The largest coordinate difference whose square is within sqrdistCap: past
// it the integer squared distance is the cap, whatever the other axis holds.
inline constexpr std::int32_t largestExactDifference = 46340;
static_assert(std::int64_t{largestExactDifference} * largestExactDifference <= sqrdistCap &&
              (std::int64_t{largestExactDifference} + 1) * (largestExactDifference + 1) > sqrdistCap);

// Squared distance of (x1, y1) and (x2, y2) as a signed 32-bit integer:
// exactly min(dx^2 + dy^2, sqrdistCap), so exact up to 2^31 - 1 and the cap
// for every pair farther apart (it saturates, so comparisons stay monotone).
// Inline and free of branches, being the inner step of every nearest-point
// search: a difference past largestExactDifference is taken as one past it,
// whose square alone already passes the cap.
inline std::int32_t sqrdist(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    constexpr std::uint64_t cap = sqrdistCap;
    constexpr std::uint64_t pastExact = largestExactDifference + 1;
    const std::int64_t ex = std::int64_t{x1} - x2;
    const std::int64_t ey = std::int64_t{y1} - y2;
    const std::uint64_t dx = std::min<std::uint64_t>(static_cast<std::uint64_t>(ex < 0 ? -ex : ex), pastExact);
    const std::uint64_t dy = std::min<std::uint64_t>(static_cast<std::uint64_t>(ey < 0 ? -ey : ey), pastExact);
    return static_cast<std::int32_t>(std::min(dx * dx + dy * dy, cap));
}

// Distance of p and q: the root of the double squared distance, rounded to a
// 64-bit significand and then to a double.
double dist(Point p, Point q);

// The point list of the lines already read (most recent first) and then of
// standard input, read to its end before it returns; no line is parsed yet.
PointList readPoints(const std::vector<std::string>& linesAlreadyRead);

// readPoints with signed 32-bit integer coordinates: the reader the programs call.
PointList readIntPts(const std::vector<std::string>& linesAlreadyRead);

// Appends the point text of one point, "(x,y)" and a line feed, in decimal.
void appendPointText(std::string& text, Point point);

// Point text of any sequence of points (a point list, a vector, a braced
// list): "(x,y)" and a line feed for each, in order. Over a point list it
// reads every point, and throws as reading one does.
template <class Points>
    requires requires(const Points& points) {
        { *std::begin(points) } -> std::convertible_to<Point>;
    }
std::string showPoints(const Points& points) {
    std::string text;
    for (const Point point : points) appendPointText(text, point);
    return text;
}
inline std::string showPoints(std::initializer_list<Point> points) {
    return showPoints<std::initializer_list<Point>>(points);
}
