#pragma once

#include <cstddef>
#include <vector>

#include "grow/Insertion.hpp"

namespace Insertion {

// The tour that plainGrow gives for points, point for point, for fewer than
// 2^31 points, in O(n) memory and, on spread points, O(n log n) time. The
// start pair's search can cost more when the farthest pair reaches the cap
// while neither axis spans more than twice largestExactDifference, and many
// of the last points in the input are past the cap from a corner of the
// points' bounding box yet from no point: see startPair.
// Relies on sqrdist being exactly min(dx^2 + dy^2, sqrdistCap): the search
// for the start pair and the tree's bounds both follow from that form.
// Its two sorts and the tree's build run in parts threads at most (parts at
// least 1); the tour is the same for every number of parts. Never fails.
Tour fastGrow(const std::vector<Point>& points, std::size_t parts);

}  // namespace Insertion
