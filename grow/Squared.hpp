#pragma once

#include <cstdint>

#include "point/Point.hpp"

// Inside the module only: not installed with Insertion.hpp.

namespace Insertion {

// The builder's one measure: the integer squared distance from p to q,
// sqrdist called with p's coordinates first.
inline std::int32_t squared(Point p, Point q) {
    return sqrdist(p.x, p.y, q.x, q.y);
}

}  // namespace Insertion
