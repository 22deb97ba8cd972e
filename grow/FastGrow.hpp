#pragma once

#include <vector>

#include "grow/Insertion.hpp"

namespace Insertion {

// The tour that plainGrow gives for points, point for point, for fewer than
// 2^31 points, in O(n) memory and, on spread points, O(n log n) time (the
// start pair's search can cost more when the points span 46341 to 92680 in
// both axes: see startPair).
// Relies on sqrdist being symmetric, growing with |dx| and |dy|, zero only
// for equal points and saturating at 2^31 - 1. Never fails.
Tour fastGrow(const std::vector<Point>& points);

}  // namespace Insertion
